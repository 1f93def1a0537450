// SPDX-License-Identifier: GPL-2.0-or-later
// The program's vocabulary of keys and kana: the 132-row key table, the none row, the
// 116-row kana table, and CKeyTable, the value object that turns codes into texts and back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct ConfigImage;

// One row of the key table.
struct KeyEntry {
    std::uint8_t usage;        // USB HID keyboard-page usage ID the PC receives
    std::u16string_view name;  // PC key name shown to the user
    std::uint8_t deviceCode;   // the keyboard's own key code, 0..131; 0 when no key carries it
    std::u16string_view label; // legend of that physical key
};

// One row of the kana table.
struct KanaEntry {
    std::uint8_t kana;                   // the converter's kana code
    std::u16string_view glyph;           // what the program shows for it
    std::array<std::uint8_t, 3> romaji;  // usage codes spelling it in romaji, 0 after the last
};

inline constexpr std::size_t kKeyRowCount = 132;
inline constexpr std::size_t kKanaRowCount = 116;

// The constant tables, in table order.
extern const std::array<KeyEntry, kKeyRowCount> g_keyTable;
extern const std::array<KanaEntry, kKanaRowCount> g_kanaTable;
// Stands for no key at all; not one of the 132 rows and not searched by CKeyTable.
extern const KeyEntry g_noneKeyRow;

// The key table row carrying a device key code, or nullptr (codes 0, 65, 73, 76, 84
// and anything above 131 have none).
const KeyEntry* KeyRowForDeviceCode(std::uint8_t deviceCode);

// Lookups over the key and kana tables. The first equal row wins; texts compare exactly,
// code unit by code unit. Construction is cheap: the rows are shared read-only data.
class CKeyTable {
public:
    CKeyTable() = default;

    // Usage code of the first row whose PC key name equals the text, else 0.
    std::uint8_t UsageFromName(std::u16string_view name) const;
    // PC key name of the first row with the usage code, else the empty text.
    std::u16string NameFromUsage(std::uint8_t usage) const;
    // Glyph of the first kana row with the code, else the empty text.
    std::u16string GlyphFromKana(std::uint8_t kana) const;
    // Kana code of the first kana row whose glyph equals the text, else 0.
    std::uint8_t KanaFromGlyph(std::u16string_view glyph) const;

    // Overwrites all 512 bytes with the default image; does nothing given nullptr.
    void BuildDefaultImage(ConfigImage* image) const;
};
