/*
 * Converts between layout text files and the thumb maps of a ConfigImage, in both directions.
 * Reading goes in stages: the byte-order mark picks the encoding, bytes become numbered lines of
 * trimmed cells, lines are sorted into sections, and cells become kana codes. A problem found
 * before the last stage makes the whole file unreadable; one found in the last stage costs just
 * the cell it names. ApplyYab copies the resulting codes into an image, while FormatYab turns an
 * image into UTF-16 text. Both directions take the key slot of a cell from YabSlotAt, so they
 * agree on positions.
 */
#include "model/YabFile.h"

#include <algorithm>

#include "model/ConfigNames.h"
#include "model/KeyTable.h"
#include "model/Utf8.h"

namespace cn = config_names;

namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One line of the file as cells of text, with its 1-based number.
struct Line {
    std::size_t number;
    std::vector<std::u16string> cells;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The carriage return is dropped at the end only: UTF-16 lines are cut at LF, so the CR of a CRLF
// is still on their last cell.
std::u16string Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == u'\r'))
        text.remove_suffix(1);
    return std::u16string(text);
}

// Yields one cell more than there are commas: "a,,b" gives "a", "" and "b", and empty text gives
// one empty cell. The result is therefore never empty, which FindSections relies on when it looks
// at cells[0].
std::vector<std::u16string> SplitCells(std::u16string_view text)
{
    std::vector<std::u16string> cells;
    for (;;) {
        const std::size_t comma = text.find(u',');
        cells.push_back(Trimmed(text.substr(0, comma)));
        if (comma == std::u16string_view::npos)
            return cells;
        text.remove_prefix(comma + 1);
    }
}

// Holds the state of one import. Read runs once per object, because it moves the result out at the
// end. The bytes and the decoder are only referred to, so both must outlive the reader.
class Reader {
public:
    Reader(std::string_view bytes, const Cp932Decoder& decode) : m_bytes(bytes), m_decode(decode) {}

    YabImport Read()
    {
        // Without a byte-order mark the bytes are taken as Shift-JIS, and UTF-8 is then noticed
        // line by line in ReadShiftJisLine.
        if (m_bytes.starts_with(kUtf16LeBom) || m_bytes.starts_with(kUtf16BeBom))
            ReadUtf16(m_bytes.starts_with(kUtf16BeBom));
        else if (m_bytes.starts_with(kUtf8Bom))
            Structural(0, 0, 0, "the file is UTF-8; a layout file is UTF-16 with a byte-order mark or Shift-JIS");
        else
            ReadShiftJis();
        // Sections are looked for only when each line was decoded. A rejected line is missing from
        // m_lines, so counting rows after a failure would report short sections that are not short
        // in the file.
        if (m_result.problems.empty())
            FindSections();
        if (m_result.problems.empty()) {
            // Set before the cells are checked, so that problems in single cells leave the import
            // usable. CheckSection also depends on FindSections having found exactly kYabRowCount
            // rows in each section.
            m_result.readable = true;
            for (std::size_t map = 0; map < kThumbMapCount; ++map)
                CheckSection(map);
        }
        if (!m_result.readable)
            m_result.kana = {};
        return std::move(m_result);
    }

private:
    // Records a problem that stops the import, since Read goes on only while the list is empty.
    // Zero for line, row or column means that the position is unknown or does not apply, and map
    // -1 means no particular section; Describe leaves those parts out.
    void Structural(std::size_t line, std::size_t row, std::size_t column, std::string what, int map = -1)
    {
        m_result.problems.push_back({line, map, row, column, std::move(what)});
    }

