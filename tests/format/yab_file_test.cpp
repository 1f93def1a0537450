// SPDX-License-Identifier: GPL-2.0-or-later
// Layout files: the three kana maps go out and come back the same; broken files are
// reported by row and column and change nothing they should not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "format/TextCodec.h"
#include "model/ConfigNames.h"
#include "model/ConverterConfig.h"
#include "model/Utf8.h"
#include "format/YabFile.h"

namespace {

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
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::string Utf16Le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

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

// The exported text's line of a kana section's row (0-based map and row): a name line, then
// six sections before the kana ones, each a blank line, a header and four rows.
std::size_t LineIndex(std::size_t map, std::size_t row) { return 1 + 6 * (6 + map) + 2 + row; }
// The same as a 1-based line number, as problems give it.
std::size_t LineNumber(std::size_t map, std::size_t row) { return LineIndex(map, row) + 1; }

std::string Export(const ConfigImage& image) { return FormatYab(image, "test.nubrel").bytes; }

std::u16string WithCell(std::u16string line, std::size_t column, const std::u16string& cell)
{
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
    const char* headers[] = {"[\x83V\x83t\x83g\x96\xB3\x82\xB5]", "[\x8D\xB6\x90\x65\x8Ew\x83V\x83t\x83g]",
                             "[\x89\x45\x90\x65\x8Ew\x83V\x83t\x83g]"};
    const std::array<std::string, 4>* rows[] = {&none, &left, &right};
    for (std::size_t map = 0; map < 3; ++map) {
        file += std::string(headers[map]) + "\r\n";
        for (const std::string& row : *rows[map])
            file += row + "\r\n";
    }
    return file;
}

TEST(YabFile, ExportHasTheNameLineAndTheSectionsEmulatorsReadInTheirOrder)
{
    ConfigImage image = ConverterConfig::Factory().image;
    // Device key "Q" (17) sends A: the alphanumeric sections show what it types then.
    image[kKeyRemapOffset + 17] = 0x04;
    const YabExport out = FormatYab(image, "mine.nubrel");
    ASSERT_TRUE(out.bytes.starts_with("\xFF\xFE"));
    EXPECT_TRUE(out.notes.empty());
    const std::vector<std::u16string> lines = Lines(Text(out.bytes));
    ASSERT_EQ(lines.size(), 55u);
    EXPECT_EQ(lines[0], u";mine.nubrel");
    const std::u16string headers[] = {u"[ローマ字シフト無し]", u"[ローマ字左親指シフト]", u"[ローマ字右親指シフト]",
                                      u"[ローマ字小指シフト]", u"[英数シフト無し]",       u"[英数小指シフト]",
                                      u"[シフト無し]",         u"[左親指シフト]",         u"[右親指シフト]"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(lines[1 + 6 * i], u"");
        EXPECT_EQ(lines[2 + 6 * i], headers[i]);
        // Every row has the cells of its keyboard row: 13, 12, 12, 11.
        for (std::size_t row = 0; row < 4; ++row)
            EXPECT_EQ(std::count(lines[3 + 6 * i + row].begin(), lines[3 + 6 * i + row].end(), u','),
                      static_cast<std::ptrdiff_t>(kYabRowWidths[row] - 1))
                << "section " << i << " row " << row;
    }
    // Romaji as the romaji table spells each kana; symbols as their glyphs.
    EXPECT_EQ(lines[4], u"。,ｋａ,ｔａ,ｋｏ,ｓａ,ｒａ,ｔｉ,ｋｕ,ｔｕ,，,、,無");
    EXPECT_EQ(lines[6 * 2 + 5], u"ｖｕ,ｚｉ,ｄｅ,ｇｅ,ｚｅ,ｍｉ,ｏ,ｎｏ,ｌｙｏ,ｌｔｕ,無,無");
    // What the keys type without the kana mode, plain and shifted.
    EXPECT_EQ(lines[6 * 4 + 3], u"１,２,３,４,５,６,７,８,９,０,－,＾,無");
    EXPECT_EQ(lines[6 * 4 + 4], u"ａ,ｗ,ｅ,ｒ,ｔ,ｙ,ｕ,ｉ,ｏ,ｐ,：,［");
    EXPECT_EQ(lines[6 * 5 + 6], u"Ｚ,Ｘ,Ｃ,Ｖ,Ｂ,Ｎ,Ｍ,＜,＞,？,＿");
    EXPECT_EQ(lines[6 * 3 + 4], lines[6 * 5 + 4]);
    // The kana sections as before.
    EXPECT_EQ(lines[LineIndex(0, 0)], u"１,２,３,４,５,６,７,８,９,０,‐,｜,無");
    EXPECT_EQ(lines[LineIndex(0, 2)], u"う,し,て,け,せ,は,と,き,い,ん,無,無");
    EXPECT_EQ(lines[LineIndex(2, 1)], u"無,が,だ,ご,ざ,よ,に,る,ま,ぇ,無,無");
    EXPECT_EQ(lines[LineIndex(1, 3)], u"ぅ,ー,ろ,や,ぃ,ぷ,ぞ,ぺ,ぼ,無,無");
    // A name cannot end the comment line early.
    EXPECT_EQ(Lines(Text(FormatYab(image, "a\nb").bytes))[0], u";a b");
}

TEST(YabFile, ExportThenImportGivesBackTheThreeMaps)
{
    for (const ConfigImage& original : {ConverterConfig::Factory().image, Edited()}) {
        const YabExport out = FormatYab(original, "original");
        std::string bigEndian = "\xFE\xFF";
        for (std::size_t i = 2; i + 1 < out.bytes.size(); i += 2)
            bigEndian += std::string{out.bytes[i + 1], out.bytes[i]};
        for (const std::string& bytes : {out.bytes, bigEndian}) {
            const YabImport in = Read(bytes);
            ASSERT_TRUE(in.readable);
            EXPECT_TRUE(in.problems.empty()) << in.problems[0].Describe("file");
            // Onto maps that hold something else: the 45 keys of each map come back, the
            // 13 slots without a key keep what they held.
            ConfigImage target;
            target.bytes.fill(0x77);
            EXPECT_EQ(ApplyYab(in, target), 3u * 45u);
            EXPECT_EQ(KeySlots(target), KeySlots(original));
            EXPECT_EQ(target[kThumbMapOffset[0] + 0x2F], 0x77);
            EXPECT_EQ(target[0], 0x77);
            // Onto the original with its 45 keys of each map changed: the original again,
            // and it exports to the same file.
            ConfigImage again = original;
            for (std::size_t map = 0; map < kThumbMapCount; ++map)
                for (const auto& row : config_names::kKanaRows)
                    for (std::size_t i = 0; i < row.keys.size(); ++i)
                        again[kThumbMapOffset[map] + row.slots[i]] = 0x77;
            ApplyYab(in, again);
            EXPECT_EQ(again, original);
            EXPECT_EQ(FormatYab(again, "original").bytes, out.bytes);
        }
    }
}

TEST(YabFile, ShiftJisIsRead)
{
    // "あ" (82 A0) on "A" with no thumb key, "無" (96 B3) on "W", half-width "1" on "1",
    // the other cells empty.
    // Comments in Shift-JIS ("ニコラ"), after a full-width space, and in UTF-8 are not read.
    const std::string file = ";\x83\x6A\x83\x52\x83\x89\r\n\x81\x40;x\r\n;\xE3\x83\x8B\r\n" +
                             SjisFile({"1", ",\x96\xB3", "\x82\xA0", ","}, {",", ",", ",", ","}, {",", ",", ",", ","});
    const YabImport in = Read(file);
    ASSERT_TRUE(in.readable) << (in.problems.empty() ? "" : in.problems[0].Describe("file"));
    EXPECT_EQ(in.encoding, "Shift-JIS");
    EXPECT_TRUE(in.problems.empty());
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
    const YabExport out = FormatYab(image, "f");
    ASSERT_EQ(out.notes.size(), 3u);
    EXPECT_EQ(out.notes[0].Describe("f"), "f:41: [シフト無し] row 2 column 3: key \"E\" holds 0xC8, which a layout "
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
    std::size_t line, row, column;
    std::string says;
};

std::vector<BrokenCase> BrokenCases()
{
    const std::string good = Export(ConverterConfig::Factory().image);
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
    std::vector<std::u16string> trailingComma = lines;
    trailingComma[LineIndex(0, 0)] += u",";
    std::vector<std::u16string> noSection(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(2, 0) - 1));
    std::vector<std::u16string> twice = lines;
    twice.insert(twice.end(), lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(1, 0) - 1),
                 lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(1, 4)));
    std::string loneSurrogate = changed(0, 1, 3, u"x");
    loneSurrogate.replace(loneSurrogate.find(std::string("x\0", 2)), 2, "\x00\xD8", 2);

    // Shift-JIS with a line in UTF-8 ("う" as E3 81 86) and with a byte that starts no
    // character (82 followed by a space).
    const std::array<std::string, 4> empty{",", ",", ",", ","};
    const std::string withUtf8 = SjisFile({",", ",,\xE3\x81\x86", ",", ","}, empty, empty);
    const std::string badByte = SjisFile({",\x82 ", ",", ",", ","}, empty, empty);
    // The good file as UTF-8 and UTF-16 without a byte-order mark, and with CR alone
    // ending its lines.
    std::string utf8;
    for (const std::u16string& line : lines)
        utf8 += ToUtf8(line) + "\r\n";
    const std::string unmarkedUtf16 = good.substr(2);
    std::u16string crOnly;
    for (const std::u16string& line : lines)
        crOnly += line + u"\r";

    return {
        {"ThreeRows", Utf16Le(Joined(threeRows)), false, LineIndex(1, 0), 4, 0, "[左親指シフト] has 3 rows; a section has 4"},
        {"FiveRows", Utf16Le(Joined(fiveRows)), false, LineNumber(2, 4), 5, 0, "[右親指シフト] has 5 rows"},
        {"FourteenCells", Utf16Le(Joined(longRow)), false, LineNumber(0, 0), 1, 14, "row of 14 cells; a row has at most 13"},
        {"TrailingComma", Utf16Le(Joined(trailingComma)), false, LineNumber(0, 0), 1, 14, "the line ends in a comma"},
        {"NoSection", Utf16Le(Joined(noSection)), false, 0, 0, 0, "no section [右親指シフト]"},
        {"SectionTwice", Utf16Le(Joined(twice)), false, lines.size() + 1, 0, 0,
         "[左親指シフト] again (first at line " + std::to_string(LineIndex(1, 0)) + ")"},
        {"Katakana", changed(1, 1, 1, u"カ"), true, LineNumber(1, 1), 2, 2, "the converter has no kana \"カ\"; key \"W\" left as it is"},
        {"Romaji", changed(2, 1, 0, u"ka"), true, LineNumber(2, 1), 2, 1, "\"ka\" is romaji"},
        {"NoConverterKey", changed(0, 2, 11, u"ー"), true, LineNumber(0, 2), 3, 12, "\"ー\" is in a place with no converter key"},
        {"OtherDigit", changed(0, 0, 0, u"３"), true, LineNumber(0, 0), 1, 1, "key \"1\" cannot type \"３\""},
        // A quote that does not close is text, and no kana.
        // A comma in quotes is the text of one cell, which is no kana.
        {"QuotedAsciiComma", changed(0, 1, 9, u"','"), true, LineNumber(0, 1), 2, 10, "the converter has no kana \",\""},
        {"OpenQuote", changed(0, 1, 1, u"'か"), true, LineNumber(0, 1), 2, 2, "the converter has no kana \"'か\""},
        {"LoneSurrogate", loneSurrogate, false, LineNumber(0, 1), 0, 4, "broken surrogate pair"},
        {"OddByteCount", good + "x", false, 0, 0, 0, "odd number of bytes"},
        {"Utf8LineInShiftJis", withUtf8, false, 3, 0, 3, "this line is UTF-8, the file Shift-JIS"},
        {"NoShiftJisCharacter", badByte, false, 2, 0, 2, "no Shift-JIS character"},
        {"Utf8WithoutBom", utf8, false, 0, 0, 0, "UTF-8 without a byte-order mark"},
        {"Utf16WithoutBom", unmarkedUtf16, false, 0, 0, 0, "UTF-16 without a byte-order mark"},
        {"CrOnly", Utf16Le(crOnly), false, 0, 0, 0, "the lines end in CR alone"},
    };
}

