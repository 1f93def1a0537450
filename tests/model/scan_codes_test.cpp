// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's key codes for the usage codes the key pages name: Linux input codes (and
// X11 keycodes) and Windows set-1 scan codes, both ways.
#include <gtest/gtest.h>

#include <set>

#include "model/KeyTable.h"
#include "model/ScanCodes.h"

namespace {

// Usage codes of the key table that the standard tables give no code: the kernel maps no
// key to them, and no PS/2 keyboard sends them.
const std::set<std::uint8_t> kNoLinuxCode = {0x8E, 0x8F, 0x9A, 0x9B, 0xB1};
const std::set<std::uint8_t> kNoScanCode = {0x74, 0x8E, 0x8F, 0x9A, 0x9B, 0xB1};

TEST(ScanCodes, EveryUsageCodeOfTheKeyTableReadsBackFromItsCodes)
{
    for (const KeyEntry& row : g_keyTable) {
        const int usage = row.usage;
        const std::optional<unsigned> linux = LinuxKeyFromUsage(row.usage);
        if (kNoLinuxCode.count(row.usage) != 0) {
            EXPECT_FALSE(linux) << usage;
        } else {
            ASSERT_TRUE(linux) << usage;
            EXPECT_EQ(UsageFromLinuxKey(*linux), row.usage) << usage;
            EXPECT_EQ(UsageFromXkbKeycode(*linux + 8), row.usage) << usage;
        }
        const std::optional<std::uint16_t> scan = WindowsScanCodeFromUsage(row.usage);
        if (kNoScanCode.count(row.usage) != 0) {
            EXPECT_FALSE(scan) << usage;
        } else {
            ASSERT_TRUE(scan) << usage;
            EXPECT_EQ(UsageFromWindowsScanCode(*scan), row.usage) << usage;
        }
    }
}

TEST(ScanCodes, TheStandardCodesOfJapaneseAndExtendedKeys)
{
    struct Case {
        std::uint8_t usage;
        unsigned linux;
        std::optional<std::uint16_t> scan;
    };
    const Case cases[] = {
        {0x04, 30, 0x001E},   // A
        {0x28, 28, 0x001C},   // Enter
        {0x35, 41, 0x0029},   // 半角 / 全角
        {0x32, 43, 0x002B},   // ]
        {0x87, 89, 0x0073},   // _ (ろ)
        {0x88, 93, 0x0070},   // ひらがな / カタカナ
        {0x89, 124, 0x007D},  // \ (￥)
        {0x8A, 92, 0x0079},   // 変換
        {0x8B, 94, 0x007B},   // 無変換
        {0x92, 90, 0x0078},   // (カタカナ)
        {0x93, 91, 0x0077},   // (ひらがな)
        {0x46, 99, 0xE037},   // Preint Screen
        {0x48, 119, 0xE11D},  // Pause
        {0x49, 110, 0xE052},  // Insert
        {0x4A, 102, 0xE047},  // Home
        {0x4C, 111, 0xE053},  // Delete
        {0x53, 69, 0x0045},   // Num Lock
        {0x54, 98, 0xE035},   // T/
        {0x58, 96, 0xE01C},   // T_Enter
        {0x65, 127, 0xE05D},  // Application
        {0x67, 117, 0x0059},  // Clear (T=)
        {0x68, 183, 0x0064},  // F13
        {0x73, 194, 0x0076},  // F24
        {0x74, 134, std::nullopt},  // (Execute)
        {0xE3, 125, 0xE05B},  // Windows
        {0xE4, 97, 0xE01D},   // right Ctrl
        {0xE6, 100, 0xE038},  // right Alt
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinuxKeyFromUsage(c.usage), c.linux) << int(c.usage);
        EXPECT_EQ(WindowsScanCodeFromUsage(c.usage), c.scan) << int(c.usage);
    }
    // A US keyboard's backslash key shares its codes with the key table's "]": they read as "]".
    EXPECT_EQ(LinuxKeyFromUsage(0x31), 43u);
    EXPECT_EQ(UsageFromLinuxKey(43), 0x32);
    EXPECT_EQ(UsageFromWindowsScanCode(0x002B), 0x32);
    // Codes no key has.
    EXPECT_EQ(UsageFromLinuxKey(0), std::nullopt);
    EXPECT_EQ(UsageFromXkbKeycode(7), std::nullopt);
    EXPECT_EQ(UsageFromXkbKeycode(8), std::nullopt);
    EXPECT_EQ(UsageFromXkbKeycode(38), 0x04);
    EXPECT_EQ(UsageFromWindowsScanCode(0x0000), std::nullopt);
    EXPECT_EQ(UsageFromWindowsScanCode(0xE02A), std::nullopt);  // the fake Shift before Print Screen
}

}  // namespace
