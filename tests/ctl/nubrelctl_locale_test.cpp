// SPDX-License-Identifier: GPL-2.0-or-later
// nubrelctl speaks Japanese under a Japanese locale and English otherwise: the same commands
// in both, with the Japanese locale named whether or not the system has it generated.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/NubrelctlTest.h"
#include "format/ConfigFile.h"
#include "support/EnvVar.h"

namespace {

using testsupport::RunResult;

#if NUBRELCTL_SPEAKS_JAPANESE

constexpr const char* kJapanese = "ja_JP.UTF-8";
constexpr const char* kEnglish = "C.UTF-8";

// The locale variables of one run; nothing leaves a variable unset.
struct Locale {
    std::optional<std::string> lcAll;
    std::optional<std::string> lcMessages;
    std::optional<std::string> lang;
    std::optional<std::string> language;
};

class NubrelctlLocaleTest : public testsupport::NubrelctlTest {
protected:
    RunResult Run(const Locale& locale, const std::vector<std::string>& args)
    {
        const testsupport::EnvVar lcAll("LC_ALL", locale.lcAll);
        const testsupport::EnvVar lcMessages("LC_MESSAGES", locale.lcMessages);
        const testsupport::EnvVar lang("LANG", locale.lang);
        const testsupport::EnvVar language("LANGUAGE", locale.language);
        return Nubrelctl(args);
    }
    // The factory configuration with its text edited: each `from` replaced by `to`.
    void WriteEditedFactory(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits)
    {
        ConfigDocument document;
        document.config = ConverterConfig::Factory();
        std::string text = FormatConfigFile(document);
        for (const auto& [from, to] : edits) {
            const std::string::size_type at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        WriteFile(name, text);
    }
    static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }
};

// One command's output in English and in Japanese: the whole of stdout and stderr, or, for
// a long output (prefix), how it begins.
struct MessageCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* englishOut;
    const char* englishErr;
    const char* japaneseOut;
    const char* japaneseErr;
    bool prefix = false;
};

const MessageCase kMessageCases[] = {
    {"Help", {"--help"}, 0,
     "usage: nubrelctl COMMAND [ARG...]\n\ncommands:\n"
     "  info                                   the converter's version text and function settings\n",
     "",
     "使い方: nubrelctl コマンド [引数...]\n\nコマンド:\n"
     "  info                                   変換器のバージョンと機能設定\n",
     "", true},
    {"UnknownCommand", {"frobnicate"}, 64, "",
     "nubrelctl: unknown command \"frobnicate\" (nubrelctl --help lists the commands)\n", "",
     "nubrelctl: 「frobnicate」というコマンドはありません (コマンドの一覧は nubrelctl --help)\n"},
    {"Usage", {"save"}, 64, "", "usage: nubrelctl save FILE\n", "", "使い方: nubrelctl save FILE\n"},
    // The switches' values: on/off, オン/オフ.
    {"DiffOfSwitches", {"diff", "factory.nubrel", "edited.nubrel"}, 1,
     "機能設定 \"ロックモード機能\": off -> on\n機能設定 \"[ = ]\": on -> off\n", "",
     "機能設定 \"ロックモード機能\": オフ -> オン\n機能設定 \"[ = ]\": オン -> オフ\n", ""},
    // The two names swap places in the Japanese sentence.
    {"ShortImage", {"write-image", "short.bin"}, 64, "",
     "nubrelctl: short.bin is not a configuration image: it has 3 bytes, not exactly 512\n", "",
     "nubrelctl: short.bin は設定イメージではありません: 3 バイトあり、ちょうど 512 バイトではありません\n"},
    // Labels padded to one column in both.
    {"Info", {"info"}, 0, "version:             NUBREL-EMU Ver1.00\n", "", "バージョン:          NUBREL-EMU Ver1.00\n",
     "", true},
    // The link's status, worded by nubrelctl.
    {"NoConverter", {"info"}, 1, "",
     "nubrelctl: opening the converter failed: no converter found (vendor 0aed, product 0011)\n", "",
     "nubrelctl: 変換器を開けませんでした: 変換器が見つかりません (ベンダー 0aed、製品 0011)\n"},
};

