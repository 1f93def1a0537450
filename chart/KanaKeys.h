// SPDX-License-Identifier: GPL-2.0-or-later
// The 45 kana keys of the thumb-shift keyboard as the kana pages lay them out and the layout
// chart draws them, and the colours both give the keys of each hand.
#pragma once

#include <QColor>
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/ConfigImage.h"

// Face colours of the keys typed by the left and by the right hand.
inline constexpr QColor kKanaLeftHand{255, 242, 204};
inline constexpr QColor kKanaRightHand{204, 255, 255};
// Frame colour of the keys that offer a second kana on a page (and of a remap on the chart).
inline constexpr QColor kKanaRedFrame{222, 28, 36};

inline constexpr std::size_t kKanaKeyCount = 45;

// A kana key of the template: identifier, template caption, position in dialog units
// (all keys are 17 x 22), the slot (usage code) it edits, its hand, and per page its
// choice list (one or two glyphs) and whether it has the red frame.
struct KanaKeyDef {
    int id;
    const char16_t* caption;
    int x, y;
    std::uint8_t slot;
    bool rightHand;
    std::array<std::array<const char16_t*, 2>, kThumbMapCount> choices;  // nullptr after the last
    std::array<bool, kThumbMapCount> redFrame;
};

// The 45 keys in template order (the tab order).
const std::array<KanaKeyDef, kKanaKeyCount>& KanaKeyDefs();
