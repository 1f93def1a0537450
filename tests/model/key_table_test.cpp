// SPDX-License-Identifier: GPL-2.0-or-later
// Key and kana table lookups: first row wins, exact code-unit comparison, empty text or 0
// for anything no row carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "model/KeyTable.h"

namespace {

// Checks the key and kana tables from two sides: hand-picked cases pin single answers of CKeyTable
// and KeyRowForDeviceCode, and loops over g_keyTable and g_kanaTable show that names, usage codes,
// glyphs and kana codes lead back to each other. Where several rows share a name or a code, the
// first one answers, so the loops make exceptions for the right-hand modifiers and for kana code
// 2. Failure messages print names through this helper, because look-alikes such as half-width and
// full-width A differ only in their code units.
std::string CodeUnits(std::u16string_view text)
{
    // Enough for test messages: code units as hex.
    std::string out;
    char buf[8];
    for (char16_t c : text) {
        // A code unit has at most four hex digits, so a space and the terminator bring it to six
        // bytes and buf is large enough. Full-width A gives "FF21 ".
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

TEST(KeyTable, UsageFromName)
{
    struct Case {
        std::u16string_view name;
        std::uint8_t usage;
    };
    // "Ctrl" and "Alt" also name the right-hand keys 0xE4 and 0xE6; the rows are sorted by usage
    // code, so the left-hand codes win. The 0 for "無し" looks the same to a caller as the 0 for an
    // unknown name.
    const Case cases[] = {
        {u"A", 0x04},
        {u"Preint Screen", 0x46},
        {u"\\", 0x89},
        {u"Clear (T=)", 0x67},
        {u"Ctrl", 0xE0},
        {u"Shift", 0xE1},
        {u"Alt", 0xE2},
        {u"Windows", 0xE3},
        {u"英数 / Caps Lock", 0x39},
        {u"Home", 0x4A},
        {u"半角 / 全角", 0x35},
        {u"無し", 0},
        {u"", 0},
        {u"ctrl", 0},
        {u"Ctrl ", 0},
        {u"Ａ", 0},           // full-width A
        {u"Print Screen", 0},  // the table's own spelling is "Preint Screen"
        {u"Caps Lock", 0},
    };
    const CKeyTable table;
    for (const Case& c : cases)
        EXPECT_EQ(table.UsageFromName(c.name), c.usage) << CodeUnits(c.name);
}

TEST(KeyTable, NameFromUsage)
{
    struct Case {
        std::uint8_t usage;
        std::u16string_view name;
    };
    // Usage 0 gives empty text and not "無し": that row is g_noneKeyRow, which stands outside
    // g_keyTable.
    const Case cases[] = {
        {0x39, u"英数 / Caps Lock"}, {0x4A, u"Home"}, {0xE6, u"Alt"},       {0xE4, u"Ctrl"},
        {0x89, u"\\"},               {0x35, u"半角 / 全角"}, {0xB1, u"(T000)"}, {0x00, u""},
        {0x31, u""},                 {0xF0, u""},     {0x64, u""},          {0xE8, u""},
        {0xFF, u""},
    };
    const CKeyTable table;
    for (const Case& c : cases)
        EXPECT_EQ(table.NameFromUsage(c.usage), c.name) << "usage " << int(c.usage);
}

TEST(KeyTable, NameRoundTripsForEveryRow)
{
    const CKeyTable table;
    for (std::size_t row = 0; row < g_keyTable.size(); ++row) {
        const KeyEntry& entry = g_keyTable[row];
        const std::u16string name(entry.name);
        EXPECT_EQ(table.NameFromUsage(table.UsageFromName(name)), name) << "row " << row + 1;
        const std::uint8_t back = table.UsageFromName(table.NameFromUsage(entry.usage));
        // Rows 129 to 132 are the right-hand modifiers. 0xE4 gives "Ctrl", and "Ctrl" gives the
        // earlier row's 0xE0, which is 4 less.
        if (row + 1 >= 129) {
            EXPECT_EQ(back, entry.usage - 4) << "row " << row + 1 << " comes back as its left-hand modifier";
        } else {
            EXPECT_EQ(back, entry.usage) << "row " << row + 1;
        }
    }
}

TEST(KeyTable, RowsAndNoneRow)
{
    ASSERT_EQ(g_keyTable.size(), 132u);
    std::set<int> deviceCodes;
    for (std::size_t row = 0; row < g_keyTable.size(); ++row) {
        const KeyEntry& entry = g_keyTable[row];
        // Equal neighbours are allowed, since two rows can share a usage code, as the two "Home"
        // rows with 0x4A do.
        if (row > 0) {
            EXPECT_LE(g_keyTable[row - 1].usage, entry.usage) << "row " << row + 1;
        }
        EXPECT_NE(entry.usage, 0xF0);
        EXPECT_LE(entry.deviceCode, 131);
        // 0 marks a row without a device key and may repeat. With 132 rows and 127 distinct codes,
        // five rows hold it.
        if (entry.deviceCode != 0) {
            EXPECT_TRUE(deviceCodes.insert(entry.deviceCode).second) << "device code " << int(entry.deviceCode);
        }
    }
    EXPECT_EQ(deviceCodes.size(), 131u - 4u);  // 1..131 less 65, 73, 76, 84
    EXPECT_EQ(g_keyTable[114].name, u"\\");
    EXPECT_EQ(g_keyTable[114].name.size(), 1u);
    EXPECT_EQ(g_keyTable[80].label, u"");  // Num Lock has no physical key

    EXPECT_EQ(g_noneKeyRow.usage, 0);
    EXPECT_EQ(g_noneKeyRow.name, u"無し");
    EXPECT_EQ(g_noneKeyRow.deviceCode, 0);
    EXPECT_EQ(g_noneKeyRow.label, u"無し");
}

TEST(KeyTable, RowForDeviceCode)
{
    // Code 0 must find nothing although some rows hold 0 as their device code; otherwise the first
    // of those would be taken for a real key.
    for (int code : {0, 65, 73, 76, 84, 132, 200, 255})
        EXPECT_EQ(KeyRowForDeviceCode(static_cast<std::uint8_t>(code)), nullptr) << "device code " << code;
    for (int code = 1; code <= 131; ++code) {
        if (code == 65 || code == 73 || code == 76 || code == 84)
            continue;
        const KeyEntry* row = KeyRowForDeviceCode(static_cast<std::uint8_t>(code));
        ASSERT_NE(row, nullptr) << "device code " << code;
        EXPECT_EQ(row->deviceCode, code);
    }
    EXPECT_EQ(KeyRowForDeviceCode(0x11)->label, u"Q");
    // 0x82 is 130. The usage code alone cannot tell the two "Home" rows apart, but the device code
    // can.
    EXPECT_EQ(KeyRowForDeviceCode(0x82)->usage, 0x4A);  // the second "Home" row
    EXPECT_EQ(KeyRowForDeviceCode(0x6A)->label, u"英字");
}

TEST(KanaTable, GlyphFromKana)
{
    struct Case {
        int kana;
        std::u16string_view glyph;
    };
    const Case cases[] = {
        {2, u"１"}, {1, u"無し"}, {56, u"ん"}, {104, u"ゑ"}, {149, u"．"}, {87, u"ヴ"}, {118, u"ー"},
        {0, u""},   {3, u""},     {9, u""},    {88, u""},   {105, u""},   {255, u""},
    };
    const CKeyTable table;
    for (const Case& c : cases)
        EXPECT_EQ(table.GlyphFromKana(static_cast<std::uint8_t>(c.kana)), c.glyph) << "kana " << c.kana;
}

TEST(KanaTable, KanaFromGlyph)
{
    struct Case {
        std::u16string_view glyph;
        std::uint8_t kana;
    };
    // The digits share code 2, which stands for the key's own character. Only exact glyphs count:
    // "‐" is 145, while the similar "－" and "-" give 0.
    const Case cases[] = {
        {u"１", 2}, {u"５", 2}, {u"０", 2}, {u"無し", 1}, {u"ー", 118}, {u"‐", 145}, {u"ヴ", 87},
        {u"7", 0},  {u"－", 0}, {u"", 0},   {u"カ", 0},   {u"-", 0},    {u"あい", 0},
    };
    const CKeyTable table;
    for (const Case& c : cases)
        EXPECT_EQ(table.KanaFromGlyph(c.glyph), c.kana) << CodeUnits(c.glyph);
}

TEST(KanaTable, GlyphsRoundTripForEveryRow)
{
    ASSERT_EQ(g_kanaTable.size(), 116u);
    const CKeyTable table;
    for (std::size_t row = 0; row < g_kanaTable.size(); ++row) {
        const KanaEntry& entry = g_kanaTable[row];
        EXPECT_EQ(table.KanaFromGlyph(entry.glyph), entry.kana) << "row " << row + 1;
        // Code 2 leads back to "１" whichever digit it came from, so "５" could not return as
        // itself.
        if (entry.kana != 2) {
            EXPECT_EQ(table.GlyphFromKana(entry.kana), entry.glyph) << "row " << row + 1;
        }
        if (row > 0) {
            EXPECT_LE(g_kanaTable[row - 1].kana, entry.kana) << "row " << row + 1;
        }
    }
}

}  // namespace
