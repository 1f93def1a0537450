// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/YabFile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "model/ConfigNames.h"
#include "model/KeyTable.h"
#include "model/Utf8.h"

namespace cn = config_names;

namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr char16_t kFullWidthSpace = u'\u3000';
// The converter's hyphen, and the forms layout files write it in.
constexpr char16_t kHyphen = u'\u2010';
constexpr std::u16string_view kHyphenVariants = u"\uFF0D-\u2212";
constexpr char16_t kVoicedMark = u'\u3099';      // combining dakuten
constexpr char16_t kSemiVoicedMark = u'\u309A';  // combining handakuten

// One line of the file as cells of text, with its 1-based number.
struct Line {
    std::size_t number;
    std::vector<std::u16string> cells;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == kFullWidthSpace; }

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == u'\r'))
        text.remove_suffix(1);
    return text;
}

// A cell without the blanks around it and without the quotes it may stand in.
std::u16string CellText(std::u16string_view text)
{
    text = Trimmed(text);
    if (text.size() >= 2 && (text.front() == u'\'' || text.front() == u'"') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::u16string(text);
}

// Where the cells of a line end: at each comma outside quotes. A quote opens only at the
// start of a cell, so that an apostrophe inside a cell is text.
template <typename Char>
std::vector<std::size_t> CellEnds(std::basic_string_view<Char> text, Char comma, Char single, Char dbl,
                                  bool (*blank)(Char))
{
    std::vector<std::size_t> ends;
    Char quote = 0;
    bool cellStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == comma) {
            ends.push_back(i);
            cellStart = true;
            continue;
        } else if (cellStart && (c == single || c == dbl)) {
            quote = c;
        }
        if (!blank(c))
            cellStart = false;
    }
    if (quote != 0) {
        // A quote that does not close is text: the commas after it still part cells.
        ends.clear();
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == comma)
                ends.push_back(i);
    }
    ends.push_back(text.size());
    return ends;
}

bool IsBlank16(char16_t c) { return IsBlank(c); }
bool IsBlank8(char c) { return c == ' ' || c == '\t'; }

std::vector<std::u16string> SplitCells(std::u16string_view text)
{
    std::vector<std::u16string> cells;
    std::size_t start = 0;
    for (const std::size_t end : CellEnds<char16_t>(text, u',', u'\'', u'"', IsBlank16)) {
        cells.push_back(CellText(text.substr(start, end - start)));
        start = end + 1;
    }
    return cells;
}

bool IsCommentUtf16(std::u16string_view line)
{
    line = Trimmed(line);
    return !line.empty() && line.front() == u';';
}

// Shift-JIS: blanks are space, tab and the full-width space 81 40.
bool IsCommentShiftJis(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' || line[i] == '\t')
            continue;
        if (line.substr(i).starts_with("\x81\x40")) {
            ++i;
            continue;
        }
        return line[i] == ';';
    }
    return false;
}

// The voiced (or semi-voiced) kana of a base kana and a combining mark, or 0.
char16_t Composed(char16_t base, char16_t mark)
{
    // Hiragana and katakana have the same arrangement, 0x60 apart.
    const char16_t offset = base >= u'\u30A1' && base <= u'\u30F6' ? 0x60 : 0;
    const char16_t hira = static_cast<char16_t>(base - offset);
    if (mark == kVoicedMark) {
        if (hira == u'う')
            return offset ? u'ヴ' : u'ゔ';
        // か..ぢ and つ..ど: the voiced kana follows its base; は..ほ: every third.
        if ((hira >= u'か' && hira <= u'ち' && (hira - u'か') % 2 == 0) ||
            (hira >= u'つ' && hira <= u'と' && (hira - u'つ') % 2 == 0) ||
            (hira >= u'は' && hira <= u'ほ' && (hira - u'は') % 3 == 0))
            return static_cast<char16_t>(base + 1);
    } else if (mark == kSemiVoicedMark) {
        if (hira >= u'は' && hira <= u'ほ' && (hira - u'は') % 3 == 0)
            return static_cast<char16_t>(base + 2);
    }
    return 0;
}

