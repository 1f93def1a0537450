// The shipped layout presets: each is what the preset writer gives, loads, and reads back
// and writes out the same; the swapped preset has the factory thumb maps exchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "link/TextCodec.h"
#include "model/ConfigFile.h"
#include "model/Presets.h"
#include "model/YabFile.h"

namespace {

std::string Shipped(std::string_view name)
{
    std::ifstream in(std::string(NUBREL_SOURCE_DIR) + "/res/layouts/" + std::string(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Presets, ShippedFilesLoadAndRoundTrip)
{
    const std::vector<Preset> presets = Presets();
    ASSERT_EQ(presets.size(), 2u);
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
        const YabImport in = ReadYab(FormatYab(read.document->config.image, preset.fileName).bytes, [](std::string_view bytes) {
            return DecodeCodePageText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 932);
        });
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
}

}  // namespace