TEST(YabFile, BrokenFilesAreReportedByRowAndColumnAndChangeNothing)
{
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        const YabImport in = Read(c.bytes);
        EXPECT_EQ(in.readable, c.readable);
        ConfigImage image = ConverterConfig::Factory().image;
        EXPECT_EQ(ApplyYab(in, image), 0u);
        EXPECT_EQ(image, ConverterConfig::Factory().image);
        ASSERT_EQ(in.problems.size(), 1u) << in.problems[0].Describe("file") << " / "
                                          << in.problems.back().Describe("file");
        const YabProblem& p = in.problems[0];
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.row, c.row);
        EXPECT_EQ(p.column, c.column);
        EXPECT_NE(p.What().find(c.says), std::string::npos) << p.Describe("file");
    }
}

// Files as typists keep them: comments anywhere, blanks and quotes around cells, variant
// glyphs of the same kana, other encodings. Each reads as the clean export does.
TEST(YabFile, AwkwardButSoundFilesReadAsTheCleanOne)
{
    const ConfigImage factory = ConverterConfig::Factory().image;
    const std::vector<std::u16string> lines = Lines(Text(Export(factory)));
    auto with = [&](std::vector<std::pair<std::size_t, std::u16string>> replaced,
                    std::vector<std::pair<std::size_t, std::u16string>> inserted = {}) {
        std::vector<std::u16string> copy = lines;
        for (const auto& [index, line] : replaced)
            copy[index] = line;
        // Inserted from the last index down, so that the indexes stay those of the clean file.
        std::sort(inserted.begin(), inserted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [index, line] : inserted)
            copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(index), line);
        return copy;
    };
    auto cell = [&](std::size_t map, std::size_t row, std::size_t column, const std::u16string& text) {
        return std::pair{LineIndex(map, row), WithCell(lines[LineIndex(map, row)], column, text)};
    };
    const std::vector<std::u16string> comments =
        with({}, {{0, u";NICOLA"},
                  {LineIndex(0, 0) - 1, u"; before a section"},
                  {LineIndex(1, 2), u"  ;inside a section, [シフト無し] and commas, too"},
                  {LineIndex(2, 3), u"\u3000;after a full-width space"}});
    // Cells with blanks and quotes around them, and the full-width space for nothing.
    const std::vector<std::u16string> blanksAndQuotes =
        with({cell(0, 1, 10, u" '、' "), cell(0, 1, 9, u"\"，\""), cell(0, 1, 11, u"\u3000"), cell(1, 0, 0, u"\t？\u3000")});
    // A quoted comma is one cell.
    std::vector<std::u16string> quotedComma = lines;
    quotedComma[LineIndex(0, 1)] = u"。,か,た,こ,さ,ら,ち,く,つ,'，',\"、\",無";
    const std::vector<std::u16string> variants =
        with({cell(0, 0, 10, u"－"), cell(2, 2, 0, u"ゔ"), cell(2, 1, 1, u"か\u3099"),
              cell(1, 2, 8, u"ほ\u309A"), cell(0, 1, 4, u"さ")});
    std::vector<std::u16string> hyphenMinus = lines;
    hyphenMinus[LineIndex(0, 0)] = WithCell(lines[LineIndex(0, 0)], 10, u"-");
    std::string utf8 = "\xEF\xBB\xBF";
    for (const std::u16string& line : comments)
        utf8 += ToUtf8(line) + "\n";

    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        std::vector<std::string> noted;  // what the file's one note names
    };
    const Case cases[] = {
        {"Comments", Utf16Le(Joined(comments)), "UTF-16LE", {}},
        {"BlanksAndQuotes", Utf16Le(Joined(blanksAndQuotes)), "UTF-16LE", {}},
        {"QuotedComma", Utf16Le(Joined(quotedComma)), "UTF-16LE", {}},
        {"Variants", Utf16Le(Joined(variants)), "UTF-16LE",
         {"\"－\" as \"‐\" (1 cell)", "\"ゔ\" as \"ヴ\" (1 cell)", "(decomposed: U+304B U+3099) as \"が\"",
          "(decomposed: U+307B U+309A) as \"ぽ\""}},
        {"HalfWidthHyphen", Utf16Le(Joined(hyphenMinus)), "UTF-16LE", {"\"-\" as \"‐\" (1 cell)"}},
        {"Utf8WithBomAndLf", utf8, "UTF-8", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const YabImport in = Read(c.bytes);
        ASSERT_TRUE(in.readable) << in.problems[0].Describe("file");
        EXPECT_EQ(in.encoding, c.encoding);
        EXPECT_TRUE(in.problems.empty()) << in.problems[0].Describe("file");
        if (c.noted.empty()) {
            EXPECT_TRUE(in.notes.empty()) << in.notes[0].Describe("file");
        } else {
            ASSERT_EQ(in.notes.size(), 1u);
            for (const std::string& part : c.noted)
                EXPECT_NE(in.notes[0].What().find(part), std::string::npos) << in.notes[0].What();
        }
        ConfigImage image = factory;
        for (std::size_t map = 0; map < kThumbMapCount; ++map)
            for (const auto& row : config_names::kKanaRows)
                for (std::size_t i = 0; i < row.keys.size(); ++i)
                    image[kThumbMapOffset[map] + row.slots[i]] = 0x77;
        ApplyYab(in, image);
        EXPECT_EQ(image, factory);
    }
}