// A cell in the converter's glyphs where it writes a kana in another form with the same
// meaning: decomposed voiced kana composed, "ゔ" as "ヴ", a hyphen-minus as the converter's
// hyphen. The same text where nothing applies.
std::u16string Folded(const std::u16string& cell)
{
    std::u16string out;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (i + 1 < cell.size()) {
            if (const char16_t composed = Composed(cell[i], cell[i + 1])) {
                out.push_back(composed);
                ++i;
                continue;
            }
        }
        out.push_back(cell[i]);
    }
    if (out == u"ゔ")
        return u"ヴ";
    if (out.size() == 1 && kHyphenVariants.find(out[0]) != std::u16string_view::npos)
        return std::u16string(1, kHyphen);
    return out;
}

class Reader {
public:
    Reader(std::string_view bytes, const Cp932Decoder& decode) : m_bytes(bytes), m_decode(decode) {}

    YabImport Read()
    {
        if (m_bytes.starts_with(kUtf16LeBom) || m_bytes.starts_with(kUtf16BeBom))
            ReadUtf16(m_bytes.starts_with(kUtf16BeBom));
        else if (m_bytes.starts_with(kUtf8Bom))
            ReadUtf8(m_bytes.substr(kUtf8Bom.size()));
        else if (!RefuseUnmarked())
            ReadShiftJis();
        if (m_result.problems.empty())
            FindSections();
        if (m_result.problems.empty()) {
            m_result.readable = true;
            for (std::size_t map = 0; map < kThumbMapCount; ++map)
                CheckSection(map);
            NoteFolds();
        }
        if (!m_result.readable) {
            m_result.kana = {};
            m_result.notes.clear();
        }
        return std::move(m_result);
    }

private:
    YabProblem& Structural(YabProblemKind kind, std::size_t line = 0, std::size_t row = 0, std::size_t column = 0, int map = -1)
    {
        return m_result.problems.emplace_back(YabProblem{.kind = kind, .line = line, .map = map, .row = row, .column = column});
    }

    // A file without a byte-order mark that is not Shift-JIS: UTF-16 (its ASCII characters
    // carry a zero byte) or UTF-8 throughout. Each is one message for the whole file.
    bool RefuseUnmarked()
    {
        // In UTF-16 every ASCII character (commas, brackets, line ends, the ";" or "[" a file
        // begins with) carries a zero byte; a stray NUL in another file is left to the cell
        // it stands in.
        const auto zeros = static_cast<std::size_t>(std::count(m_bytes.begin(), m_bytes.end(), '\0'));
        const bool firstCharacterAscii = m_bytes.size() >= 2 && (m_bytes[0] == '\0' || m_bytes[1] == '\0');
        if (zeros > 0 && (zeros * 8 >= m_bytes.size() || firstCharacterAscii)) {
            Structural(YabProblemKind::Utf16WithoutMark);
            return true;
        }
        const bool ascii = std::all_of(m_bytes.begin(), m_bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii && ValidUtf8(m_bytes) == m_bytes) {
            Structural(YabProblemKind::Utf8WithoutMark);
            return true;
        }
        return false;
    }

    // Lines end in LF or CRLF; a file whose lines end in CR alone is one long line to
    // every reader, so it is named as such rather than read as a row of many cells.
    bool RefuseCrOnly(bool hasCr, bool hasLf)
    {
        if (!hasCr || hasLf)
            return false;
        Structural(YabProblemKind::CrLineEnds);
        return true;
    }

    void ReadUtf16(bool bigEndian)
    {
        m_result.encoding = bigEndian ? "UTF-16BE" : "UTF-16LE";
        std::string_view body = m_bytes.substr(2);
        if (body.size() % 2 != 0) {
            Structural(YabProblemKind::OddUtf16Length);
            return;
        }
        std::u16string text;
        for (std::size_t i = 0; i < body.size(); i += 2) {
            const auto a = static_cast<unsigned char>(body[i]);
            const auto b = static_cast<unsigned char>(body[i + 1]);
            text.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
        }
        ReadText(text, true);
    }