class NubrelctlMessageTest : public NubrelctlLocaleTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(NubrelctlMessageTest, EnglishUnderCAndJapaneseUnderJapanese)
{
    const MessageCase& c = GetParam();
    WriteEditedFactory("factory.nubrel", {});
    WriteEditedFactory("edited.nubrel",
                       {{"\"ロックモード機能\" = false", "\"ロックモード機能\" = true"}, {"\"[ = ]\" = true", "\"[ = ]\" = false"}});
    WriteFile("short.bin", "abc");
    if (std::string(c.name) == "NoConverter")
        m_host.Unplug();
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        const RunResult run = Run({japanese ? kJapanese : kEnglish, {}, {}, {}}, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string out = japanese ? c.japaneseOut : c.englishOut;
        const std::string err = japanese ? c.japaneseErr : c.englishErr;
        EXPECT_EQ(c.prefix ? run.out.substr(0, out.size()) : run.out, out);
        EXPECT_EQ(run.err, err);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NubrelctlMessageTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Which variable decides: the first set of LC_ALL, LC_MESSAGES and LANG; LANGUAGE alone
// makes no Japanese.
struct LocaleCase {
    const char* name;
    Locale locale;
    bool japanese;
};

const LocaleCase kLocaleCases[] = {
    {"LcAll", {kJapanese, {}, {}, {}}, true},
    {"Lang", {{}, {}, kJapanese, {}}, true},
    {"LcMessagesBeforeLang", {{}, kJapanese, kEnglish, {}}, true},
    {"LcAllBeforeLang", {kEnglish, {}, kJapanese, {}}, false},
    {"LanguageAlone", {kEnglish, {}, {}, "ja"}, false},
    {"Posix", {"POSIX", {}, {}, {}}, false},
    {"Eucjp", {"ja_JP.eucJP", {}, {}, {}}, true},  // nubrelctl writes UTF-8 whatever the locale's set
};

class NubrelctlLocaleChoiceTest : public NubrelctlLocaleTest, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(NubrelctlLocaleChoiceTest, TheFirstLocaleVariableSetDecides)
{
    const RunResult run = Run(GetParam().locale, {"--help"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstLine(run.out), GetParam().japanese ? "使い方: nubrelctl コマンド [引数...]\n"
                                                      : "usage: nubrelctl COMMAND [ARG...]\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, NubrelctlLocaleChoiceTest, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// NUBREL_LOCALEDIR names the catalogue's folder instead of the one beside the program: one
// without the catalogue leaves the messages in English.
TEST_F(NubrelctlLocaleTest, TheCatalogueFolderCanBeNamed)
{
    const testsupport::EnvVar folder("NUBREL_LOCALEDIR", m_temp.Path() + "/no-catalogue");
    const RunResult run = Run({kJapanese, {}, {}, {}}, {"--help"});
    EXPECT_EQ(FirstLine(run.out), "usage: nubrelctl COMMAND [ARG...]\n");
}

// A message catalogue file (GNU .mo, little-endian, no hash table) holding the pairs, which
// must be sorted by their English text.
std::string MoFile(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string bytes;
    auto put = [&bytes](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto count = static_cast<std::uint32_t>(pairs.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t text = translations + 8 * count;
    put(0x950412de);
    put(0);
    put(count);
    put(originals);
    put(translations);
    put(0);
    put(0);
    std::string texts;
    for (const bool translated : {false, true}) {
        for (const auto& [english, japanese] : pairs) {
            const std::string& one = translated ? japanese : english;
            put(static_cast<std::uint32_t>(one.size()));
            put(text);
            texts += one + '\0';
            text += static_cast<std::uint32_t>(one.size()) + 1;
        }
    }
    return bytes + texts;
}

// A catalogue from elsewhere (NUBREL_LOCALEDIR) cannot hand nubrelctl a printf format with
// other conversions than the English one: such a translation is passed over for the English.
TEST_F(NubrelctlLocaleTest, ATranslatedFormatWithOtherConversionsIsNotUsed)
{
    std::filesystem::create_directories(m_temp.Path() + "/locale/ja/LC_MESSAGES");
    WriteFile("locale/ja/LC_MESSAGES/nubrelctl.mo",
              MoFile({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                      {"unknown command \"%s\" (nubrelctl --help lists the commands)", "%s %s %s %n"},
                      {"usage: nubrelctl %s%s%s\n", "用法: nubrelctl %s%s%s\n"}}));
    const testsupport::EnvVar folder("NUBREL_LOCALEDIR", m_temp.Path() + "/locale");
    const RunResult usage = Run({kJapanese, {}, {}, {}}, {"save"});
    EXPECT_EQ(usage.err, "用法: nubrelctl save FILE\n");  // the catalogue is read
    const RunResult unknown = Run({kJapanese, {}, {}, {}}, {"frobnicate"});
    EXPECT_EQ(unknown.status, 64);
    EXPECT_EQ(unknown.err, "nubrelctl: unknown command \"frobnicate\" (nubrelctl --help lists the commands)\n");
}

#endif

}  // namespace