    void ReadUtf16(bool bigEndian)
    {
        m_result.encoding = bigEndian ? "UTF-16BE" : "UTF-16LE";
        std::string_view body = m_bytes.substr(2);
        if (body.size() % 2 != 0) {
            Structural(0, 0, 0, "the file is not UTF-16 throughout: it has an odd number of bytes");
            return;
        }
        std::u16string text;
        // The even size checked above keeps body[i + 1] in range. The bytes 42 30 give 0x3042 in
        // little-endian order, and 30 42 give the same unit in big-endian order. Going through
        // unsigned char keeps bytes from 0x80 up from being sign-extended into the other half.
        for (std::size_t i = 0; i < body.size(); i += 2) {
            const auto a = static_cast<unsigned char>(body[i]);
            const auto b = static_cast<unsigned char>(body[i + 1]);
            text.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
        }
        std::size_t number = 1;
        // The test for the end comes after the line is handled, so a last line without LF is read
        // too. A file that ends in LF yields one more, empty line, which FindSections skips.
        for (std::u16string_view rest = text;; ++number) {
            const std::size_t end = rest.find(u'\n');
            const std::u16string_view line = rest.substr(0, end);
            if (const std::optional<std::size_t> bad = BadUtf16(line)) {
                Structural(number, 0, ColumnOf(line, *bad),
                           "not UTF-16 text (a broken surrogate pair or a NUL character): mixed encodings?");
            } else {
                m_lines.push_back({number, SplitCells(line)});
            }
            if (end == std::u16string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }

    // Where a line holds a code unit that is no part of a character, or a NUL.
    static std::optional<std::size_t> BadUtf16(std::u16string_view line)
    {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char16_t c = line[i];
            if (c == 0)
                return i;
            if (c >= 0xD800 && c <= 0xDBFF) {
                // A high surrogate counts only together with the low one right after it, and both
                // are stepped over. One at the end of the line is bad, as its partner cannot lie
                // beyond the LF.
                if (i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF)
                    ++i;
                else
                    return i;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                return i;
            }
        }
        return std::nullopt;
    }

    // Gives the 1-based cell that holds position at, by counting the commas before it: in "a,b,x"
    // position 4 has two commas before it and lies in column 3.
    static std::size_t ColumnOf(std::u16string_view line, std::size_t at)
    {
        return static_cast<std::size_t>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), u',')) + 1;
    }

    void ReadShiftJis()
    {
        m_result.encoding = "Shift-JIS";
        // Neither LF nor the comma can be the second byte of a Shift-JIS character, so lines
        // and cells are cut on the bytes before decoding.
        std::size_t number = 1;
        for (std::string_view rest = m_bytes;; ++number) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            ReadShiftJisLine(number, line);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }

    void ReadShiftJisLine(std::size_t number, std::string_view line)
    {
        // Pure ASCII is valid UTF-8 as well, so without this exemption the test below would reject
        // plain section headers and digits.
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Shift-JIS text is almost never well-formed UTF-8, UTF-8 text is: a line in UTF-8
        // among Shift-JIS lines is a file of mixed encodings.
        if (!ascii && ValidUtf8(line) == line) {
            const std::size_t at = static_cast<std::size_t>(
                std::find_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
                line.begin());
            Structural(number, 0, static_cast<std::size_t>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), ',')) + 1,
                       "this line is UTF-8, the file Shift-JIS: mixed encodings (save the file as UTF-16 or Shift-JIS)");
            return;
        }
        Line decoded{number, {}};
        std::size_t column = 1;
        for (std::string_view rest = line;; ++column) {
            const std::size_t comma = rest.find(',');
            const std::string_view cell = rest.substr(0, comma);
            std::u16string text = m_decode(cell);
            // U+FFFD in the decoded text is taken as the sign of bytes that could not be decoded.
            // The first such cell ends the line, so a line reports one problem at most and is not
            // stored.
            if (text.find(u'\uFFFD') != std::u16string::npos) {
                Structural(number, 0, column, "bytes that are no Shift-JIS character: mixed encodings?");
                return;
            }
            decoded.cells.push_back(Trimmed(text));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        m_lines.push_back(std::move(decoded));
    }

    // Splits the lines into sections; the rows of the three known sections are kept, the
    // lines of any other section and before the first one are not read.
    void FindSections()
    {
        // Starts at -1 for the lines before any header. Both negative values make the loop skip
        // rows; they are never used as an index.
        int current = -1;  // a known section, -2 another one
        for (const Line& line : m_lines) {
            if (line.cells.size() == 1 && line.cells[0].empty())
                continue;
            // A header must be the only cell of its line. "[name]," splits into two cells and so
            // counts as a row of the current section.
            if (line.cells.size() == 1 && line.cells[0].size() >= 2 && line.cells[0].front() == u'[' &&
                line.cells[0].back() == u']') {
                const std::string name = ToUtf8(std::u16string_view(line.cells[0]).substr(1, line.cells[0].size() - 2));
                const auto known = std::find(kYabSections.begin(), kYabSections.end(), name);
                current = known == kYabSections.end() ? -2 : static_cast<int>(known - kYabSections.begin());
                if (current >= 0 && m_headerLine[current] != 0) {
                    Structural(line.number, 0, 0,
                               std::string("[") + name + "] again (first at line " + std::to_string(m_headerLine[current]) + ")", current);
                    current = -2;  // its rows are not counted twice
                } else if (current >= 0) {
                    m_headerLine[current] = line.number;
                }
                continue;
            }
            if (current < 0)
                continue;
            auto& rows = m_rows[static_cast<std::size_t>(current)];
            // Keeps a pointer into m_lines, which stays valid because nothing is added to m_lines
            // once the sections are being sorted.
            rows.push_back(&line);
            if (line.cells.size() > kYabMaxColumns)
                Structural(line.number, rows.size(), kYabMaxColumns + 1,
                           std::string("row of ") + std::to_string(line.cells.size()) + " cells; a row has at most 13", current);
        }
        for (std::size_t map = 0; map < kThumbMapCount; ++map) {
            std::string name = "[";
            name += kYabSections[map];
            name += ']';
            if (m_headerLine[map] == 0) {
                Structural(0, 0, 0, std::string("no section ") + name, static_cast<int>(map));
            } else if (m_rows[map].size() != kYabRowCount) {
                const std::size_t count = m_rows[map].size();
                // With too many rows the problem points at the first surplus one, with too few at
                // the header, as the missing row has no line. Six rows give row 5 at its own line;
                // two rows give row 3 at the header's line.
                const std::size_t where = count > kYabRowCount ? m_rows[map][kYabRowCount]->number : m_headerLine[map];
                Structural(where, count > kYabRowCount ? kYabRowCount + 1 : count + 1, 0,
                           name + " has " + std::to_string(count) + " rows; a section has 4", static_cast<int>(map));
            }
        }
    }

    // Goes through all kYabMaxColumns positions, even when the line is shorter. Missing cells read
    // as empty and so give code 1: a short row clears its remaining keys rather than leaving them
    // as they were.
    void CheckSection(std::size_t map)
    {
        const CKeyTable table;
        for (std::size_t row = 0; row < kYabRowCount; ++row) {
            const Line& line = *m_rows[map][row];
            for (std::size_t column = 0; column < kYabMaxColumns; ++column) {
                const std::u16string empty;
                const std::u16string& cell = column < line.cells.size() ? line.cells[column] : empty;
                const std::optional<std::uint8_t> slot = YabSlotAt(row, column);
                std::string what;
                std::optional<std::uint8_t> kana = KanaOf(table, cell, slot, what);
                // A filled what marks the cell as bad. Its key then gets no code, and ApplyYab
                // leaves the byte in the image unchanged.
                if (!what.empty())
                    m_result.problems.push_back({line.number, static_cast<int>(map), row + 1, column + 1, what});
                else if (slot)
                    m_result.kana[map][*slot] = kana;
            }
        }
    }

    // The kana code a cell gives a key, or nothing with the reason in what.
    static std::optional<std::uint8_t> KanaOf(const CKeyTable& table, const std::u16string& cell,
                                              std::optional<std::uint8_t> slot, std::string& what)
    {
        const std::string shown = std::string("\"") + ToUtf8(cell) + "\"";
        // Three spellings mean no kana: an empty cell, kYabNone, and a glyph that the table maps
        // to code 1. They are accepted silently even where there is no key.
        const bool none = cell.empty() || cell == Utf8ToUtf16(kYabNone) || table.KanaFromGlyph(cell) == 1;
        if (!slot) {
            if (!none)
                what = shown + " is in a place with no converter key; left out";
            return std::nullopt;
        }
        if (none)
            return 1;
        const std::u16string caption = Utf8ToUtf16(cn::SlotName(*slot));
        const bool digitKey = *slot >= 0x1E && *slot <= 0x27;
        const std::uint8_t kana = table.KanaFromGlyph(cell);
        // Code 2 stands for the digit of whichever key holds it, so the cell must match its key.
        // On a key of the digit range captioned "5", the cell "5" gives 2, as does the glyph
        // KanaName has for code 2 on that slot. Another glyph of code 2 is refused there, and
        // outside the range each of them is.
        if (kana == 2 || (digitKey && cell == caption)) {
            if (digitKey && (cell == caption || Utf8ToUtf16(*cn::KanaName(2, *slot)) == cell))
                return 2;
            what = std::string("key \"") + ToUtf8(caption) + "\" cannot type " + shown + ": a digit comes only from its own key";
            return std::nullopt;
        }
        if (kana >= 3)
            return kana;
        const bool romaji = std::all_of(cell.begin(), cell.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
        what = romaji ? shown + " is romaji; the converter takes a kana here, key \"" + ToUtf8(caption) + "\" left as it is"
                      : std::string("the converter has no kana ") + shown + "; key \"" + ToUtf8(caption) + "\" left as it is";
        return std::nullopt;
    }

    std::string_view m_bytes;
    const Cp932Decoder& m_decode;
    YabImport m_result;
    std::vector<Line> m_lines;
    // Line number of each section's first header. Lines count from 1, so 0 means that the section
    // has not been seen.
    std::array<std::size_t, kThumbMapCount> m_headerLine{};
    std::array<std::vector<const Line*>, kThumbMapCount> m_rows;
};

}  // namespace