    void ReadUtf8(std::string_view body)
    {
        m_result.encoding = "UTF-8";
        if (ValidUtf8(body) != body) {
            Structural(YabProblemKind::BrokenUtf8);
            return;
        }
        ReadText(Utf8ToUtf16(body), false);
    }

    void ReadText(std::u16string_view text, bool checkUtf16)
    {
        if (RefuseCrOnly(text.find(u'\r') != std::u16string_view::npos, text.find(u'\n') != std::u16string_view::npos))
            return;
        std::size_t number = 1;
        for (std::u16string_view rest = text;; ++number) {
            const std::size_t end = rest.find(u'\n');
            const std::u16string_view line = rest.substr(0, end);
            if (IsCommentUtf16(line)) {
                // A comment: whatever it holds is not read.
            } else if (const std::optional<std::size_t> bad = checkUtf16 ? BadUtf16(line) : std::nullopt) {
                Structural(YabProblemKind::BrokenUtf16, number, 0, ColumnOf(line, *bad));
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

    static std::size_t ColumnOf(std::u16string_view line, std::size_t at)
    {
        return static_cast<std::size_t>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), u',')) + 1;
    }

    void ReadShiftJis()
    {
        m_result.encoding = "Shift-JIS";
        if (RefuseCrOnly(m_bytes.find('\r') != std::string_view::npos, m_bytes.find('\n') != std::string_view::npos))
            return;
        // Neither LF, the comma nor a quote can be the second byte of a Shift-JIS character,
        // so lines and cells are cut on the bytes before decoding.
        std::size_t number = 1;
        for (std::string_view rest = m_bytes;; ++number) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!IsCommentShiftJis(line))
                ReadShiftJisLine(number, line);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }

    void ReadShiftJisLine(std::size_t number, std::string_view line)
    {
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Shift-JIS text is almost never well-formed UTF-8, UTF-8 text is: a line in UTF-8
        // among Shift-JIS lines is a file of mixed encodings.
        if (!ascii && ValidUtf8(line) == line) {
            const std::size_t at = static_cast<std::size_t>(
                std::find_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
                line.begin());
            Structural(YabProblemKind::Utf8LineInShiftJis, number, 0,
                       static_cast<std::size_t>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), ',')) + 1);
            return;
        }
        Line decoded{number, {}};
        std::size_t column = 1;
        std::size_t start = 0;
        for (const std::size_t end : CellEnds<char>(line, ',', '\'', '"', IsBlank8)) {
            const std::u16string text = m_decode(line.substr(start, end - start));
            if (text.find(u'\uFFFD') != std::u16string::npos) {
                Structural(YabProblemKind::BrokenShiftJis, number, 0, column);
                return;
            }
            decoded.cells.push_back(CellText(text));
            start = end + 1;
            ++column;
        }
        m_lines.push_back(std::move(decoded));
    }

    // Splits the lines into sections; the rows of the three known sections are kept, the
    // lines of any other section and before the first one are not read.
    void FindSections()
    {
        int current = -1;  // a known section, -2 another one
        for (const Line& line : m_lines) {
            if (line.cells.size() == 1 && line.cells[0].empty())
                continue;
            if (line.cells.size() == 1 && line.cells[0].size() >= 2 && line.cells[0].front() == u'[' &&
                line.cells[0].back() == u']') {
                const std::string name = ToUtf8(std::u16string_view(line.cells[0]).substr(1, line.cells[0].size() - 2));
                const auto known = std::find(kYabSections.begin(), kYabSections.end(), name);
                current = known == kYabSections.end() ? -2 : static_cast<int>(known - kYabSections.begin());
                if (current >= 0 && m_headerLine[current] != 0) {
                    Structural(YabProblemKind::SectionAgain, line.number, 0, 0, current).firstLine = m_headerLine[current];
                    current = -2;  // its rows are not counted twice
                } else if (current >= 0) {
                    m_headerLine[current] = line.number;
                }
                continue;
            }
            if (current < 0)
                continue;
            auto& rows = m_rows[static_cast<std::size_t>(current)];
            rows.push_back(&line);
            if (line.cells.size() > kYabMaxColumns) {
                const bool trailingComma = std::all_of(line.cells.begin() + static_cast<std::ptrdiff_t>(kYabMaxColumns),
                                                       line.cells.end(), [](const std::u16string& cell) { return cell.empty(); });
                YabProblem& problem = Structural(YabProblemKind::TooManyCells, line.number, rows.size(), kYabMaxColumns + 1, current);
                problem.count = line.cells.size();
                problem.trailingComma = trailingComma;
            }
        }
        for (std::size_t map = 0; map < kThumbMapCount; ++map) {
            if (m_headerLine[map] == 0) {
                Structural(YabProblemKind::NoSection, 0, 0, 0, static_cast<int>(map));
            } else if (m_rows[map].size() != kYabRowCount) {
                const std::size_t count = m_rows[map].size();
                const std::size_t where = count > kYabRowCount ? m_rows[map][kYabRowCount]->number : m_headerLine[map];
                Structural(YabProblemKind::RowCount, where, count > kYabRowCount ? kYabRowCount + 1 : count + 1, 0,
                           static_cast<int>(map))
                    .count = count;
            }
        }
    }

    void CheckSection(std::size_t map)
    {
        const CKeyTable table;
        for (std::size_t row = 0; row < kYabRowCount; ++row) {
            const Line& line = *m_rows[map][row];
            for (std::size_t column = 0; column < kYabMaxColumns; ++column) {
                const std::u16string empty;
                const std::u16string& cell = column < line.cells.size() ? line.cells[column] : empty;
                const std::optional<std::uint8_t> slot = YabSlotAt(row, column);
                YabProblem problem{.line = line.number, .map = static_cast<int>(map), .row = row + 1, .column = column + 1};
                const std::optional<std::uint8_t> kana = KanaOf(table, cell, slot, problem);
                if (!problem.text.empty())
                    m_result.problems.push_back(std::move(problem));
                else if (slot)
                    m_result.kana[map][*slot] = kana;
            }
        }
    }

    // The kana code a cell gives a key, or nothing with the reason in problem (whose text is
    // then the cell). A cell that reads only in its folded form counts towards the file's note.
    std::optional<std::uint8_t> KanaOf(const CKeyTable& table, const std::u16string& written,
                                       std::optional<std::uint8_t> slot, YabProblem& problem)
    {
        std::u16string cell = written;
        if (slot && table.KanaFromGlyph(cell) == 0 && cell != Utf8ToUtf16(kYabNone)) {
            const std::u16string folded = Folded(cell);
            if (folded != cell && table.KanaFromGlyph(folded) >= 3) {
                ++m_folds[{written, folded}];
                cell = folded;
            }
        }
        const auto fail = [&](YabProblemKind kind, std::string key) {
            problem.kind = kind;
            problem.text = ToUtf8(cell);
            problem.key = std::move(key);
            return std::nullopt;
        };
        const bool none = cell.empty() || cell == Utf8ToUtf16(kYabNone) || table.KanaFromGlyph(cell) == 1;
        if (!slot) {
            if (!none)
                return fail(YabProblemKind::NoConverterKey, "");
            return std::nullopt;
        }
        if (none)
            return 1;
        const std::u16string caption = Utf8ToUtf16(cn::SlotName(*slot));
        const bool digitKey = *slot >= 0x1E && *slot <= 0x27;
        const std::uint8_t kana = table.KanaFromGlyph(cell);
        if (kana == 2 || (digitKey && cell == caption)) {
            if (digitKey && (cell == caption || Utf8ToUtf16(*cn::KanaName(2, *slot)) == cell))
                return 2;
            return fail(YabProblemKind::DigitElsewhere, ToUtf8(caption));
        }
        if (kana >= 3)
            return kana;
        const bool romaji = std::all_of(cell.begin(), cell.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
        return fail(romaji ? YabProblemKind::Romaji : YabProblemKind::NoKana, ToUtf8(caption));
    }

    // One note for the file: each variant read as the converter's glyph, with its count.
    void NoteFolds()
    {
        if (m_folds.empty())
            return;
        YabProblem note{.kind = YabProblemKind::ReadAsGlyphs};
        for (const auto& [pair, count] : m_folds)
            note.folds.push_back({ToUtf8(pair.first), ToUtf8(pair.second),
                                  pair.first.find_first_of(u"\u3099\u309A") != std::u16string::npos, count});
        m_result.notes.push_back(std::move(note));
    }

    std::string_view m_bytes;
    const Cp932Decoder& m_decode;
    YabImport m_result;
    std::vector<Line> m_lines;
    std::array<std::size_t, kThumbMapCount> m_headerLine{};
    std::array<std::vector<const Line*>, kThumbMapCount> m_rows;
    std::map<std::pair<std::u16string, std::u16string>, std::size_t> m_folds;
};

}  // namespace

