// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated converter's typing: the words of a type command, the reports of a stroke, and
// its model of the chain against the program's own (model/TypingChain), on random
// configurations: each was written apart from the other, so each checks the other.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "emu/EmulatedKeyboard.h"
#include "link/KeyboardReport.h"
#include "model/ConverterConfig.h"
#include "model/KeyTable.h"
#include "model/TypingChain.h"

namespace {

using emukeyboard::Stroke;
using emukeyboard::Thumb;

TEST(EmulatedKeyboard, ReadsTheWordsOfATypeCommand)
{
    struct Case {
        const char* words;
        std::vector<Stroke> strokes;
    };
    const Case cases[] = {
        {"L+W Q R+K", {{Thumb::Left, 18}, {Thumb::None, 17}, {Thumb::Right, 37}}},
        {"  後退\tタブ ", {{Thumb::None, 15}, {Thumb::None, 16}}},
        {"L+\"T ENTER\" \"半角 / 全角\"", {{Thumb::Left, 69}, {Thumb::None, 113}}},
        {"HOME 0x82 0x1e", {{Thumb::None, 0x4E}, {Thumb::None, 0x82}, {Thumb::None, 0x1E}}},
        {"親指左 R+親指右 _", {{Thumb::None, 103}, {Thumb::Right, 104}, {Thumb::None, 52}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto strokes = emukeyboard::ParseStrokes(c.words, error);
        ASSERT_TRUE(strokes) << c.words << ": " << error;
        EXPECT_EQ(*strokes, c.strokes) << c.words;
    }
    for (const char* bad : {"W Bogus", "w", "L+", "\"T ENTER", "0x41", "0x1G", "0x100", "無し", "L+L+W"}) {
        std::string error;
        EXPECT_FALSE(emukeyboard::ParseStrokes(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(EmulatedKeyboard, APressAndARelease)
{
    ConverterConfig config = ConverterConfig::Factory();
    using Reports = std::vector<emukeyboard::Report>;
    const emukeyboard::Report zero{};
    EXPECT_EQ(emukeyboard::ReportsFor(config.record, config.image, {Thumb::Right, 18}),
              (Reports{{0, 0, 0x1A, 0, 0, 0, 0, 0}, zero}));
    EXPECT_EQ(emukeyboard::ReportsFor(config.record, config.image, {Thumb::None, 82}),  // CTRL
              (Reports{{0x01, 0, 0, 0, 0, 0, 0, 0}, zero}));
    FunctionSettings::At(config.record, FunctionSettings::kOption3) |= FunctionSettings::kRomajiOutputMask;
    EXPECT_EQ(emukeyboard::ReportsFor(config.record, config.image, {Thumb::Left, 2}),  // ？: Shift and "/"
              (Reports{{0x02, 0, 0x38, 0, 0, 0, 0, 0}, zero}));
    EXPECT_EQ(emukeyboard::ReportsFor(config.record, config.image, {Thumb::Right, 17}), Reports{});  // 無し
}

// What one stroke makes, as states of the keyboard: the emulator's reports read by the
// link's report parser, and the program's chain's keys as the states they press.
std::vector<KeyboardState> EmulatorStates(const KeyboardLayout& layout, const ConverterConfig& config, Stroke stroke)
{
    std::vector<KeyboardState> states;
    for (const emukeyboard::Report& report : emukeyboard::ReportsFor(config.record, config.image, stroke)) {
        const KeyboardReportResult result = ParseKeyboardReport(layout, report.data(), report.size());
        EXPECT_EQ(result.error, KeyboardReportError::None);
        states.push_back(result.state);
    }
    return states;
}

std::vector<KeyboardState> ChainStates(const ConverterConfig& config, Stroke stroke)
{
    std::vector<KeyboardState> states;
    for (const SentKey& key : TypeKey(config, stroke.deviceKey, static_cast<ThumbState>(stroke.thumb)).sent) {
        KeyboardState pressed;
        if (IsModifierUsage(key.usage))
            pressed.modifiers = static_cast<std::uint8_t>(1u << (key.usage - kFirstModifierUsage));
        else
            pressed.keys = {key.usage};
        if (key.shifted)
            pressed.modifiers |= 0x02;
        states.push_back(pressed);
        states.push_back({});
    }
    return states;
}

TEST(EmulatedKeyboard, TypesWhatTheProgramsChainSaysOnRandomConfigurations)
{
    const KeyboardDescriptor keyboard =
        ParseKeyboardDescriptor(emukeyboard::ReportDescriptor().data(), emukeyboard::ReportDescriptor().size());
    ASSERT_EQ(keyboard.error, KeyboardDescriptorError::None);
    std::vector<std::uint8_t> keys;
    for (const KeyEntry& row : g_keyTable) {
        if (row.deviceCode != 0)
            keys.push_back(row.deviceCode);
    }

    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    // Usage codes 0x01..0x03 are a keyboard's states (rollover, errors), never keys sent.
    const auto key = [&] {
        const int b = byte(random);
        return static_cast<std::uint8_t>(b >= 1 && b <= 3 ? b + 0x10 : b);
    };
    for (int round = 0; round < 300; ++round) {
        ConverterConfig config = ConverterConfig::Factory();
        // Half the rounds from the factory tables with changes here and there, half wholly
        // random: codes no table row carries, empty and full romaji slots, kana codes 0..255.
        const bool wild = round % 2 == 1;
        for (std::size_t i = 0; i < kImageSize; ++i) {
            if (wild || byte(random) < 16)
                config.image[i] = i < kRomajiSize || i >= kKeyRemapOffset ? key() : static_cast<std::uint8_t>(byte(random));
        }
        for (std::uint8_t& b : config.record)
            b = wild ? key() : b;
        if (round % 4 < 2)
            FunctionSettings::At(config.record, FunctionSettings::kOption3) ^= FunctionSettings::kRomajiOutputMask;

        for (int i = 0; i < 40; ++i) {
            const Stroke stroke{static_cast<Thumb>(byte(random) % 3), keys[static_cast<std::size_t>(byte(random)) % keys.size()]};
            ASSERT_EQ(EmulatorStates(keyboard.layout, config, stroke), ChainStates(config, stroke))
                << "round " << round << ", device key " << int(stroke.deviceKey) << ", thumb "
                << int(stroke.thumb);
        }
    }
}

}  // namespace