// Each shape of problem in both languages: the whole file, a section's row, a cell, a note.
TEST(YabFile, ProblemsAreWordedInJapaneseAndEnglish)
{
    using K = YabProblemKind;
    const struct {
        YabProblem problem;
        const char* english;
        const char* japanese;
    } cases[] = {
        {{.kind = K::Romaji, .line = 42, .map = 0, .row = 3, .column = 2, .text = "shi", .key = "S"},
         "in.yab:42: [シフト無し] row 3 column 2: \"shi\" is romaji; the converter takes a kana here, key \"S\" left as it is",
         "in.yab: 42 行目: [シフト無し] 3 段目 2 列目: \"shi\" はローマ字です。ここにはかなを書きます。キー \"S\" は元のままにします"},
        {{.kind = K::RowCount, .line = 20, .map = 1, .row = 5, .count = 5},
         "in.yab:20: [左親指シフト] row 5: [左親指シフト] has 5 rows; a section has 4",
         "in.yab: 20 行目: [左親指シフト] 5 段目: [左親指シフト] は 5 行です。節は 4 行です"},
        {{.kind = K::Utf8WithoutMark},
         "in.yab: the file is UTF-8 without a byte-order mark, which cannot be told from Shift-JIS: save it as UTF-16 "
         "or Shift-JIS",
         "in.yab: バイト順マークのない UTF-8 で、Shift-JIS と見分けられません。UTF-16 か Shift-JIS で保存してください"},
        {{.kind = K::ReadAsGlyphs, .folds = {{"－", "‐", false, 1}, {"か\u3099", "が", true, 2}}},
         "in.yab: read as the converter's glyphs: \"－\" as \"‐\" (1 cell), \"か\u3099\" (decomposed: U+304B U+3099) as "
         "\"が\" (2 cells)",
         "in.yab: 変換器の文字として読みました: \"－\" を \"‐\" として (1 セル)、\"か\u3099\" (分解した形: U+304B U+3099) を "
         "\"が\" として (2 セル)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.problem.Describe("in.yab"), c.english);
        EXPECT_EQ(c.problem.Describe("in.yab", Language::English), c.english);
        EXPECT_EQ(c.problem.Describe("in.yab", Language::Japanese), c.japanese);
    }
    // Every kind has words of its own in both languages.
    for (int kind = 0; kind <= static_cast<int>(K::CannotCarry); ++kind) {
        const YabProblem problem{.kind = static_cast<K>(kind), .map = 0, .text = "x", .key = "A"};
        EXPECT_FALSE(problem.What(Language::English).empty()) << kind;
        EXPECT_NE(problem.What(Language::Japanese), problem.What(Language::English)) << kind;
    }
}

TEST(YabFile, ProblemCellsStayAndTheRestApplies)
{
    const std::vector<std::u16string> lines = Lines(Text(Export(Edited())));
    std::vector<std::u16string> copy = lines;
    copy[LineIndex(0, 2)] = WithCell(copy[LineIndex(0, 2)], 1, u"shi");  // "S" with no thumb
    copy[LineIndex(2, 0)] = WithCell(copy[LineIndex(2, 0)], 12, u"￥");  // no converter key
    const YabImport in = Read(Utf16Le(Joined(copy)));
    ASSERT_TRUE(in.readable);
    ASSERT_EQ(in.problems.size(), 2u);
    EXPECT_EQ(in.problems[0].Describe("in.yab"),
              "in.yab:42: [シフト無し] row 3 column 2: \"shi\" is romaji; the converter takes a kana here, key \"S\" "
              "left as it is");
    EXPECT_EQ(in.problems[1].Describe("in.yab"),
              "in.yab:52: [右親指シフト] row 1 column 13: \"￥\" is in a place with no converter key; left out");
    ConfigImage image = ConverterConfig::Factory().image;
    ApplyYab(in, image);
    ConfigImage expected = Edited();
    expected[kThumbMapOffset[0] + 0x16] = ConverterConfig::Factory().image[kThumbMapOffset[0] + 0x16];
    EXPECT_EQ(image, expected);
}

}  // namespace
