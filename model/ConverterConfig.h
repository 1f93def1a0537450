// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's whole configuration as one value: the function settings record and the
// 512-byte configuration image, and the field-level difference between two of them, named
// as a user knows the items (check box captions, key labels, kana glyphs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/ConfigImage.h"
#include "model/FunctionSettings.h"

struct ConverterConfig {
    FunctionSettings::Record record{};  // bytes 2..9, the kept settings byte included
    ConfigImage image;

    // The start values of the record (kept byte 0) and the default image.
    static ConverterConfig Factory();

    bool operator==(const ConverterConfig&) const = default;
};

// The configuration a converter holds after a write of target: target with the converter's
// own kept settings byte (converters: the record it holds), because a settings write sends
// back the byte last read. The one place of that rule.
ConverterConfig WithKeptByteOf(ConverterConfig target, const FunctionSettings::Record& converters);

// Where a change lies, in the order a change list gives them.
enum class ConfigSection {
    Function,   // judgement time, keyboard type, check boxes, thumb outputs, bits no control shows
    KeyRemap,   // one device key each
    KanaNone,   // thumb map with no thumb key held
    KanaLeft,   // left thumb key held
    KanaRight,  // right thumb key held
    Romaji,     // one kana each
};

// "機能設定", "キー設定", "親指シフト無し", "親指シフト左", "親指シフト右", "ローマ字".
const char* SectionName(ConfigSection section);

// One item that differs. Texts are UTF-8 and are the texts a configuration file writes for
// the item and its values (a code without a name as 0xNN). Check boxes read "on"/"off".
struct ConfigChange {
    ConfigSection section;
    std::string item;    // caption, key label, PC key name or glyph
    std::string before;  // value in the first configuration
    std::string after;   // value in the second
    // The bytes behind the item: record bytes (offset 2..9) or image bytes (0..511).
    enum class Area { Record, Image } area;
    std::size_t offset;
    std::size_t length;  // 1, or the width of a romaji slot

    bool operator==(const ConfigChange&) const = default;
};

// The items that differ from a to b: function settings in the order the page shows them,
// then the key remap table by device key code, the three kana maps row by row (then their
// slots without a key), the romaji table by kana code. Empty exactly when a == b.
std::vector<ConfigChange> Diff(const ConverterConfig& a, const ConverterConfig& b);

// One line, without a newline: SECTION "ITEM": BEFORE -> AFTER
std::string FormatChange(const ConfigChange& change, bool japanese = false);
// A change's value as a Japanese reader sees it: "on", "off" and "follows" read オン, オフ
// and 連動; every other value (key names, kana, numbers) reads the same in both.
std::string JapaneseValue(const std::string& value);
// A change's item as a Japanese reader sees it: the record's bytes that no check box shows
// ("kept byte", "option byte 2, other bits", "companion bit of CAPTION") by Japanese names;
// captions, key names and glyphs read the same in both.
std::string JapaneseItem(const std::string& item);