// Takes 0-based positions, whereas problems and notes report them from 1. Rows differ in width, so
// a column within kYabMaxColumns can still have no slot.
std::optional<std::uint8_t> YabSlotAt(std::size_t row, std::size_t column)
{
    if (row >= cn::kKanaRows.size() || column >= cn::kKanaRows[row].keys.size())
        return std::nullopt;
    return cn::kKanaRows[row].slots[column];
}

std::string YabProblem::Describe(std::string_view source) const
{
    std::string out(source);
    if (line != 0) {
        out += ':';
        out += std::to_string(line);
    }
    out += ": ";
    if (map >= 0 && row != 0) {
        out += '[';
        out += kYabSections[static_cast<std::size_t>(map)];
        out += "] ";
    }
    if (row != 0) {
        out += "row ";
        out += std::to_string(row);
        out += column != 0 ? " " : ": ";
    }
    if (column != 0) {
        out += "column ";
        out += std::to_string(column);
        out += ": ";
    }
    return out + what;
}

YabImport ReadYab(std::string_view bytes, const Cp932Decoder& decodeCp932)
{
    return Reader(bytes, decodeCp932).Read();
}

// Returns how many bytes really changed, so applying the same import twice gives 0 the second
// time. An unreadable import leaves the image untouched, and so does a key without a code.
std::size_t ApplyYab(const YabImport& import, ConfigImage& image)
{
    if (!import.readable)
        return 0;
    std::size_t changed = 0;
    for (std::size_t map = 0; map < kThumbMapCount; ++map) {
        for (std::size_t slot = 0; slot < kThumbMapSize; ++slot) {
            const std::optional<std::uint8_t>& kana = import.kana[map][slot];
            std::uint8_t& byte = image[kThumbMapOffset[map] + slot];
            if (kana && *kana != byte) {
                byte = *kana;
                ++changed;
            }
        }
    }
    return changed;
}

