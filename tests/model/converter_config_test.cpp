// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration value, the names its items and values go by, and the field-level
// difference between two configurations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/ConfigNames.h"
#include "model/ConverterConfig.h"
#include "model/KeyTable.h"

namespace {

namespace cn = config_names;

// Ties the factory configuration to its two sources: the literal start record and the image that
// the key table builds.
TEST(ConverterConfig, FactoryIsTheStartRecordAndTheDefaultImage)
{
    const ConverterConfig factory = ConverterConfig::Factory();
    // The bytes run from number 2 to number 9, the numbering At uses: At(record, 3) is the second
    // element, 50.
    const FunctionSettings::Record start{0, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2};
    EXPECT_EQ(factory.record, start);
    ConfigImage image;
    // Filling with 0xFF first means that a byte the builder leaves alone shows up as a mismatch
    // instead of agreeing by chance with a zero.
    image.bytes.fill(0xFF);
    CKeyTable().BuildDefaultImage(&image);
    EXPECT_EQ(factory.image, image);
}

// Every name stands for one item and reads back to it; every value text reads back to
// its code. A name clash here would make a file or a change list ambiguous.
TEST(ConfigNames, NamesAreUniqueAndReadBack)
{
    // Collects the names seen so far; insert reports false on a duplicate, which is how a clash is
    // found.
    std::set<std::string> deviceKeys;
    // The codes 0 to 131 match the 132 bytes of the key remap table, codes without a key included.
    for (int code = 0; code < 132; ++code) {
        const std::string name = cn::DeviceKeyName(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(deviceKeys.insert(name).second) << name;
        EXPECT_EQ(cn::DeviceKeyFromName(name), code) << name;
    }
    EXPECT_EQ(cn::DeviceKeyName(0x11), "Q");
    // A code without a name is written as hex, which still reads back.
    EXPECT_EQ(cn::DeviceKeyName(0x41), "0x41");
    // Two keys are called HOME, so both carry their code in the name. The bare word cannot tell
    // them apart and must be rejected rather than resolved to either.
    EXPECT_EQ(cn::DeviceKeyName(0x4E), "HOME (0x4E)");
    EXPECT_EQ(cn::DeviceKeyName(0x82), "HOME (0x82)");
    EXPECT_EQ(cn::DeviceKeyFromName("HOME"), std::nullopt);

    std::set<std::string> slots;
    for (int slot = 0; slot < 58; ++slot)
        EXPECT_TRUE(slots.insert(cn::SlotName(static_cast<std::uint8_t>(slot))).second) << slot;
    EXPECT_EQ(cn::SlotName(0x39), "_");
    EXPECT_EQ(cn::SlotName(0x35), "半角 / 全角");
    EXPECT_EQ(cn::SlotName(0x31), "0x31");

    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // Codes without a name are skipped here; UsageText below covers them with its hex form.
        if (const std::optional<std::string> name = cn::UsageName(c)) {
            EXPECT_EQ(cn::UsageFromName(*name), c) << *name;
        }
        for (int slot = 0; slot < 58; ++slot) {
            // The glyph depends on the slot as well as the code, so each pair is tried, yet the
            // glyph alone must lead back to the code.
            if (const std::optional<std::string> glyph = cn::KanaName(c, static_cast<std::uint8_t>(slot))) {
                EXPECT_EQ(cn::KanaFromName(*glyph), c) << *glyph;
            }
        }
    }
    EXPECT_EQ(cn::UsageText(0x00), "無し");
    EXPECT_EQ(cn::UsageText(0xE0), "Ctrl");
    EXPECT_EQ(cn::UsageText(0xE4), "0xE4");  // "Ctrl" would read back as 0xE0
    EXPECT_EQ(cn::UsageText(0xF0), "0xF0");
    EXPECT_EQ(cn::UsageText(0x89), "\\");
    // Code 2 is the digit of its key: １ in slot 0x1E and ０ in slot 0x27. Slot 0x39 has no digit,
    // so the text falls back to 0x02.
    EXPECT_EQ(cn::KanaText(2, 0x1E), "１");
    EXPECT_EQ(cn::KanaText(2, 0x27), "０");
    EXPECT_EQ(cn::KanaText(2, 0x39), "0x02");
    EXPECT_EQ(cn::KanaText(0, 0x04), "0x00");
    EXPECT_EQ(cn::KanaText(101, 0x33), "ヶ");
    // Kana 9 has a romaji slot but no glyph, so it goes by its hex code. Hex is accepted back for
    // codes that own a slot, not for arbitrary numbers.
    EXPECT_EQ(cn::RomajiKanaName(9), "0x09");
    EXPECT_EQ(cn::RomajiKanaFromName("0x09"), 9);
    EXPECT_EQ(cn::RomajiKanaFromName("0x0A"), std::nullopt);  // kana 10 has no romaji slot
    EXPECT_EQ(cn::RomajiKanaFromName("１"), std::nullopt);    // nor has 2
}

// Pins the bits that no check box displays, so that the diff can still report them.
TEST(ConfigNames, OtherBitsAndCompanionsCoverWhatNoBoxShows)
{
    const auto& other = cn::OtherBitsItems();
    // The mask picks what is reported: changing option byte 1 from 0x4F to 0x0F reads as 0x40 ->
    // 0x00, the low four bits being left out.
    EXPECT_EQ(other[0].mask, 0xF0);
    EXPECT_EQ(other[1].mask, 0xC4);
    EXPECT_EQ(other[2].mask, 0x86);
    ASSERT_EQ(cn::Companions().size(), 2u);
    EXPECT_EQ(cn::Companions()[0].byte, FunctionSettings::kOption3);
    EXPECT_EQ(cn::Companions()[0].mask, 0x08);
    EXPECT_EQ(cn::Companions()[1].byte, FunctionSettings::kOption2);
    EXPECT_EQ(cn::Companions()[1].mask, 0x08);
}

// Applies one edit to a fresh factory configuration, so cases cannot influence each other.
ConverterConfig Changed(void (*change)(ConverterConfig&))
{
    ConverterConfig config = ConverterConfig::Factory();
    change(config);
    return config;
}

// Keeps the order Diff returned, which makes that order part of what the cases check.
std::vector<std::string> Lines(const std::vector<ConfigChange>& changes)
{
    std::vector<std::string> lines;
    for (const ConfigChange& change : changes)
        lines.push_back(FormatChange(change));
    return lines;
}

using FunctionSettings::At;

struct DiffCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(ConverterConfig&);
    // The exact English lines in output order; an empty list means the configurations count as
    // equal.
    std::vector<std::string> lines;
};

