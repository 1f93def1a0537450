// SPDX-License-Identifier: GPL-2.0-or-later
// How configuration files and change lists name the items of a configuration and write
// their values: keys by their labels, codes by their names, and a code as 0xNN wherever no
// name would give the same code back. Every text is UTF-8. Each *Text function has a
// *FromText partner that gives the code back, so a written text always reads back exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ConfigImage.h"
#include "model/FunctionSettings.h"

namespace config_names {

// "0x0A".
std::string Hex(std::uint8_t code);
// Reads "0x0A" / "0X0a" (exactly two hex digits after the prefix).
std::optional<std::uint8_t> FromHex(std::string_view text);

// A usage code: "無し" for 0 (the name the key pages offer for no output); the PC key name
// when that name gives back this code; otherwise nothing (0xE4..0xE7 share their names
// with 0xE0..0xE3; codes without a key row have no name).
std::optional<std::string> UsageName(std::uint8_t usage);
// UsageName, or Hex where there is none.
std::string UsageText(std::uint8_t usage);
// A name UsageName gives (exactly), or nothing. The first row with the name wins, so
// "Ctrl" is 0xE0.
std::optional<std::uint8_t> UsageFromName(std::string_view name);

// The name of a device key code in the key remap table: its device key label; a label
// that two keys carry ("HOME") gets the code after it, "HOME (0x4E)"; a code that
// belongs to no key is Hex ("0x41").
std::string DeviceKeyName(std::uint8_t deviceCode);
std::optional<std::uint8_t> DeviceKeyFromName(std::string_view name);

// A kana code in a thumb-map slot: its glyph; for 2 (the key's own character) on a digit
// key the full-width digit of that key ("１" on 1), elsewhere nothing; nothing for codes
// without a kana row (0 among them).
std::optional<std::string> KanaName(std::uint8_t kana, std::uint8_t slot);
std::string KanaText(std::uint8_t kana, std::uint8_t slot);
// A glyph of the kana table (every digit glyph gives 2), or nothing.
std::optional<std::uint8_t> KanaFromName(std::string_view glyph);

// A thumb-map slot as the kana pages name it: the caption of its key button ("Q", "_" for
// slot 0x39); for the 13 slots without a button the PC key name of the slot's usage code,
// else Hex ("0x00", "0x31").
std::string SlotName(std::uint8_t slot);

// The kana pages' 45 keys as the keyboard's rows, left to right. Each character of keys
// is the caption of one key button.
struct KanaRow {
    std::string_view keys;
    std::array<std::uint8_t, 12> slots;  // the first keys.size() are used
};
inline constexpr std::array<KanaRow, 4> kKanaRows{{
    {"1234567890-^", {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E}},
    {"QWERTYUIOP:[", {0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x34, 0x30}},
    {"ASDFGHJKL;", {0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33}},
    {"ZXCVBNM,./_", {0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0x39}},
}};
// The thumb-map slots no kana page shows, in slot order.
inline constexpr std::array<std::uint8_t, 13> kKanaOtherSlots{0x00, 0x01, 0x02, 0x03, 0x28, 0x29, 0x2A,
                                                               0x2B, 0x2C, 0x2F, 0x31, 0x32, 0x35};
// The kana pages' tab texts, which name the three maps: no thumb, left thumb, right thumb.
inline constexpr std::array<std::string_view, kThumbMapCount> kThumbMapNames{"親指シフト無し", "親指シフト左",
                                                                            "親指シフト右"};

// Every kana code that has a romaji slot, in code order (the order of the table).
const std::array<std::uint8_t, 113>& RomajiKana();
// A romaji slot's kana: its glyph, or Hex for the spare slots without a kana row.
std::string RomajiKanaName(std::uint8_t kana);
std::optional<std::uint8_t> RomajiKanaFromName(std::string_view name);

// Function settings. The keyboard type by its radio button's caption; nothing for a type
// no radio button shows (3..255).
std::optional<std::string> KeyboardTypeName(std::uint8_t type);
std::string KeyboardTypeText(std::uint8_t type);
std::optional<std::uint8_t> KeyboardTypeFromName(std::string_view name);

// The record's bits that no check box shows, by option byte: they are carried unchanged.
struct OtherBits {
    std::size_t byte;    // record byte 4, 5 or 6
    std::uint8_t mask;   // 0xF0, 0xC4, 0x86
    std::string_view name;
};
const std::array<OtherBits, 3>& OtherBitsItems();

// A bit that a check box sets and clears together with the bit it shows (1005: third byte
// bit 3; 1008: second byte bit 3). It normally follows its box; where it does not, files
// and change lists name it on its own.
struct Companion {
    const FunctionSettings::CheckMasks* box;
    std::size_t byte;
    std::uint8_t mask;
    std::string name;  // "companion bit of <caption>"
};
const std::vector<Companion>& Companions();

inline constexpr std::string_view kKeptByteName = "kept byte";

// Whether a check box shows checked for a record.
bool IsChecked(const FunctionSettings::Record& record, const FunctionSettings::CheckMasks& box);
// Whether a companion bit is set, and whether it equals the bit its box shows.
bool CompanionSet(const FunctionSettings::Record& record, const Companion& companion);
bool CompanionFollows(const FunctionSettings::Record& record, const Companion& companion);

}  // namespace config_names