YabExport FormatYab(const ConfigImage& image)
{
    YabExport result;
    std::u16string text = u"\uFEFF";
    std::size_t line = 1;
    for (std::size_t map = 0; map < kThumbMapCount; ++map) {
        if (map > 0) {
            text += u"\r\n";
            ++line;
        }
        text += u'[';
        text += Utf8ToUtf16(kYabSections[map]);
        text += u"]\r\n";
        ++line;
        for (std::size_t row = 0; row < kYabRowCount; ++row, ++line) {
            for (std::size_t column = 0; column < kYabRowWidths[row]; ++column) {
                if (column > 0)
                    text += u',';
                const std::optional<std::uint8_t> slot = YabSlotAt(row, column);
                std::optional<std::string> glyph;
                if (slot) {
                    const std::uint8_t kana = image[kThumbMapOffset[map] + *slot];
                    // Code 1 is handled before KanaName is asked. A code without a name is written
                    // as kYabNone with a note, so reading the file back gives that key code 1
                    // instead of its old code.
                    glyph = kana == 1 ? std::optional<std::string>(kYabNone) : cn::KanaName(kana, *slot);
                    if (!glyph)
                        result.notes.push_back({line, static_cast<int>(map), row + 1, column + 1,
                                                std::string("key \"") + cn::SlotName(*slot) + "\" holds " + cn::KanaText(kana, *slot) +
                                                    ", which a layout file cannot carry; written as \"無\""});
                }
                // A position without a key has no glyph either and gets kYabNone, which KanaOf
                // accepts there without a problem.
                text += Utf8ToUtf16(glyph.value_or(std::string(kYabNone)));
            }
            text += u"\r\n";
        }
    }
    result.bytes.reserve(text.size() * 2);
    // Low byte first, which turns the leading U+FEFF into FF FE, the mark by which Read recognises
    // little-endian text.
    for (char16_t c : text) {
        result.bytes.push_back(static_cast<char>(c & 0xFF));
        result.bytes.push_back(static_cast<char>(c >> 8));
    }
    return result;
}