std::optional<std::uint8_t> YabSlotAt(std::size_t row, std::size_t column)
{
    if (row >= cn::kKanaRows.size() || column >= cn::kKanaRows[row].keys.size())
        return std::nullopt;
    return cn::kKanaRows[row].slots[column];
}

YabImport ReadYab(std::string_view bytes, const Cp932Decoder& decodeCp932)
{
    return Reader(bytes, decodeCp932).Read();
}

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

namespace {

// The sections of an exported file, in the order the common files have them.
enum class Face { Romaji, Plain, Shifted, Kana };
struct ExportSection {
    std::string_view name;
    Face face;
    std::size_t map;  // the thumb map for Romaji and Kana
};
constexpr std::array<ExportSection, 9> kExportSections{{
    {"ローマ字シフト無し", Face::Romaji, 0},
    {"ローマ字左親指シフト", Face::Romaji, 1},
    {"ローマ字右親指シフト", Face::Romaji, 2},
    {"ローマ字小指シフト", Face::Shifted, 0},
    {"英数シフト無し", Face::Plain, 0},
    {"英数小指シフト", Face::Shifted, 0},
    {kYabSections[0], Face::Kana, 0},
    {kYabSections[1], Face::Kana, 1},
    {kYabSections[2], Face::Kana, 2},
}};

// Full-width form of a printable ASCII character as layout files write it.
std::string FullWidth(char c)
{
    std::string out;
    switch (c) {
    case '\'':
        return "\u2019";  // ’
    case '"':
        return "\u201D";  // ”
    case '\\':
        return "\uFFE5";  // ￥: the backslash as a Japanese keyboard shows it
    default:
        AppendUtf8(out, static_cast<char32_t>(static_cast<unsigned char>(c)) + 0xFEE0);
        return out;
    }
}

// The romaji a kana is spelled with by the image's romaji table, full-width ("ｋａ"), when
// the table spells it with letters only; otherwise nothing.
std::optional<std::string> RomajiOf(const ConfigImage& image, std::uint8_t kana)
{
    const std::optional<RomajiSlot> slot = RomajiSlotFor(kana);
    if (!slot)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < slot->width; ++i) {
        const std::uint8_t usage = image[slot->offset + i];
        if (usage == 0)
            break;
        if (usage < 0x04 || usage > 0x1D)
            return std::nullopt;
        out += FullWidth(static_cast<char>('a' + (usage - 0x04)));
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

}  // namespace

YabTyped TypedBy(std::uint8_t usage)
{
    // The characters of a Japanese (JIS) keyboard's character keys, plain and shifted.
    struct Row {
        std::uint8_t usage;
        char plain, shifted;
    };
    static constexpr Row kSymbols[] = {
        {0x1E, '1', '!'}, {0x1F, '2', '"'}, {0x20, '3', '#'}, {0x21, '4', '$'}, {0x22, '5', '%'},
        {0x23, '6', '&'}, {0x24, '7', '\''}, {0x25, '8', '('}, {0x26, '9', ')'}, {0x27, '0', 0},
        {0x2D, '-', '='}, {0x2E, '^', '~'}, {0x2F, '@', '`'}, {0x30, '[', '{'}, {0x32, ']', '}'},
        {0x33, ';', '+'}, {0x34, ':', '*'}, {0x36, ',', '<'}, {0x37, '.', '>'}, {0x38, '/', '?'},
        {0x87, '\\', '_'}, {0x89, '\\', '|'},
    };
    YabTyped typed;
    if (usage >= 0x04 && usage <= 0x1D) {
        typed.plain = FullWidth(static_cast<char>('a' + (usage - 0x04)));
        typed.shifted = FullWidth(static_cast<char>('A' + (usage - 0x04)));
        return typed;
    }
    for (const Row& row : kSymbols) {
        if (row.usage != usage)
            continue;
        typed.plain = FullWidth(row.plain);
        if (row.shifted != 0)
            typed.shifted = FullWidth(row.shifted);
    }
    return typed;
}

std::optional<std::uint8_t> KanaKeyDeviceCode(std::uint8_t slot)
{
    for (const cn::KanaRow& row : cn::kKanaRows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            if (row.slots[i] != slot)
                continue;
            const std::u16string caption(1, static_cast<char16_t>(row.keys[i]));
            for (const KeyEntry& entry : g_keyTable)
                if (entry.deviceCode != 0 && entry.label == caption)
                    return entry.deviceCode;
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> KanaKeySends(const ConfigImage& image, std::uint8_t slot)
{
    const std::optional<std::uint8_t> device = KanaKeyDeviceCode(slot);
    if (!device)
        return std::nullopt;
    return image[kKeyRemapOffset + *device];
}

YabExport FormatYab(const ConfigImage& image, std::string_view name)
{
    YabExport result;
    std::u16string text = u"\uFEFF;";
    // The name is one line of text: line breaks in it would start lines of their own.
    for (const char16_t c : Utf8ToUtf16(name))
        text += (c == u'\r' || c == u'\n') ? u' ' : c;
    text += u"\r\n";
    std::size_t line = 2;
    for (const ExportSection& section : kExportSections) {
        text += u"\r\n[";
        text += Utf8ToUtf16(section.name);
        text += u"]\r\n";
        line += 2;
        for (std::size_t row = 0; row < kYabRowCount; ++row, ++line) {
            for (std::size_t column = 0; column < kYabRowWidths[row]; ++column) {
                if (column > 0)
                    text += u',';
                const std::optional<std::uint8_t> slot = YabSlotAt(row, column);
                std::optional<std::string> cell;
                if (slot && (section.face == Face::Romaji || section.face == Face::Kana)) {
                    const std::uint8_t kana = image[kThumbMapOffset[section.map] + *slot];
                    cell = kana == 1 ? std::optional<std::string>(kYabNone) : cn::KanaName(kana, *slot);
                    if (section.face == Face::Romaji) {
                        if (const std::optional<std::string> romaji = RomajiOf(image, kana))
                            cell = romaji;
                    } else if (!cell) {
                        result.notes.push_back({.kind = YabProblemKind::CannotCarry, .line = line,
                                                .map = static_cast<int>(section.map), .row = row + 1, .column = column + 1,
                                                .text = cn::KanaText(kana, *slot), .key = cn::SlotName(*slot)});
                    }
                } else if (slot) {
                    if (const std::optional<std::uint8_t> sent = KanaKeySends(image, *slot)) {
                        const YabTyped typed = TypedBy(*sent);
                        const std::string& face = section.face == Face::Plain ? typed.plain : typed.shifted;
                        if (!face.empty())
                            cell = face;
                    }
                }
                text += Utf8ToUtf16(cell.value_or(std::string(kYabNone)));
            }
            text += u"\r\n";
        }
    }
    result.bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        result.bytes.push_back(static_cast<char>(c & 0xFF));
        result.bytes.push_back(static_cast<char>(c >> 8));
    }
    return result;
}
