// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/KeyTable.h"

#include <cstddef>

#include "model/TableData.h"

// Constant-initialised copies of the compile-time rows: no start-up code and no order
// dependence between translation units.
constinit const std::array<KeyEntry, kKeyRowCount> g_keyTable = model_data::kKeyRows;
constinit const std::array<KanaEntry, kKanaRowCount> g_kanaTable = model_data::kKanaRows;
constinit const KeyEntry g_noneKeyRow = model_data::kNoneKeyRow;

namespace {

// 256-entry indexes from a code to the first row carrying it, as row number + 1 (0: no
// row). Built while compiling, so a lookup by code is one array access.
using RowIndex = std::array<std::uint8_t, 256>;

constexpr RowIndex BuildUsageIndex()
{
    RowIndex index{};
    for (std::size_t row = 0; row < model_data::kKeyRows.size(); ++row) {
        std::uint8_t& slot = index[model_data::kKeyRows[row].usage];
        if (slot == 0)
            slot = static_cast<std::uint8_t>(row + 1);
    }
    return index;
}

constexpr RowIndex BuildDeviceIndex()
{
    RowIndex index{};
    for (std::size_t row = 0; row < model_data::kKeyRows.size(); ++row) {
        const std::uint8_t code = model_data::kKeyRows[row].deviceCode;
        // Code 0 stands for "no physical key" in several rows; it names no key.
        if (code != 0 && index[code] == 0)
            index[code] = static_cast<std::uint8_t>(row + 1);
    }
    return index;
}

constexpr RowIndex BuildKanaIndex()
{
    RowIndex index{};
    for (std::size_t row = 0; row < model_data::kKanaRows.size(); ++row) {
        std::uint8_t& slot = index[model_data::kKanaRows[row].kana];
        if (slot == 0)
            slot = static_cast<std::uint8_t>(row + 1);
    }
    return index;
}

constexpr RowIndex kUsageIndex = BuildUsageIndex();
constexpr RowIndex kDeviceIndex = BuildDeviceIndex();
constexpr RowIndex kKanaIndex = BuildKanaIndex();

static_assert(model_data::kKeyRows.size() < 255 && model_data::kKanaRows.size() < 255,
              "row numbers must fit the byte-wide indexes");

}  // namespace

const KeyEntry* KeyRowForDeviceCode(std::uint8_t deviceCode)
{
    const std::uint8_t row = kDeviceIndex[deviceCode];
    return row == 0 ? nullptr : &g_keyTable[row - 1];
}

std::uint8_t CKeyTable::UsageFromName(std::u16string_view name) const
{
    // string_view equality compares length and every code unit: no folding of any kind.
    for (const KeyEntry& row : g_keyTable) {
        if (row.name == name)
            return row.usage;
    }
    return 0;
}

std::u16string CKeyTable::NameFromUsage(std::uint8_t usage) const
{
    const std::uint8_t row = kUsageIndex[usage];
    return row == 0 ? std::u16string() : std::u16string(g_keyTable[row - 1].name);
}

std::u16string CKeyTable::GlyphFromKana(std::uint8_t kana) const
{
    const std::uint8_t row = kKanaIndex[kana];
    return row == 0 ? std::u16string() : std::u16string(g_kanaTable[row - 1].glyph);
}

std::uint8_t CKeyTable::KanaFromGlyph(std::u16string_view glyph) const
{
    for (const KanaEntry& row : g_kanaTable) {
        if (row.glyph == glyph)
            return row.kana;
    }
    return 0;
}
