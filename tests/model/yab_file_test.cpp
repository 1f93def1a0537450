// Layout files: the three kana maps go out and come back the same; broken files are
// reported by row and column and change nothing they should not.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "link/TextCodec.h"
#include "model/ConverterConfig.h"
#include "model/YabFile.h"

namespace {

// Sends the kana maps out through FormatYab, back in through ReadYab and onto an image with
// ApplyYab, and checks what arrives. Most broken files start as an exported factory file that is
// taken apart with Text and Lines, changed in one place and put together again with Joined and
// Utf16Le. Shift-JIS input is built byte by byte in SjisFile, because the export is UTF-16.
// ReadYab takes its code page decoder as an argument; Read passes it this function.
std::u16string DecodeCp932(std::string_view bytes)
{
    return DecodeCodePageText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 932);
}

YabImport Read(std::string_view bytes)
{
    return ReadYab(bytes, DecodeCp932);
}

// A configuration whose maps differ from the factory ones: left and right swapped, a
// digit key with a symbol, rare kana, and a key without kana.
ConfigImage Edited()
{
    ConfigImage image = ConverterConfig::Factory().image;
    for (std::size_t slot = 0; slot < kThumbMapSize; ++slot)
        std::swap(image[kThumbMapOffset[1] + slot], image[kThumbMapOffset[2] + slot]);
    image[kThumbMapOffset[0] + 0x1E] = 129;  // "？" on "1" with no thumb key
    image[kThumbMapOffset[1] + 0x14] = 103;  // "ゐ" on "Q"
    image[kThumbMapOffset[2] + 0x33] = 101;  // "ヶ" on ";"
    image[kThumbMapOffset[0] + 0x04] = 1;    // nothing on "A"
    return image;
}

// The 45 key slots of the three maps.
std::vector<std::uint8_t> KeySlots(const ConfigImage& image)
{
    std::vector<std::uint8_t> out;
    for (std::size_t map = 0; map < kThumbMapCount; ++map)
        for (std::size_t row = 0; row < kYabRowCount; ++row)
            for (std::size_t column = 0; column < kYabMaxColumns; ++column)
                if (const auto slot = YabSlotAt(row, column))
                    out.push_back(image[kThumbMapOffset[map] + *slot]);
    return out;
}

