// SPDX-License-Identifier: GPL-2.0-or-later
// The shipped layout presets: each is what the preset writer gives, loads, and reads back
// and writes out the same; the swapped preset has the factory thumb maps exchanged; the
// NICOLA preset is what a NICOLA layout file, as the emulators keep it, imports to.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "format/TextCodec.h"
#include "format/ConfigFile.h"
#include "format/Presets.h"
#include "format/YabFile.h"

namespace {

std::string SourceFile(const std::string& path)
{
    std::ifstream in(std::string(NUBREL_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Shipped(std::string_view name) { return SourceFile("res/layouts/" + std::string(name)); }

std::u16string DecodeCp932(std::string_view bytes)
{
    return DecodeCodePageText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 932);
}

TEST(Presets, ShippedFilesLoadAndRoundTrip)
{
    const std::vector<Preset> presets = Presets();
    ASSERT_EQ(presets.size(), 3u);
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.fileName);
        const std::string text = Shipped(preset.fileName);
        // Written by nubrel-presets (tools/presets.cpp): run it on res/layouts after a change.
        EXPECT_EQ(text, FormatConfigFile(preset.document));
        const ConfigFileResult read = ParseConfigFile(text);
        ASSERT_TRUE(read.ok()) << read.error.Describe(preset.fileName);
        EXPECT_EQ(*read.document, preset.document);
        EXPECT_EQ(FormatConfigFile(*read.document), text);
        // And through a layout file.
        const YabImport in = ReadYab(FormatYab(read.document->config.image, preset.fileName).bytes, DecodeCp932);
        ASSERT_TRUE(in.readable && in.problems.empty());
        ConfigImage image = ConverterConfig::Factory().image;
        ApplyYab(in, image);
        EXPECT_EQ(image, read.document->config.image);
    }
    const ConverterConfig factory = ConverterConfig::Factory();
    EXPECT_EQ(presets[0].document.config, factory);
    const ConverterConfig& swapped = presets[1].document.config;
    for (std::size_t slot = 0; slot < kThumbMapSize; ++slot) {
        EXPECT_EQ(swapped.image[kThumbMapOffset[0] + slot], factory.image[kThumbMapOffset[0] + slot]);
        EXPECT_EQ(swapped.image[kThumbMapOffset[1] + slot], factory.image[kThumbMapOffset[2] + slot]);
        EXPECT_EQ(swapped.image[kThumbMapOffset[2] + slot], factory.image[kThumbMapOffset[1] + slot]);
    }
    EXPECT_EQ(WithThumbMapsSwapped(swapped), factory);
    EXPECT_EQ(presets[2].document.config, NicolaStandard());
}

// A NICOLA layout file as the emulators keep it (a name line, comments, the romaji and
// alphanumeric sections, full-width digits and symbols, "－" on "-", "無", a full-width
// space, the voiced marks right of "@"): imported onto the factory configuration it gives
// the NICOLA preset, with only the two marks the converter cannot hold reported.
TEST(Presets, NicolaFileImportsAsTheNicolaPreset)
{
    const YabImport in = ReadYab(SourceFile("tests/format/data/nicola.yab"), DecodeCp932);
    ASSERT_TRUE(in.readable) << in.problems[0].Describe("nicola.yab");
    ASSERT_EQ(in.problems.size(), 2u);
    EXPECT_NE(in.problems[0].Describe("nicola.yab").find("[シフト無し] row 2 column 12: the converter has no kana \"゛\""),
              std::string::npos)
        << in.problems[0].Describe("nicola.yab");
    EXPECT_NE(in.problems[1].Describe("nicola.yab").find("[右親指シフト] row 2 column 12: the converter has no kana \"゜\""),
              std::string::npos)
        << in.problems[1].Describe("nicola.yab");
    ASSERT_EQ(in.notes.size(), 1u);
    EXPECT_NE(in.notes[0].What().find("\"－\" as \"‐\" (1 cell)"), std::string::npos) << in.notes[0].What();
    ConverterConfig config = ConverterConfig::Factory();
    ApplyYab(in, config.image);
    EXPECT_EQ(config, NicolaStandard());
    // The preset differs from the factory maps where the standard does.
    EXPECT_NE(NicolaStandard(), ConverterConfig::Factory());
}

}  // namespace
