// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/ConfigImage.h"

#include <algorithm>

#include "model/KeyTable.h"
#include "model/TableData.h"

namespace {

// The romaji table's six groups: consecutive kana codes whose slots share one width and
// follow each other without gaps.
struct RomajiGroup {
    std::uint8_t firstKana;
    std::uint8_t lastKana;
    std::size_t width;
    std::size_t offset;
};

constexpr RomajiGroup kRomajiGroups[] = {
    {4, 9, 1, 0},
    {16, 88, 2, 6},
    {96, 105, 3, 152},
    {112, 119, 1, 182},
    {128, 135, 1, 190},
    {144, 151, 1, 198},
};

constexpr std::optional<RomajiSlot> SlotFor(std::uint8_t kana)
{
    for (const RomajiGroup& group : kRomajiGroups) {
        if (kana >= group.firstKana && kana <= group.lastKana)
            return RomajiSlot{group.offset + group.width * (kana - group.firstKana), group.width};
    }
    return std::nullopt;
}

// The groups tile bytes 0..205 exactly.
constexpr bool GroupsTileRomajiTable()
{
    std::size_t next = kRomajiOffset;
    for (const RomajiGroup& group : kRomajiGroups) {
        if (group.offset != next)
            return false;
        next += group.width * (group.lastKana - group.firstKana + 1u);
    }
    return next == kRomajiOffset + kRomajiSize;
}
static_assert(GroupsTileRomajiTable());

constexpr std::array<std::array<std::uint8_t, kThumbMapSize>, kThumbMapCount> BuildThumbMaps()
{
    std::array<std::array<std::uint8_t, kThumbMapSize>, kThumbMapCount> maps{};
    for (const model_data::ThumbRow& row : model_data::kThumbRows) {
        maps[0][row.usage] = row.none;
        maps[1][row.usage] = row.left;
        maps[2][row.usage] = row.right;
    }
    return maps;
}

constexpr std::array<std::uint8_t, kKeyRemapSize> BuildKeyRemap()
{
    std::array<std::uint8_t, kKeyRemapSize> remap{};
    for (const KeyEntry& row : model_data::kKeyRows) {
        // Device key code 0 is carried by rows of usage codes that no key produces.
        if (row.deviceCode != 0 && row.deviceCode < kKeyRemapSize)
            remap[row.deviceCode] = row.usage;
    }
    for (const model_data::RemapException& exception : model_data::kRemapExceptions)
        remap[exception.deviceCode] = exception.usage;
    return remap;
}

}  // namespace

constinit const std::array<std::array<std::uint8_t, kThumbMapSize>, kThumbMapCount>
    g_defaultThumbMaps = BuildThumbMaps();
constinit const std::array<std::uint8_t, kKeyRemapSize> g_defaultKeyRemap = BuildKeyRemap();

std::optional<RomajiSlot> RomajiSlotFor(std::uint8_t kana)
{
    return SlotFor(kana);
}

void CKeyTable::BuildDefaultImage(ConfigImage* image) const
{
    if (image == nullptr)
        return;
    std::uint8_t* bytes = image->data();

    // Romaji table: every slot starts at 0, so the spare slots of kana codes without a row
    // and the bytes of a slot past the end of its sequence stay 0.
    std::fill_n(bytes + kRomajiOffset, kRomajiSize, std::uint8_t{0});
    for (const KanaEntry& row : g_kanaTable) {
        const std::optional<RomajiSlot> slot = SlotFor(row.kana);
        if (!slot)
            continue;  // kana codes 1 and 2 are used by the thumb maps but have no slot
        const std::size_t count = std::min(slot->width, row.romaji.size());
        std::copy_n(row.romaji.begin(), count, bytes + slot->offset);
    }

    // The three thumb maps.
    for (std::size_t map = 0; map < kThumbMapCount; ++map)
        std::copy(g_defaultThumbMaps[map].begin(), g_defaultThumbMaps[map].end(), bytes + kThumbMapOffset[map]);

    // The key remap table.
    std::copy(g_defaultKeyRemap.begin(), g_defaultKeyRemap.end(), bytes + kKeyRemapOffset);
}

static_assert(kKeyRemapOffset + kKeyRemapSize == kImageSize);
static_assert(kThumbMapOffset[0] == kRomajiOffset + kRomajiSize);
static_assert(kThumbMapOffset[2] + kThumbMapSize == kKeyRemapOffset);