std::u16string Text(const std::string& bytes)
{
    std::u16string text;
    // Starts at 2 to skip the byte order mark, then takes the low byte first: 42 30 becomes
    // 0x3042, "あ". The casts to unsigned char keep bytes from 0x80 up from being sign-extended
    // into the other half.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// The reverse of Text: it puts the byte order mark back in front, so an exported file that went
// through both is unchanged.
std::string Utf16Le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// Gives the lines without their "\r\n". Text after the last "\r\n" is dropped, so Joined restores
// the input only if it ends with a line break, as the export does.
std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::u16string Joined(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    for (const std::u16string& line : lines)
        text += line + u"\r\n";
    return text;
}

// The exported text's line of a section's row (0-based map and row).
std::size_t LineIndex(std::size_t map, std::size_t row) { return 6 * map + 1 + row; }

std::u16string WithCell(std::u16string line, std::size_t column, const std::u16string& cell)
{
    // Steps past one comma for each cell before the wanted one: in "a,b,c" column 1 starts at 2
    // and ends at 3. The line needs at least that many commas, because npos + 1 wraps to 0 and the
    // search would begin again at the first cell. The last cell has no comma after it and runs to
    // the end of the line.
    std::size_t start = 0;
    for (std::size_t c = 0; c < column; ++c)
        start = line.find(u',', start) + 1;
    const std::size_t end = line.find(u',', start);
    return line.replace(start, end == std::u16string::npos ? std::u16string::npos : end - start, cell);
}

// A Shift-JIS file of the three sections with the given rows.
std::string SjisFile(const std::array<std::string, 4>& none, const std::array<std::string, 4>& left,
                     const std::array<std::string, 4>& right)
{
    std::string file;
    // The letters "e" and "E" appear as \x65 and \x45 because they are hex digits: written plainly
    // after \x90 or \x89 they would be read as part of that escape.
    const char* headers[] = {"[\x83V\x83t\x83g\x96\xB3\x82\xB5]", "[\x8D\xB6\x90\x65\x8Ew\x83V\x83t\x83g]",
                             "[\x89\x45\x90\x65\x8Ew\x83V\x83t\x83g]"};
    const std::array<std::string, 4>* rows[] = {&none, &left, &right};
    // The sections follow each other directly, without the extra line the export has between them,
    // so LineIndex does not fit these files.
    for (std::size_t map = 0; map < 3; ++map) {
        file += std::string(headers[map]) + "\r\n";
        for (const std::string& row : *rows[map])
            file += row + "\r\n";
    }
    return file;
}

TEST(YabFile, ExportIsUtf16LeWithBomAndCrlfInThreeSectionsOfFourRows)
{
    const YabExport out = FormatYab(ConverterConfig::Factory().image);
    ASSERT_TRUE(out.bytes.starts_with("\xFF\xFE"));
    EXPECT_TRUE(out.notes.empty());
    const std::vector<std::u16string> lines = Lines(Text(out.bytes));
    // A section is a header and four rows, with one more line between sections: 3 * 5 + 2 = 17.
    // The lines are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], u"[シフト無し]");
    EXPECT_EQ(lines[6], u"[左親指シフト]");
    EXPECT_EQ(lines[12], u"[右親指シフト]");
    // A digit key that holds code 2, its own character, is written as its own full-width digit, so
    // the same code comes out as "１" on one key and "５" on another.
    EXPECT_EQ(lines[LineIndex(0, 0)], u"１,２,３,４,５,６,７,８,９,０,‐,｜,無");
    EXPECT_EQ(lines[LineIndex(0, 2)], u"う,し,て,け,せ,は,と,き,い,ん,無,無");
    EXPECT_EQ(lines[LineIndex(2, 1)], u"無,が,だ,ご,ざ,よ,に,る,ま,ぇ,無,無");
    EXPECT_EQ(lines[LineIndex(1, 3)], u"ぅ,ー,ろ,や,ぃ,ぷ,ぞ,ぺ,ぼ,無,無");
}

TEST(YabFile, ExportThenImportGivesBackTheThreeMaps)
{
    for (const ConfigImage& original : {ConverterConfig::Factory().image, Edited()}) {
        const YabExport out = FormatYab(original);
        std::string bigEndian = "\xFE\xFF";
        // Swaps the two bytes of each code unit behind the new byte order mark, which gives the
        // same text in big-endian order.
        for (std::size_t i = 2; i + 1 < out.bytes.size(); i += 2)
            bigEndian += std::string{out.bytes[i + 1], out.bytes[i]};
        for (const std::string& bytes : {out.bytes, bigEndian}) {
            const YabImport in = Read(bytes);
            ASSERT_TRUE(in.readable);
            EXPECT_TRUE(in.problems.empty()) << in.problems[0].Describe("file");
            // Onto maps that hold something else: the 45 keys of each map come back, the
            // 13 slots without a key keep what they held.
            ConfigImage target;
            // ApplyYab counts the slots whose value changes, not those it writes. The filler must
            // therefore differ from every kana code in both originals, or the count would fall
            // below 3 * 45 = 135.
            target.bytes.fill(0x77);
            EXPECT_EQ(ApplyYab(in, target), 3u * 45u);
            EXPECT_EQ(KeySlots(target), KeySlots(original));
            EXPECT_EQ(target[kThumbMapOffset[0] + 0x2F], 0x77);
            EXPECT_EQ(target[0], 0x77);
        }
    }
}

TEST(YabFile, ShiftJisIsRead)
{
    // "あ" (82 A0) on "A" with no thumb key, "無" (96 B3) on "W", half-width "1" on "1",
    // the other cells empty.
    const std::string file = SjisFile({"1", ",\x96\xB3", "\x82\xA0", ","}, {",", ",", ",", ","}, {",", ",", ",", ","});
    const YabImport in = Read(file);
    ASSERT_TRUE(in.readable) << (in.problems.empty() ? "" : in.problems[0].Describe("file"));
    EXPECT_EQ(in.encoding, "Shift-JIS");
    EXPECT_TRUE(in.problems.empty());
    // "無" and an empty cell both read as code 1, and a half-width "1" on its own key reads as code
    // 2. The last check is on "J", the seventh cell of a row that has only two here: cells missing
    // at the end of a row count as empty.
    EXPECT_EQ(in.kana[0][0x04], 4);
    EXPECT_EQ(in.kana[0][0x1A], 1);
    EXPECT_EQ(in.kana[0][0x1E], 2);
    EXPECT_EQ(in.kana[2][0x0D], 1);
}

TEST(YabFile, KeysTheFileCannotCarryAreNotedAndWrittenAsNone)
{
    ConfigImage image = ConverterConfig::Factory().image;
    image[kThumbMapOffset[1] + 0x04] = 0;    // no kana
    image[kThumbMapOffset[2] + 0x2D] = 2;    // own character on "-"
    image[kThumbMapOffset[0] + 0x08] = 200;  // a code without a kana
    const YabExport out = FormatYab(image);
    ASSERT_EQ(out.notes.size(), 3u);
    EXPECT_EQ(out.notes[0].Describe("f"), "f:3: [シフト無し] row 2 column 3: key \"E\" holds 0xC8, which a layout "
                                          "file cannot carry; written as \"無\"");
    EXPECT_EQ(out.notes[1].row, 3u);
    EXPECT_EQ(out.notes[1].column, 1u);
    EXPECT_EQ(out.notes[2].map, 2);
    EXPECT_EQ(out.notes[2].column, 11u);
}

struct BrokenCase {
    const char* name;
    std::string bytes;
    bool readable;  // the cells without problems apply
    // Counted from 1, with 0 where the problem belongs to no single line, row or column.
    std::size_t line, row, column;
    const char* says;
};

std::vector<BrokenCase> BrokenCases()
{
    const std::string good = FormatYab(ConverterConfig::Factory().image).bytes;
    const std::vector<std::u16string> lines = Lines(Text(good));
    auto changed = [&](std::size_t map, std::size_t row, std::size_t column, const std::u16string& cell) {
        std::vector<std::u16string> copy = lines;
        copy[LineIndex(map, row)] = WithCell(copy[LineIndex(map, row)], column, cell);
        return Utf16Le(Joined(copy));
    };
    std::vector<std::u16string> threeRows = lines;
    threeRows.erase(threeRows.begin() + static_cast<std::ptrdiff_t>(LineIndex(1, 3)));
    std::vector<std::u16string> fiveRows = lines;
    fiveRows.insert(fiveRows.begin() + static_cast<std::ptrdiff_t>(LineIndex(2, 4)), u"無");
    std::vector<std::u16string> longRow = lines;
    longRow[LineIndex(0, 0)] += u",無";
    std::vector<std::u16string> noSection(lines.begin(), lines.begin() + 12);
    std::vector<std::u16string> twice = lines;
    twice.insert(twice.end(), lines.begin() + 6, lines.begin() + 11);
    std::string loneSurrogate = changed(0, 1, 3, u"x");
    // The "x" only marks the place: its bytes 78 00 become 00 D8, the high surrogate 0xD800 with
    // no low one after it. Both strings need explicit lengths because they contain a zero byte.
    // The text fails while it is decoded, so the case expects row 0, though the column still
    // counts cells.
    loneSurrogate.replace(loneSurrogate.find(std::string("x\0", 2)), 2, "\x00\xD8", 2);

    // Shift-JIS with a line in UTF-8 ("う" as E3 81 86) and with a byte that starts no
    // character (82 followed by a space).
    const std::array<std::string, 4> empty{",", ",", ",", ","};
    const std::string withUtf8 = SjisFile({",", ",,\xE3\x81\x86", ",", ","}, empty, empty);
    const std::string badByte = SjisFile({",\x82 ", ",", ",", ","}, empty, empty);

    return {
        {"ThreeRows", Utf16Le(Joined(threeRows)), false, 7, 4, 0, "[左親指シフト] has 3 rows; a section has 4"},
        {"FiveRows", Utf16Le(Joined(fiveRows)), false, 18, 5, 0, "[右親指シフト] has 5 rows"},
        {"FourteenCells", Utf16Le(Joined(longRow)), false, 2, 1, 14, "row of 14 cells; a row has at most 13"},
        {"NoSection", Utf16Le(Joined(noSection)), false, 0, 0, 0, "no section [右親指シフト]"},
        {"SectionTwice", Utf16Le(Joined(twice)), false, 18, 0, 0, "[左親指シフト] again (first at line 7)"},
        {"Katakana", changed(1, 1, 1, u"カ"), true, 9, 2, 2, "the converter has no kana \"カ\"; key \"W\" left as it is"},
        {"Romaji", changed(2, 1, 0, u"ka"), true, 15, 2, 1, "\"ka\" is romaji"},
        {"NoConverterKey", changed(0, 2, 11, u"ー"), true, 4, 3, 12, "\"ー\" is in a place with no converter key"},
        {"OtherDigit", changed(0, 0, 0, u"３"), true, 2, 1, 1, "key \"1\" cannot type \"３\""},
        {"LoneSurrogate", loneSurrogate, false, 3, 0, 4, "broken surrogate pair"},
        {"OddByteCount", good + "x", false, 0, 0, 0, "odd number of bytes"},
        {"Utf8LineInShiftJis", withUtf8, false, 3, 0, 3, "this line is UTF-8, the file Shift-JIS"},
        {"NoShiftJisCharacter", badByte, false, 2, 0, 2, "no Shift-JIS character"},
        {"Utf8File", "\xEF\xBB\xBF[x]", false, 0, 0, 0, "the file is UTF-8"},
    };
}

TEST(YabFile, BrokenFilesAreReportedByRowAndColumnAndChangeNothing)
{
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        const YabImport in = Read(c.bytes);
        EXPECT_EQ(in.readable, c.readable);
        ConfigImage image = ConverterConfig::Factory().image;
        // Also 0 for the readable cases: the bad cell is left out, and the other cells hold the
        // factory values the image already has.
        EXPECT_EQ(ApplyYab(in, image), 0u);
        EXPECT_EQ(image, ConverterConfig::Factory().image);
        ASSERT_EQ(in.problems.size(), 1u) << in.problems[0].Describe("file") << " / "
                                          << in.problems.back().Describe("file");
        const YabProblem& p = in.problems[0];
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.row, c.row);
        EXPECT_EQ(p.column, c.column);
        EXPECT_NE(p.what.find(c.says), std::string::npos) << p.Describe("file");
    }
}

