// SPDX-License-Identifier: GPL-2.0-or-later
// The default configuration image against the byte values it must hold, written out here
// independently of the rows the model builds it from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "model/ConfigImage.h"
#include "model/KeyTable.h"

namespace {

// Bytes 0..205: the romaji table.
constexpr std::array<std::uint8_t, 206> kRomaji{
    0x04, 0x0C, 0x18, 0x08, 0x12, 0x00, 0x0E, 0x04, 0x0E, 0x0C, 0x0E, 0x18, 0x0E, 0x08, 0x0E, 0x12,
    0x16, 0x04, 0x16, 0x0C, 0x16, 0x18, 0x16, 0x08, 0x16, 0x12, 0x17, 0x04, 0x17, 0x0C, 0x17, 0x18,
    0x17, 0x08, 0x17, 0x12, 0x11, 0x04, 0x11, 0x0C, 0x11, 0x18, 0x11, 0x08, 0x11, 0x12, 0x0B, 0x04,
    0x0B, 0x0C, 0x0B, 0x18, 0x0B, 0x08, 0x0B, 0x12, 0x10, 0x04, 0x10, 0x0C, 0x10, 0x18, 0x10, 0x08,
    0x10, 0x12, 0x1C, 0x04, 0x1C, 0x18, 0x1C, 0x12, 0x15, 0x04, 0x15, 0x0C, 0x15, 0x18, 0x15, 0x08,
    0x15, 0x12, 0x1A, 0x04, 0x1A, 0x12, 0x11, 0x11, 0x0A, 0x04, 0x0A, 0x0C, 0x0A, 0x18, 0x0A, 0x08,
    0x0A, 0x12, 0x1D, 0x04, 0x1D, 0x0C, 0x1D, 0x18, 0x1D, 0x08, 0x1D, 0x12, 0x07, 0x04, 0x07, 0x0C,
    0x07, 0x18, 0x07, 0x08, 0x07, 0x12, 0x05, 0x04, 0x05, 0x0C, 0x05, 0x18, 0x05, 0x08, 0x05, 0x12,
    0x13, 0x04, 0x13, 0x0C, 0x13, 0x18, 0x13, 0x08, 0x13, 0x12, 0x0F, 0x04, 0x0F, 0x0C, 0x0F, 0x18,
    0x0F, 0x08, 0x0F, 0x12, 0x19, 0x18, 0x00, 0x00, 0x0F, 0x17, 0x18, 0x0F, 0x1C, 0x04, 0x0F, 0x1C,
    0x18, 0x0F, 0x1C, 0x12, 0x0F, 0x0E, 0x04, 0x0F, 0x0E, 0x08, 0x0F, 0x1A, 0x04, 0x1A, 0x1C, 0x0C,
    0x1A, 0x1C, 0x08, 0x00, 0x00, 0x00, 0x30, 0x32, 0x36, 0x37, 0x38, 0x89, 0x2D, 0x00, 0x2D, 0x38,
    0x2E, 0x25, 0x26, 0x89, 0x00, 0x00, 0x38, 0x2D, 0x30, 0x32, 0x36, 0x37, 0x00, 0x00,
};

// Bytes 206..379: the thumb maps for no thumb, left thumb and right thumb, slot = usage code.
constexpr std::array<std::array<std::uint8_t, 58>, 3> kThumbMaps{{
    {
          0,   0,   0,   0,   6,  39,  23,  29,  26,  19,  24,  36,  18,  30,  17,   5,  // 0x00
         25,  44,  28, 148, 115,  20,  22,  21,  27,  38,  16,  37,  49, 149,   2,   2,  // 0x10
          2,   2,   2,   2,   2,   2,   2,   2,   0,   0,   0,   0,   0, 145, 133, 114,  // 0x20
          1,   1,   1,  56, 114,   0,  34,  40, 116,   1,                                // 0x30
    },
    {
          0,   0,   0,   0,  55,  83,  53,  31,  50,  98,  45,  72,  59,  71,  58,  81,  // 0x00
         66,  79,  69,  78,  82,  97,   4,  52,  68,  46,   7, 118,  77,  84, 129, 144,  // 0x10
        130, 112, 113, 146, 147, 131, 132,   1,   0,   0,   0,   0,   0,   1, 117,   1,  // 0x20
          1,   1,   1,   1,   1,   0,  80,  76,   1,   1,                                // 0x30
    },
    {
          0,   0,   0,   0,  87,  75,  64,  70,  67,  60,  65,  42,  51,   8,  35,  99,  // 0x00
         47,  33,  41,  85,   1,  61,  63,  62,  32,  74,  57,  73,  48,   1, 129, 144,  // 0x10
        130, 112, 113, 146, 147, 131, 132,   1,   0,   0,   0,   0,   0,   1, 117,   1,  // 0x20
          1,   1,   1,  96,   1,   0,  43,  54,  86,   1,                                // 0x30
    },
}};

// Bytes 380..511: the key remap table, slot = device key code.
constexpr std::array<std::uint8_t, 132> kKeyRemap{
    0x00, 0x29, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E, 0x89, 0x2A,
    0x2B, 0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x2F, 0x30, 0x28, 0x04, 0x16,
    0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34, 0x32, 0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11,
    0x10, 0x36, 0x37, 0x38, 0x87, 0x2C, 0x55, 0x54, 0x57, 0x56, 0x5F, 0x60, 0x61, 0x67, 0x5C, 0x5D,
    0x5E, 0x00, 0x59, 0x5A, 0x5B, 0x58, 0x62, 0x63, 0x49, 0x00, 0xB1, 0x4C, 0x00, 0x52, 0x4A, 0x50,
    0x51, 0x4F, 0xE0, 0xE1, 0x00, 0x39, 0x93, 0x8B, 0x8A, 0x73, 0x92, 0x45, 0xE2, 0x3A, 0x3B, 0x3C,
    0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x8F, 0x8E, 0x44, 0x39, 0x70, 0x71, 0x72, 0x4B, 0x88,
    0x4E, 0x35, 0x29, 0x58, 0x68, 0x69, 0x47, 0x53, 0x4D, 0xE3, 0x65, 0xE2, 0x48, 0x46, 0x9A, 0xE3,
    0x65, 0x47, 0x4A, 0x4D,
};

// Assembles the reference from the literal tables above. The regions join without a gap: 206
// romaji bytes, three maps of 58 reaching 380, and 132 remap bytes ending at 512, so the image
// needs no initial fill.
ConfigImage ExpectedImage()
{
    ConfigImage image;
    std::copy(kRomaji.begin(), kRomaji.end(), image.data());
    for (std::size_t map = 0; map < 3; ++map)
        std::copy(kThumbMaps[map].begin(), kThumbMaps[map].end(), image.data() + 206 + 58 * map);
    std::copy(kKeyRemap.begin(), kKeyRemap.end(), image.data() + 380);
    return image;
}

// Builds the image over a chosen fill, which lets a test tell a byte that was written from one
// that was merely left over.
ConfigImage BuiltImage(std::uint8_t fill)
{
    ConfigImage image;
    image.bytes.fill(fill);
    CKeyTable().BuildDefaultImage(&image);
    return image;
}

// Several fills are needed because a skipped byte could match by luck under one of them, such as a
// default of 0 over a zero fill.
TEST(DefaultImage, EqualsTheDefaultBytesWhateverTheImageHeldBefore)
{
    const ConfigImage expected = ExpectedImage();
    for (std::uint8_t fill : {0x00, 0x5A, 0xF0, 0xFF}) {
        const ConfigImage built = BuiltImage(fill);
        // Compares byte by byte so that a failure names the offset and the fill; comparing whole
        // images would say just that they differ.
        for (std::size_t i = 0; i < kImageSize; ++i)
            ASSERT_EQ(built[i], expected[i]) << "byte " << i << " after a fill of " << int(fill);
    }
}

// Works because no default byte is 0xFF: one still found afterwards must be left over from the
// fill. Adding a default with that value would break this reasoning.
TEST(DefaultImage, WritesEveryByte)
{
    const ConfigImage built = BuiltImage(0xFF);
    EXPECT_EQ(std::count(built.bytes.begin(), built.bytes.end(), std::uint8_t{0xFF}), 0);
}

TEST(DefaultImage, NullImageIsIgnoredAndTheTableStillBuilds)
{
    // No image: the call returns without touching memory (the sanitizer build would catch a
    // write through the null pointer), and the same table then builds a whole image.
    const CKeyTable table;
    // The table is const and used again below, so the ignored call must not leave it in a state
    // that affects the next build.
    table.BuildDefaultImage(nullptr);
    ConfigImage image;
    image.bytes.fill(0x5A);
    table.BuildDefaultImage(&image);
    EXPECT_EQ(image.bytes, ExpectedImage().bytes);
}

// Compares the model's constant tables directly, which separates a wrong table from a mistake in
// copying it into the image.
TEST(DefaultImage, ConstantTablesMatchTheImageRegions)
{
    for (std::size_t map = 0; map < 3; ++map)
        EXPECT_EQ(g_defaultThumbMaps[map], kThumbMaps[map]) << "thumb map " << map;
    EXPECT_EQ(g_defaultKeyRemap, kKeyRemap);
}

// Samples the addressing rule, region start plus code, on keys whose meaning can be read: 206 +
// 0x04 is usage code A in the map without a thumb, and holds kana 6.
TEST(DefaultImage, RegionsAreIndexedByTheirCode)
{
    const ConfigImage image = BuiltImage(0);
    struct Case {
        std::size_t offset;
        std::uint8_t value;
        const char* what;
    };
    // The three thumb maps start at 206, 264 and 322, 58 bytes apart, and the remap table at 380.
    const Case cases[] = {
        {206 + 0x04, 6, "う on A, no thumb"},
        {264 + 0x16, 4, "あ on S, left thumb"},
        {322 + 0x0D, 8, "お on J, right thumb"},
        {380 + 0x11, 0x14, "device key Q sends Q"},
        {380 + 0x72, 0x29, "device key 取消 sends ESC"},
        {380 + 0x73, 0x58, "device key 実行 sends T_Enter"},
        {380 + 0x7B, 0xE2, "device key PF20 sends Alt"},
        {380 + 0x6A, 0x39, "device key 英字 sends 英数 / Caps Lock"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image[c.offset], c.value) << c.what;
    // Gaps in the device key codes still occupy a byte, because the table is indexed directly by
    // code; closing them up would shift the keys that follow.
    for (std::size_t device : {0, 65, 73, 76, 84})
        EXPECT_EQ(image[380 + device], 0) << "device key code " << device << " belongs to no key";
}

// The groups lie back to back in the image, each starting where the previous one ends, with 1, 2,
// 3, 1, 1 and 1 bytes per kana.
TEST(RomajiSlot, OffsetsAndWidthsOfTheSixGroups)
{
    struct Case {
        int kana;
        std::size_t offset;
        std::size_t width;
    };
    // For the two-byte group the offset is 6 + 2 * (kana - 16), so kana 56 gives 86. For the
    // three-byte group it is 152 + 3 * (kana - 96), so 105 gives 179, and its three bytes end at
    // 181, just before the next group at 182. The last slot, 151, is byte 205, the end of the
    // romaji table.
    const Case cases[] = {
        {4, 0, 1},     {8, 4, 1},     {9, 5, 1},     {16, 6, 2},    {56, 86, 2},   {87, 148, 2},
        {88, 150, 2},  {96, 152, 3},  {104, 176, 3}, {105, 179, 3}, {112, 182, 1}, {119, 189, 1},
        {128, 190, 1}, {135, 197, 1}, {144, 198, 1}, {149, 203, 1}, {151, 205, 1},
    };
    for (const Case& c : cases) {
        const std::optional<RomajiSlot> slot = RomajiSlotFor(static_cast<std::uint8_t>(c.kana));
        // Has to stop the test before the optional is dereferenced.
        ASSERT_TRUE(slot.has_value()) << "kana " << c.kana;
        EXPECT_EQ(slot->offset, c.offset) << "kana " << c.kana;
        EXPECT_EQ(slot->width, c.width) << "kana " << c.kana;
    }
}

// Walks all 256 codes, so the gaps between groups, such as 10 to 15 and 89 to 95, are checked as
// closely as the groups. A code in a gap must give no slot, or its bytes would fall on a
// neighbour's.
TEST(RomajiSlot, CodesOutsideTheGroupsHaveNone)
{
    for (int kana = 0; kana < 256; ++kana) {
        const bool inGroup = (kana >= 4 && kana <= 9) || (kana >= 16 && kana <= 88) || (kana >= 96 && kana <= 105) ||
                             (kana >= 112 && kana <= 119) || (kana >= 128 && kana <= 135) ||
                             (kana >= 144 && kana <= 151);
        EXPECT_EQ(RomajiSlotFor(static_cast<std::uint8_t>(kana)).has_value(), inGroup) << "kana " << kana;
    }
}

// These codes own a slot but spell nothing by default. The 0xFF fill makes the zeros meaningful,
// since they must have been written.
TEST(RomajiSlot, SpareSlotsHoldZeroInTheDefaultImage)
{
    const ConfigImage image = BuiltImage(0xFF);
    for (int kana : {9, 88, 105, 119, 134, 135, 150, 151}) {
        // Dereferenced without a check, so the codes listed above must all lie inside a group.
        const RomajiSlot slot = *RomajiSlotFor(static_cast<std::uint8_t>(kana));
        // Covers the full width: kana 88 has two bytes to clear and 105 has three.
        for (std::size_t i = 0; i < slot.width; ++i)
            EXPECT_EQ(image[slot.offset + i], 0) << "kana " << kana;
    }
}

// Links the kana table to the image: each row's spelling must appear at the offset computed for
// its code, so the table and the slot layout cannot drift apart.
TEST(RomajiSlot, EverySlottedKanaRowLandsInItsSlot)
{
    const ConfigImage image = BuiltImage(0);
    for (const KanaEntry& row : g_kanaTable) {
        const std::optional<RomajiSlot> slot = RomajiSlotFor(row.kana);
        // Codes 0 to 2 lie below the first group and have no romaji slot, so their rows are
        // checked for that and then skipped.
        if (row.kana <= 2) {
            EXPECT_FALSE(slot.has_value()) << "kana " << int(row.kana);
            continue;
        }
        ASSERT_TRUE(slot.has_value()) << "kana " << int(row.kana);
        // A row stores three romaji bytes whatever the width of its slot. Kana 16 has width 2:
        // bytes 0 and 1 must be found at offsets 6 and 7, and byte 2 must be zero.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i < slot->width) {
                EXPECT_EQ(image[slot->offset + i], row.romaji[i]) << "kana " << int(row.kana) << " byte " << i;
            } else {
                // A non-zero byte here would be lost, as the slot has no room for it and the next
                // offset belongs to another kana.
                EXPECT_EQ(row.romaji[i], 0) << "kana " << int(row.kana) << " spells past its slot";
            }
        }
    }
}

}  // namespace
