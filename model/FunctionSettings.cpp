// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/FunctionSettings.h"

namespace FunctionSettings {

namespace {

std::uint8_t ByteAt(const Options& options, int index)
{
    switch (index) {
    case 1: return options.first;
    case 2: return options.second;
    case 3: return options.third;
    default: return 0;
    }
}

}  // namespace

// Masks per check box, in the order a record is shown. 1005 and 1008 each edit a
// companion bit with their own, but only their own bit decides the check mark.
const std::array<CheckMasks, 12> g_checkMasks{{
    {1005, 0x00, 0x00, 0x48, 3, 0x40, "親指シフト入力ローマ字出力機能"},  // companion bit 3
    {1006, 0x00, 0x00, 0x20, 3, 0x20, "ロックモード機能"},
    {1007, 0x00, 0x00, 0x10, 3, 0x10, "センターシフト機能"},
    {1008, 0x00, 0x08, 0x01, 3, 0x01, "[F13]を\u201D全角英数\u201Dにする"},  // companion in the second byte
    {1009, 0x04, 0x00, 0x00, 1, 0x04, "[SHIFT]+[0] -> [@]"},
    {1010, 0x08, 0x00, 0x00, 1, 0x08, "[親指右/左] -> [変換/無変換]"},
    {1011, 0x01, 0x00, 0x00, 1, 0x01, "[ = ]"},
    {1012, 0x02, 0x00, 0x00, 1, 0x02, "[000] "},
    {1013, 0x00, 0x02, 0x00, 2, 0x02, "[半角/全角]を無効にする"},
    {1014, 0x00, 0x01, 0x00, 2, 0x01, "[英数]を\"半英固定\"にする"},
    {1015, 0x00, 0x10, 0x00, 2, 0x10, "ひらがな/カタカナを無効にする"},
    {1016, 0x00, 0x20, 0x00, 2, 0x20, "[無変換]を\"IMEオン\"にする"},
}};

const CheckMasks* MasksFor(int control)
{
    for (const CheckMasks& masks : g_checkMasks) {
        if (masks.control == control)
            return &masks;
    }
    return nullptr;
}

void EditBits(Options& options, const CheckMasks& masks, bool checked)
{
    if (checked) {
        options.first = static_cast<std::uint8_t>(options.first | masks.first);
        options.second = static_cast<std::uint8_t>(options.second | masks.second);
        options.third = static_cast<std::uint8_t>(options.third | masks.third);
    } else {
        options.first = static_cast<std::uint8_t>(options.first & ~masks.first);
        options.second = static_cast<std::uint8_t>(options.second & ~masks.second);
        options.third = static_cast<std::uint8_t>(options.third & ~masks.third);
    }
}

bool IsShownChecked(const Options& options, const CheckMasks& masks)
{
    return (ByteAt(options, masks.shownByte) & masks.shownMask) != 0;
}

}  // namespace FunctionSettings
