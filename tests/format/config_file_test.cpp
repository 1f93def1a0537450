// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration file: every byte of awkward configurations reads back exactly, saving
// is stable, and broken files are refused whole with the line and the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "format/ConfigFile.h"

namespace {

using FunctionSettings::At;

ConfigDocument Document(void (*change)(ConverterConfig&))
{
    ConfigDocument document;
    document.config = ConverterConfig::Factory();
    change(document.config);
    return document;
}

struct RoundTripCase {
    const char* name;
    void (*change)(ConverterConfig&);
};

const RoundTripCase kRoundTripCases[] = {
    {"Factory", [](ConverterConfig&) {}},
    // Every byte 0x00 or 0xFF but the judgement time and the keyboard type, which a file
    // holds only within their ranges.
    {"AllZero",
     [](ConverterConfig& c) {
         c.record.fill(0x00), c.image.bytes.fill(0x00);
         At(c.record, FunctionSettings::kJudgementTime) = 5;
     }},
    {"AllFF",
     [](ConverterConfig& c) {
         c.record.fill(0xFF), c.image.bytes.fill(0xFF);
         At(c.record, FunctionSettings::kJudgementTime) = 250;
         At(c.record, FunctionSettings::kKeyboardType) = 2;
     }},
    // The absent-slot marker of the key pages, in the slots both pages share, in unnamed
    // key codes and in every thumb map; the right-hand modifiers, whose names are the
    // left-hand ones'.
    {"F0AndUnnamedCodes",
     [](ConverterConfig& c) {
         for (std::size_t code : {0x00, 0x41, 0x49, 0x4C, 0x52, 0x53, 0x54, 0x5C, 0x6A})
             c.image[380 + code] = 0xF0;
         for (std::uint8_t i = 0; i < 4; ++i)
             c.image[380 + 0x70 + i] = static_cast<std::uint8_t>(0xE4 + i);
         c.image[206 + 0x04] = 0xF0;
         c.image[264 + 0x2C] = 0xF0;
         At(c.record, 7) = 0xE7;
         At(c.record, 8) = 0xF0;
     }},
    // Kana codes without a glyph (0, 3, 9, 88, 105, 255) on shown and unshown slots, and 2
    // (the key's own character) on a key that is no digit.
    {"KanaWithoutGlyph",
     [](ConverterConfig& c) {
         const std::uint8_t codes[] = {0, 3, 9, 88, 105, 255, 2};
         for (std::size_t i = 0; i < 58; ++i)
             c.image[206 + i] = codes[i % 7];
         c.image[322 + 0x39] = 2;
         c.image[264 + 0x1E] = 2;
     }},
    // Every romaji slot at full width, zeros inside a sequence, codes without names.
    {"RomajiFullWidth",
     [](ConverterConfig& c) {
         for (std::size_t i = 0; i < 206; ++i)
             c.image[i] = static_cast<std::uint8_t>(0x04 + i % 0xE0);
         c.image[152] = 0x00;  // っ: 無し T U
         c.image[9] = 0x00;    // か's second key gone, first kept
         c.image[198] = 0xF0;
     }},
    // Bits no check box shows, companions that do not follow their boxes, the ends of the
    // judgement time's range, the kept byte.
    {"RecordOddities",
     [](ConverterConfig& c) {
         c.record = {0x5A, 5, 0xF0, 0xCC, 0x0E, 0x00, 0x8F, 0};
     }},
    {"RecordOddities2",
     [](ConverterConfig& c) {
         c.record = {0xA5, 250, 0x0F, 0x33, 0x71, 0xE5, 0xE4, 2};
     }},
};

class ConfigFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ConfigFileRoundTrip, ReadsBackEveryByteAndSavesTheSameText)
{
    ConfigDocument document = Document(GetParam().change);
    document.converterVersion = "NUBREL-EMU Ver1.00";
    document.saved = std::chrono::sys_seconds(std::chrono::seconds(1797381379));
    const std::string text = FormatConfigFile(document);
    const ConfigFileResult read = ParseConfigFile(text);
    ASSERT_TRUE(read.ok()) << read.error.Describe("file") << "\n" << text;
    EXPECT_EQ(read.document->config.record, document.config.record);
    EXPECT_EQ(read.document->config.image, document.config.image);
    EXPECT_EQ(*read.document, document);
    EXPECT_EQ(FormatConfigFile(*read.document), text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFileRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, RandomConfigurationsReadBackExactly)
{
    std::mt19937 random(12);
    for (int round = 0; round < 20; ++round) {
        ConfigDocument document;
        for (std::uint8_t& b : document.config.record)
            b = static_cast<std::uint8_t>(random());
        for (std::uint8_t& b : document.config.image.bytes)
            b = static_cast<std::uint8_t>(random());
        // The two record bytes a file holds only within their ranges.
        At(document.config.record, FunctionSettings::kJudgementTime) = static_cast<std::uint8_t>(5 + random() % 246);
        At(document.config.record, FunctionSettings::kKeyboardType) = static_cast<std::uint8_t>(random() % 3);
        const ConfigFileResult read = ParseConfigFile(FormatConfigFile(document));
        ASSERT_TRUE(read.ok()) << read.error.Describe("round " + std::to_string(round));
        EXPECT_EQ(read.document->config, document.config) << "round " << round;
    }
}

TEST(ConfigFile, HeaderCarriesTheConverterTimeAndBackupNotes)
{
    ConfigDocument document = Document([](ConverterConfig&) {});
    document.converterVersion = "Ver \"2\"\t\\ 変換器";
    document.saved = std::chrono::sys_seconds(std::chrono::seconds(0));
    document.backupBefore = "restore";
    document.backupRestoring = "2026-01-01T00-00-00.000Z_x.nubrel";
    const std::string text = FormatConfigFile(document);
    EXPECT_NE(text.find("\nformat = \"nubrel-configuration\"\nversion = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("saved = 1970-01-01T00:00:00Z\n"), std::string::npos) << text;
    const ConfigFileResult read = ParseConfigFile(text);
    ASSERT_TRUE(read.ok()) << read.error.Describe("file");
    EXPECT_EQ(*read.document, document);

    // A time written with another offset is the same instant.
    std::string shifted = text;
    shifted.replace(shifted.find("1970-01-01T00:00:00Z"), 20, "1970-01-01T09:00:00+09:00");
    const ConfigFileResult readShifted = ParseConfigFile(shifted);
    ASSERT_TRUE(readShifted.ok()) << readShifted.error.Describe("file");
    EXPECT_EQ(readShifted.document->saved, document.saved);
}

TEST(ConfigFile, HandEditsReadAsThePageWouldStoreThem)
{
    std::string text = FormatConfigFile(Document([](ConverterConfig&) {}));
    auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // A box checked by hand sets its companion too, as the page does; a caption without
    // its trailing blank still names its box; names and numbers both give codes.
    replace("\"親指シフト入力ローマ字出力機能\" = false", "\"親指シフト入力ローマ字出力機能\" = true");
    replace("\"[000] \" = true", "\"[000]\" = false");
    replace("\"取消\" = \"ESC\"", "\"取消\" = 0x9B");
    replace("\"CTRL\" = \"Ctrl\"", "\"CTRL\" = \"Windows\"");
    replace("\"ASDFGHJKL;\" = [\"う\"", "\"ASDFGHJKL;\" = [\"ヴ\"");
    replace("\"か\" = [\"K\", \"A\"]", "\"か\" = [\"C\", \"A\"]");
    const ConfigFileResult read = ParseConfigFile(text);
    ASSERT_TRUE(read.ok()) << read.error.Describe("file");
    const ConverterConfig& c = read.document->config;
    EXPECT_EQ(At(c.record, 6), 0xC8);
    EXPECT_EQ(At(c.record, 4), 0x4D);
    EXPECT_EQ(c.image[380 + 0x72], 0x9B);
    EXPECT_EQ(c.image[380 + 0x52], 0xE3);
    EXPECT_EQ(c.image[206 + 0x04], 87);
    EXPECT_EQ(c.image[6], 0x06);
}

TEST(ConfigFile, NonAsciiTextInStringsOfEveryKindAndInCommentsReads)
{
    std::string text = "\xEF\xBB\xBF" + FormatConfigFile(Document([](ConverterConfig&) {}));  // with a byte order mark
    auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("version = 1\n", "version = 1\nconverter = \"\"\"NUBREL \\\n   EMU \\\"かな\"\"\"  # 変換器の版\n");
    replace("\"ESC\" = \"ESC\"", "\"ESC\" = '''ESC'''  # えすけーぷ");
    replace("\"ASDFGHJKL;\" = [\"う\"", "\"ASDFGHJKL;\" = ['う'");
    const ConfigFileResult read = ParseConfigFile(text);
    ASSERT_TRUE(read.ok()) << read.error.Describe("file");
    EXPECT_EQ(read.document->converterVersion, "NUBREL EMU \"かな");
    EXPECT_EQ(read.document->config, ConverterConfig::Factory());
}

// Names and glyphs typed decomposed (a kana followed by a combining sound mark, as macOS
// writes them) read as the precomposed names they look like, keys and values alike.
TEST(ConfigFile, DecomposedKanaReadAsTheNamesTheyShow)
{
    const std::string factory = FormatConfigFile(Document([](ConverterConfig&) {}));
    std::string text = factory;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"[\"無し\", \"が\"", "[\"無し\", \"か\u3099\""},
                                   {"\"ぱ\"", "\"は\u309A\""},
                                   {"\"が\" = [", "\"か\u3099\" = ["}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    ASSERT_NE(text, factory);
    const ConfigFileResult read = ParseConfigFile(text);
    ASSERT_TRUE(read.ok()) << read.error.Describe("file");
    EXPECT_EQ(read.document->config, ConverterConfig::Factory());
}

TEST(ConfigFile, FillFactoryOnlyWhenAsked)
{
    const std::string partial = "format = \"nubrel-configuration\"\nversion = 1\n[keys]\n\"取消\" = \"(Cancel)\"\n";
    const ConfigFileResult strict = ParseConfigFile(partial);
    EXPECT_FALSE(strict.ok());
    EXPECT_FALSE(strict.document.has_value());
    EXPECT_NE(strict.error.What().find("lacks \"0x00\""), std::string::npos) << strict.error.What();
    EXPECT_EQ(strict.error.line, 3u);

    const ConfigFileResult filled = ParseConfigFile(partial, {.fillFactory = true});
    ASSERT_TRUE(filled.ok()) << filled.error.Describe("file");
    ConverterConfig expected = ConverterConfig::Factory();
    expected.image[380 + 0x72] = 0x9B;
    EXPECT_EQ(filled.document->config, expected);
}

struct BrokenCase {
    const char* name;
    const char* from;      // text of the factory file to replace (its first occurrence)
    const char* to;        // the broken text; nullptr cuts everything from there to the end
    const char* lineOf;    // text whose line the error must name; empty: no line
    const char* message;   // part of the error message
};

const BrokenCase kBrokenCases[] = {
    {"Syntax", "\"ESC\" = \"ESC\"", "\"ESC\" = \"ESC", "\"ESC\" = \"ESC", ""},
    {"DuplicateKey", "\"ESC\" = \"ESC\"", "\"ESC\" = \"ESC\"\n\"ESC\" = \"1\"", "\"ESC\" = \"1\"", "duplicate entry"},
    // Both lines named: the repeated one (the error's line) and the first (in the message).
    {"DuplicateKeyNamesTheFirstLine", "\"ESC\" = \"ESC\"", "\"ESC\" = \"ESC\"\n\n\"ESC\" = \"1\"", "\"ESC\" = \"1\"",
     "duplicate entry \"ESC\" (first on line 34)"},
    {"DuplicateKanaRowNamesTheFirstLine", "\"ASDFGHJKL;\" = [\"う\"", "\"ASDFGHJKL;\" = [] \n\"ASDFGHJKL;\" = [\"う\"",
     "\"ASDFGHJKL;\" = [\"う\"", "duplicate entry \"ASDFGHJKL;\" (first on line 171)"},
    {"DuplicateTable", "[romaji]", "[keys]", "[keys]\n\"あ\"", "duplicate entry \"keys\" (first on line"},
    {"DuplicateCaption", "\"[000] \" = true", "\"[000] \" = true\n\"[000]\" = true", "\"[000]\" = true",
     "duplicate entry \"[000] \""},
    {"MissingHeader", "format = \"nubrel-configuration\"\n", "", "# Nubrel", "missing header"},
    {"WrongFormat", "format = \"nubrel-configuration\"", "format = \"keymap\"", "format =", "not a Nubrel configuration"},
    {"NewerVersion", "version = 1", "version = 2", "version =", "newer than this program reads"},
    {"VersionZero", "version = 1", "version = 0", "version =", "unknown format version"},
    {"UnknownTopLevel", "version = 1", "version = 1\ncolour = \"blue\"", "colour", "unknown name \"colour\""},
    {"UnknownDeviceKey", "\"ESC\" = \"ESC\"", "\"ESCAPE\" = \"ESC\"", "\"ESCAPE\"", "unknown device key \"ESCAPE\""},
    {"UnknownKeyName", "\"ESC\" = \"ESC\"", "\"ESC\" = \"Escape\"", "\"Escape\"", "unknown key name \"Escape\""},
    {"UnknownCaption", "\"センターシフト機能\" = false", "\"センタシフト機能\" = false", "センタシフト",
     "unknown name \"センタシフト機能\""},
    {"UnknownKana", "\"ASDFGHJKL;\" = [\"う\"", "\"ASDFGHJKL;\" = [\"ウ\"", "\"ウ\"", "unknown kana \"ウ\""},
    {"UnknownRomajiKana", "\"あ\" = [\"A\"]", "\"ア\" = [\"A\"]", "\"ア\" =", "unknown kana \"ア\""},
    {"UnknownKeyboardType", "\"キーボード\" = \"フルキーボード\"", "\"キーボード\" = \"full\"", "\"full\"",
     "unknown keyboard type"},
    {"ShortRow", "\"ASDFGHJKL;\" = [\"う\", ", "\"ASDFGHJKL;\" = [", "\"ASDFGHJKL;\" = [\"し\"",
     "has 9 kana, one per key: 10"},
    {"JudgementOutOfRange", "\"同時打鍵判定\" = 50", "\"同時打鍵判定\" = 256", "= 256", "value out of range"},
    {"JudgementBelowItsRange", "\"同時打鍵判定\" = 50", "\"同時打鍵判定\" = 4", "= 4", "is 4, must be 5..250"},
    {"JudgementAboveItsRange", "\"同時打鍵判定\" = 50", "\"同時打鍵判定\" = 251", "= 251", "is 251, must be 5..250"},
    {"KeyboardTypeThatDoesNotExist", "\"キーボード\" = \"フルキーボード\"", "\"キーボード\" = 3", "= 3", "is 3, must be 0..2"},
    // A digit glyph is the key's own character only on that digit's key.
    {"DigitGlyphOnALetterKey", "\"QWERTYUIOP:[\" = [\"。\"", "\"QWERTYUIOP:[\" = [\"１\"", "\"QWERTYUIOP:[\" = [\"１\"",
     "key \"Q\" cannot type \"１\": a digit comes only from its own key"},
    {"DigitGlyphOnAnotherDigitKey", "\"1234567890-^\" = [\"１\"", "\"1234567890-^\" = [\"５\"", "[\"５\"",
     "key \"1\" cannot type \"５\""},
    // Decomposed kana that normalisation cannot make a name is spelled out.
    {"CombiningMarkOnAKanaWithoutAVoicedForm", "\"ASDFGHJKL;\" = [\"う\"", "\"ASDFGHJKL;\" = [\"あ\u3099\"",
     "[\"あ", "(U+3042 U+3099)"},
    {"LongValueIsCut", "\"ESC\" = \"ESC\"", "\"ESC\" = \"ESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCX\"",
     "\"ESC\" = \"ESCESC", "unknown key name \"ESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESCESC…\" for"},
    {"CodeOutOfRange", "\"ESC\" = \"ESC\"", "\"ESC\" = 0x100", "0x100", "value out of range"},
    {"NegativeKana", "\"ASDFGHJKL;\" = [\"う\"", "\"ASDFGHJKL;\" = [-1", "[-1", "value out of range"},
    {"OtherBitsOutsideMask", "\"option byte 1, other bits\" = 0x40", "\"option byte 1, other bits\" = 0x41",
     "0x41", "may set only the bits 0xF0"},
    {"BoxNotBoolean", "\"ロックモード機能\" = false", "\"ロックモード機能\" = 0", "\"ロックモード機能\" = 0",
     "must be true or false"},
    {"RomajiTooLong", "\"あ\" = [\"A\"]", "\"あ\" = [\"A\", \"A\"]", "\"あ\" =", "its slot holds 1"},
    {"MissingEntry", "\"ESC\" = \"ESC\"\n", "", "[keys]", "[keys] lacks \"ESC\""},
    {"MissingSlot", "\"0x31\" = \"無し\", ", "", "\"@\" = \"、\"", "lacks \"0x31\""},
    {"MissingSection", "\n# The romaji table", nullptr, "", "no [romaji] section"},
    {"SavedWithoutOffset", "version = 1", "version = 1\nsaved = 2026-01-31T09:15:00", "saved", "with its offset"},
    {"NotUtf8", "\"ESC\" = \"ESC\"", "\"ESC\" = \"\xE3\x81\"", "\"ESC\" = \"", ""},
    {"UnquotedKanaName", "\"あ\" = [\"A\"]", "あ = [\"A\"]", "あ = [", "あ"},
    {"UnquotedKanaValue", "\"ASDFGHJKL;\" = [\"う\"", "\"ASDFGHJKL;\" = [う", "[う", ""},
    {"LatinLetterAfterValue", "\"同時打鍵判定\" = 50", "\"同時打鍵判定\" = 50é", "= 50é", "é"},
    {"KanaAfterABrokenDate", "version = 1\n", "version = 1\nsaved = 2026-12-16T00:.\"親\"\n", "saved =", ""},
    {"ContinuedLineStartsWithKana", "version = 1\n", "version = 1\nconverter = \"\"\"NUBREL \\\n  かな\"\"\"\n",
     "  かな", "\"か\" at the start of a line continued"},
};

std::size_t LineNumberOf(const std::string& text, const std::string& part)
{
    const std::size_t at = text.find(part);
    if (at == std::string::npos)
        return 0;
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

class ConfigFileBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ConfigFileBroken, LoadsNothingAndNamesTheLine)
{
    const BrokenCase& c = GetParam();
    std::string text = FormatConfigFile(Document([](ConverterConfig&) {}));
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    if (c.to)
        text.replace(at, std::string(c.from).size(), c.to);
    else
        text.erase(at);

    const ConfigFileResult read = ParseConfigFile(text);
    EXPECT_FALSE(read.ok());
    EXPECT_FALSE(read.document.has_value());
    EXPECT_NE(read.error.What().find(c.message), std::string::npos) << read.error.What();
    const std::size_t line = std::string(c.lineOf).empty() ? 0 : LineNumberOf(text, c.lineOf);
    EXPECT_TRUE(std::string(c.lineOf).empty() || line != 0) << c.lineOf;
    EXPECT_EQ(read.error.line, line) << read.error.Describe("file");
    // Asking for factory values for what is left out does not excuse a broken entry.
    if (std::string(c.name).find("Missing") == std::string::npos) {
        EXPECT_FALSE(ParseConfigFile(text, {.fillFactory = true}).ok());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFileBroken, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each shape of nesting, as TOML text of a given number of levels. Past what a configuration
// ever needs the file is refused on its line before the TOML library follows it (which it
// does by recursion, once per level, so 150 000 levels would take the stack down).
struct DeepCase {
    const char* name;
    std::string (*make)(int levels);
};

std::string Repeat(std::string_view part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

const DeepCase kDeepCases[] = {
    {"DottedName", [](int n) { return "a" + Repeat(".a", n - 1) + " = 1"; }},
    {"DottedNameCutShort", [](int n) { return "a" + Repeat(".a", n - 1); }},
    {"TableHeader", [](int n) { return "[a" + Repeat(".a", n - 1) + "]"; }},
    {"ListOfTablesHeader", [](int n) { return "[[a" + Repeat(".a", n - 2) + "]]"; }},
    {"InlineTables", [](int n) { return "x = " + Repeat("{ a = ", n - 1) + "1" + Repeat(" }", n - 1); }},
    {"DottedNameInInlineTable", [](int n) { return "x = { a" + Repeat(".a", n - 2) + " = 1 }"; }},
    {"Lists", [](int n) { return "x = " + Repeat("[", n - 1) + "1" + Repeat("]", n - 1); }},
    {"ListsOfInlineTables", [](int n) { return "x = " + Repeat("[{ a = ", (n - 1) / 2) + "1" + Repeat(" }]", (n - 1) / 2); }},
    {"HeaderThenDottedName", [](int n) { return "[a.a.a]\n" + std::string("a") + Repeat(".a", n - 4) + " = 1"; }},
};

class ConfigFileDeep : public ::testing::TestWithParam<DeepCase> {};

TEST_P(ConfigFileDeep, DeepestNestingIsRefusedOnItsLineWithoutCrashing)
{
    const DeepCase& c = GetParam();
    const std::string factory = FormatConfigFile(Document([](ConverterConfig&) {}));
    const std::size_t after = factory.find("version = 1\n") + 12;
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(factory.begin(), factory.begin() + static_cast<long>(after), '\n'));
    const auto withNesting = [&](int levels) { return factory.substr(0, after) + c.make(levels) + "\n" + factory.substr(after); };

    // Eight levels (twice what the file needs) are left to the reader, which objects to the name.
    const ConfigFileResult eight = ParseConfigFile(withNesting(8));
    EXPECT_FALSE(eight.ok());
    EXPECT_EQ(eight.error.What().find("nested too deeply"), std::string::npos) << eight.error.Describe("file");
    for (int levels : {9, 150000}) {
        const ConfigFileResult deep = ParseConfigFile(withNesting(levels));
        EXPECT_FALSE(deep.ok());
        EXPECT_NE(deep.error.What().find("nested too deeply"), std::string::npos) << deep.error.What().substr(0, 200);
        const std::size_t expectedLine = std::string(c.name).rfind("Header", 0) == 0 ? line + 1 : line;
        EXPECT_EQ(deep.error.line, expectedLine) << levels;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ConfigFileDeep, ::testing::ValuesIn(kDeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, ErrorsDescribeSourceAndLine)
{
    const ConfigFileResult missing = ReadConfigFile("/nonexistent/x.nubrel");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error.kind, ConfigFileErrorKind::Missing);
    EXPECT_EQ(missing.error.line, 0u);
#ifndef _WIN32
    EXPECT_EQ(missing.error.Describe("x.nubrel"), "x.nubrel: cannot open it: No such file or directory");
    EXPECT_EQ(missing.error.Describe("x.nubrel", Language::Japanese),
              "x.nubrel: ファイルがありません (No such file or directory)");
#endif
}

// Each shape of error in both languages: where it is (a line, a section, none), what the value
// was for (an entry, a key of a row, a section) and the text at fault.
TEST(ConfigFile, ErrorsAreWordedInJapaneseAndEnglish)
{
    using K = ConfigFileErrorKind;
    using S = ConfigSubject::Kind;
    const struct {
        ConfigFileError error;
        const char* english;
        const char* japanese;
    } cases[] = {
        {{.kind = K::UnknownKana, .line = 12, .subject = {S::Key, "A"}, .text = "ウ"},
         "my.nubrel:12: unknown kana \"ウ\" for key \"A\" (a code without a kana is written as a number, e.g. 0x00)",
         "my.nubrel: 12 行目: キー \"A\" の不明なかな \"ウ\" (かなのないコードは 0x00 のように数で書きます)"},
        {{.kind = K::MissingSection, .section = "romaji"},
         "my.nubrel: the file has no [romaji] section (nubrelctl load --fill-factory takes factory values for what a "
         "file leaves out)",
         "my.nubrel: [romaji] の節がありません (nubrelctl load --fill-factory では、ファイルにない項目を工場出荷時の値にします)"},
        {{.kind = K::OutOfRange, .line = 7, .subject = {S::Entry, "同時打鍵判定"}, .value = 4, .low = 5, .high = 250},
         "my.nubrel:7: value out of range: 同時打鍵判定 is 4, must be 5..250",
         "my.nubrel: 7 行目: 値が範囲外です: 「同時打鍵判定」 が 4 です。5..250 で書きます"},
        {{.kind = K::WrongType, .line = 3, .subject = {S::Section, "keys"}, .expected = ConfigValueType::Table,
          .found = ConfigValueType::Number},
         "my.nubrel:3: [keys] must be a table, not a number", "my.nubrel: 3 行目: [keys] は表で書きます (数ではなく)"},
        {{.kind = K::Duplicate, .line = 40, .section = "keys", .name = "ESC", .firstLine = 34},
         "my.nubrel:40: duplicate entry \"ESC\" in [keys] (first on line 34)",
         "my.nubrel: 40 行目: [keys] の重複した項目 \"ESC\" (最初は 34 行目)"},
        // The TOML library's own message stays as it gives it.
        {{.kind = K::Syntax, .line = 2, .text = "expected '=', saw 'か'"}, "my.nubrel:2: expected '=', saw 'か'",
         "my.nubrel: 2 行目: TOML として読めません: expected '=', saw 'か'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.Describe("my.nubrel"), c.english);
        EXPECT_EQ(c.error.Describe("my.nubrel", Language::English), c.english);
        EXPECT_EQ(c.error.Describe("my.nubrel", Language::Japanese), c.japanese);
    }
    // Every kind has words of its own in both languages.
    for (int kind = 0; kind <= static_cast<int>(K::SavedNotATime); ++kind) {
        const ConfigFileError error{.kind = static_cast<K>(kind), .name = "x", .text = "x", .file = {.kind = FileReadError::Kind::CannotRead}};
        EXPECT_FALSE(error.What(Language::English).empty()) << kind;
        EXPECT_NE(error.What(Language::Japanese), error.What(Language::English)) << kind;
    }
}

}  // namespace