// Lines follow the order of items, not of the edits: the thumb map case edits left, none, right
// but expects none, left, right. Within the record the kept byte comes last, although it is byte
// 2. A companion bit that equals its box reads as "follows" and earns no line of its own, so 0x80
// -> 0xC8 is one change while 0x80 -> 0x88 reports just the companion. Thumb code 1 prints as 無し
// and 0 as 0x00.
const DiffCase kDiffCases[] = {
    {"Equal", [](ConverterConfig&) {}, {}},
    {"JudgementTime", [](ConverterConfig& c) { At(c.record, 3) = 120; }, {"機能設定 \"同時打鍵判定\": 50 -> 120"}},
    {"KeyboardTypeWithoutCaption", [](ConverterConfig& c) { At(c.record, 9) = 3; },
     {"機能設定 \"キーボード\": フルキーボード -> 0x03"}},
    // Checking 1005 sets the companion with it: one change, as the page shows it.
    {"BoxWithItsCompanion", [](ConverterConfig& c) { At(c.record, 6) = 0xC8; },
     {"機能設定 \"親指シフト入力ローマ字出力機能\": off -> on"}},
    {"CompanionAlone", [](ConverterConfig& c) { At(c.record, 6) = 0x88; },
     {"機能設定 \"companion bit of 親指シフト入力ローマ字出力機能\": follows -> on"}},
    {"BoxWithoutItsCompanion", [](ConverterConfig& c) { At(c.record, 5) = 0x00, At(c.record, 6) = 0x81; },
     {"機能設定 \"[F13]を”全角英数”にする\": off -> on",
      "機能設定 \"companion bit of [F13]を”全角英数”にする\": follows -> off"}},
    {"OtherBitsAndKeptByte", [](ConverterConfig& c) { At(c.record, 4) = 0x0F, At(c.record, 2) = 0x5A; },
     {"機能設定 \"option byte 1, other bits\": 0x40 -> 0x00", "機能設定 \"kept byte\": 0x00 -> 0x5A"}},
    {"ThumbOutputs", [](ConverterConfig& c) { At(c.record, 7) = 0xE4, At(c.record, 8) = 0x2C; },
     {"機能設定 \"親指右\": 変換 -> 0xE4", "機能設定 \"親指左\": 無変換 -> Space"}},
    {"KeyRemap", [](ConverterConfig& c) { c.image[380 + 0x72] = 0x9B, c.image[380 + 0x82] = 0xF0; },
     {"キー設定 \"取消\": ESC -> (Cancel)", "キー設定 \"HOME (0x82)\": Home -> 0xF0"}},
    {"ThumbMaps", [](ConverterConfig& c) { c.image[264 + 0x33] = 101, c.image[206 + 0x39] = 2, c.image[322 + 0x2F] = 0; },
     {"親指シフト無し \"_\": 無し -> 0x02", "親指シフト左 \";\": 無し -> ヶ", "親指シフト右 \"@\": 無し -> 0x00"}},
    {"Romaji", [](ConverterConfig& c) { c.image[6] = 0x06, c.image[5] = 0x04, c.image[152] = 0; },
     {"ローマ字 \"0x09\": (none) -> A", "ローマ字 \"か\": K A -> C A", "ローマ字 \"っ\": L T U -> 無し T U"}},
};

class ConverterConfigDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(ConverterConfigDiff, NamesEachChangedItemOnce)
{
    const ConverterConfig before = ConverterConfig::Factory();
    const ConverterConfig after = Changed(GetParam().change);
    // The argument order sets the direction of the arrow: factory value first, changed value
    // second.
    EXPECT_EQ(Lines(Diff(before, after)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConverterConfigDiff, ::testing::ValuesIn(kDiffCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same edits as in the English cases, rendered with the Japanese flag. They also show the
// order within the record: boxes, other bits, companions, then the kept byte.
TEST(ConverterConfigDiff, JapaneseWordsValuesAndTheBytesNoBoxShows)
{
    ConverterConfig config = ConverterConfig::Factory();
    // Turns the F13 box on in byte 6 and leaves its companion in byte 5 off, which breaks the
    // "follows" state and produces a line for each.
    At(config.record, 5) = 0x00, At(config.record, 6) = 0x81;
    At(config.record, 4) = 0x0F, At(config.record, 2) = 0x5A;
    std::vector<std::string> lines;
    for (const ConfigChange& change : Diff(ConverterConfig::Factory(), config))
        lines.push_back(FormatChange(change, true));
    EXPECT_EQ(lines, (std::vector<std::string>{"機能設定 \"[F13]を”全角英数”にする\": オフ -> オン",
                                               "機能設定 \"オプションバイト 1 のその他のビット\": 0x40 -> 0x00",
                                               "機能設定 \"[F13]を”全角英数”にする の連動ビット\": 連動 -> オフ",
                                               "機能設定 \"変換器が保持するバイト\": 0x00 -> 0x5A"}));
    EXPECT_EQ(JapaneseValue("Space"), "Space");  // key names are the same in both
}

// Checks the structured fields instead of the text. Thumb map changes come before romaji ones,
// although the romaji table lies lower in the image.
TEST(ConverterConfigDiffRaw, GivesTheBytesBehindEachChange)
{
    const ConverterConfig after = Changed([](ConverterConfig& c) {
        At(c.record, 5) = 0x01;
        c.image[322 + 0x14] = 103;
        // Hits the middle byte of a three-byte romaji slot. The change must still describe the
        // whole slot, offset 152 and length 3.
        c.image[153] = 0;
    });
    const std::vector<ConfigChange> changes = Diff(ConverterConfig::Factory(), after);
    // Stops the test on a wrong count, since the lines below index the vector.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].area, ConfigChange::Area::Record);
    // Record offsets use the numbering of At, so byte 5 is 5 and not the array index 3.
    EXPECT_EQ(changes[0].offset, 5u);
    EXPECT_EQ(changes[1].section, ConfigSection::KanaRight);
    EXPECT_EQ(changes[1].offset, 322u + 0x14);
    EXPECT_EQ(changes[1].item, "Q");
    EXPECT_EQ(changes[1].after, "ゐ");
    EXPECT_EQ(changes[2].section, ConfigSection::Romaji);
    EXPECT_EQ(changes[2].offset, 152u);
    EXPECT_EQ(changes[2].length, 3u);
}

// Any single byte that differs, anywhere in record or image, is a change: a diff never
// calls two configurations equal that are not.
TEST(ConverterConfigDiffRaw, EveryByteIsSomeItem)
{
    const ConverterConfig base = ConverterConfig::Factory();
    for (std::size_t byte = 0; byte < 8; ++byte) {
        // Visits all eight bits: shifting 0x80 and casting back to eight bits gives 0, which ends
        // the loop.
        for (std::uint8_t bit = 1; bit != 0; bit = static_cast<std::uint8_t>(bit << 1)) {
            ConverterConfig other = base;
            other.record[byte] ^= bit;
            const std::vector<ConfigChange> changes = Diff(base, other);
            // One flipped bit may give two changes, as when a box moves without its companion, so
            // the check asks for at least one. Adding 2 turns the array index into the byte
            // number.
            EXPECT_FALSE(changes.empty()) << "record byte " << byte + 2 << " bit " << int(bit);
        }
    }
    for (std::size_t offset = 0; offset < kImageSize; ++offset) {
        ConverterConfig other = base;
        // Flipping the lowest bit guarantees a different value whatever the default byte is.
        other.image[offset] ^= 0x01;
        const std::vector<ConfigChange> changes = Diff(base, other);
        // Image items do not overlap, so one byte belongs to exactly one change.
        ASSERT_EQ(changes.size(), 1u) << "image byte " << offset;
        EXPECT_EQ(changes[0].area, ConfigChange::Area::Image);
        // Together with the next check this proves the reported range covers the byte: for offset
        // 153 the range is 152 up to but not including 155.
        EXPECT_LE(changes[0].offset, offset);
        EXPECT_LT(offset, changes[0].offset + changes[0].length);
    }
}

}  // namespace
