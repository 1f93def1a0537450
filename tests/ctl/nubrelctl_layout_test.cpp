// SPDX-License-Identifier: GPL-2.0-or-later
// nubrelctl's layout commands as a user runs them: yab layout files out of and into a
// configuration file (in every build), and the chart from the converter (where Qt is built;
// elsewhere the command says it is not there).
#include <gtest/gtest.h>

#include "format/ConfigFile.h"
#include "format/Presets.h"
#include "support/NubrelctlTest.h"

namespace {

using testsupport::RunResult;

class NubrelctlLayoutTest : public testsupport::NubrelctlTest {
protected:
    void WriteConfig(const std::string& name, const ConverterConfig& config)
    {
        ConfigDocument document;
        document.config = config;
        WriteFile(name, FormatConfigFile(document));
    }
    ConverterConfig ConfigIn(const std::string& name)
    {
        const ConfigFileResult read = ParseConfigFile(ReadFile(name));
        EXPECT_TRUE(read.ok()) << read.error.Describe(name);
        return read.ok() ? read.document->config : ConverterConfig{};
    }
};

TEST_F(NubrelctlLayoutTest, ExportThenImportCarriesTheThumbMaps)
{
    const ConverterConfig swapped = WithThumbMapsSwapped(ConverterConfig::Factory());
    WriteConfig("swapped.nubrel", swapped);
    WriteConfig("factory.nubrel", ConverterConfig::Factory());
    const RunResult out = Nubrelctl({"export-yab", "swapped.nubrel", "swapped.yab"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(ReadFile("swapped.yab").substr(0, 2), "\xFF\xFE");

    const RunResult in = Nubrelctl({"import-yab", "swapped.yab", "factory.nubrel"});
    EXPECT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(in.err, "");
    EXPECT_EQ(ConfigIn("factory.nubrel"), swapped);
}

TEST_F(NubrelctlLayoutTest, ProblemCellsAreReportedWithStatus65AndAnUnreadableFileChangesNothing)
{
    WriteConfig("mine.nubrel", ConverterConfig::Factory());
    ASSERT_EQ(Nubrelctl({"export-yab", "mine.nubrel", "mine.yab"}).status, 0);
    std::string yab = ReadFile("mine.yab");
    // "う" (U+3046) on "A" with no thumb key becomes romaji; "を" (U+3092) on "A" with the left
    // thumb key becomes "ヴ" (U+30F4).
    yab.replace(yab.find(std::string("\x46\x30", 2)), 2, std::string("u\0", 2));
    yab.replace(yab.find(std::string("\x92\x30", 2)), 2, std::string("\xF4\x30", 2));
    WriteFile("theirs.yab", yab);
    const RunResult partly = Nubrelctl({"import-yab", "theirs.yab", "mine.nubrel"});
    EXPECT_EQ(partly.status, 65);
    EXPECT_NE(partly.err.find("theirs.yab:42: [シフト無し] row 3 column 1: \"u\" is romaji"), std::string::npos)
        << partly.err;
    ConverterConfig expected = ConverterConfig::Factory();
    expected.image[kThumbMapOffset[1] + 0x04] = 87;
    EXPECT_EQ(ConfigIn("mine.nubrel"), expected);

    const std::string before = ReadFile("mine.nubrel");
    WriteFile("broken.yab", yab.substr(0, yab.size() - 1));
    const RunResult broken = Nubrelctl({"import-yab", "broken.yab", "mine.nubrel"});
    EXPECT_EQ(broken.status, 64);
    EXPECT_NE(broken.err.find("nothing imported"), std::string::npos) << broken.err;
    EXPECT_EQ(ReadFile("mine.nubrel"), before);
}

TEST_F(NubrelctlLayoutTest, ChartFromTheConverter)
{
    const RunResult run = Nubrelctl({"chart", "layout.svg"});
    if (NUBRELCTL_DRAWS_CHARTS) {
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string svg = ReadFile("layout.svg");
        EXPECT_NE(svg.find("<svg"), std::string::npos);
        EXPECT_NE(svg.find(">ヴ</text>"), std::string::npos);
    } else {
        EXPECT_EQ(run.status, 69);
        ExpectOneErrorLine(run);
    }
    EXPECT_EQ(Nubrelctl({"chart", "layout.txt"}).status, 64);
}

}  // namespace