TEST(YabFile, ProblemCellsStayAndTheRestApplies)
{
    const std::vector<std::u16string> lines = Lines(Text(FormatYab(Edited()).bytes));
    std::vector<std::u16string> copy = lines;
    copy[LineIndex(0, 2)] = WithCell(copy[LineIndex(0, 2)], 1, u"shi");  // "S" with no thumb
    copy[LineIndex(2, 0)] = WithCell(copy[LineIndex(2, 0)], 12, u"￥");  // no converter key
    const YabImport in = Read(Utf16Le(Joined(copy)));
    ASSERT_TRUE(in.readable);
    ASSERT_EQ(in.problems.size(), 2u);
    EXPECT_EQ(in.problems[0].Describe("in.yab"),
              "in.yab:4: [シフト無し] row 3 column 2: \"shi\" is romaji; the converter takes a kana here, key \"S\" "
              "left as it is");
    EXPECT_EQ(in.problems[1].Describe("in.yab"),
              "in.yab:14: [右親指シフト] row 1 column 13: \"￥\" is in a place with no converter key; left out");
    ConfigImage image = ConverterConfig::Factory().image;
    ApplyYab(in, image);
    ConfigImage expected = Edited();
    // A cell with a problem keeps what the target held, here the factory kana of "S". Whole images
    // can be compared as long as the factory's left and right maps agree in the slots without a
    // key: Edited swaps those too, but the file does not carry them.
    expected[kThumbMapOffset[0] + 0x16] = ConverterConfig::Factory().image[kThumbMapOffset[0] + 0x16];
    EXPECT_EQ(image, expected);
}

}  // namespace
