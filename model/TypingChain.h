// SPDX-License-Identifier: GPL-2.0-or-later
// What the converter types for a key of the thumb-shift keyboard, as a plain function of a
// configuration, and the way back: which device keys send a usage code, and which kana a
// stream of received keys spells with the converter's own romaji table.
//
// The chain: the device key code goes through the key remap table to a usage code (the
// two thumb keys, 親指左 and 親指右, send the record's thumb outputs, as the key page shows
// them); for a usage code 0x01..0x39 the thumb map of the thumb state held gives a kana
// code; the romaji table gives the usage codes that spell that kana (up to its slot's
// width, ending at the first 0). With romaji output on, the converter sends:
//   - for kana code 0 (a key that types no character) and 2 (the key's own character):
//     the usage code itself;
//   - for a kana code with a romaji slot: the slot's usage codes, the symbols of kana codes
//     128..135 (＝ ？ ～ （ ） ｜, each the shifted character of its key on a Japanese PC
//     keyboard) with Shift held;
//   - for kana code 1 (無し), a kana code without a slot, or an empty slot: nothing.
// With romaji output off it sends the usage code, whatever the thumb state. Usage code 0
// sends nothing. A usage code above 0x39 is sent as it is in either mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ConfigImage.h"
#include "model/ConverterConfig.h"
#include "model/FunctionSettings.h"

// The thumb key held with a key: none, left or right; also the index of its thumb map.
enum class ThumbState : std::uint8_t { None = 0, Left = 1, Right = 2 };

// The device key codes of the two thumb keys.
inline constexpr std::uint8_t kLeftThumbKey = 103;   // 親指左
inline constexpr std::uint8_t kRightThumbKey = 104;  // 親指右

// Modifier bits of a keyboard report, one per usage code 0xE0..0xE7.
inline constexpr std::uint8_t kFirstModifierUsage = 0xE0;
inline constexpr std::uint8_t kLastModifierUsage = 0xE7;
inline constexpr std::uint8_t kShiftBits = 0x22;  // left (0xE1) or right (0xE5) Shift
inline constexpr bool IsModifierUsage(std::uint8_t usage)
{
    return usage >= kFirstModifierUsage && usage <= kLastModifierUsage;
}

// One key the converter sends: pressed and released, with Shift held when `shifted`.
struct SentKey {
    std::uint8_t usage = 0;
    bool shifted = false;

    bool operator==(const SentKey&) const = default;
    auto operator<=>(const SentKey&) const = default;
};

// What one key does under one thumb state.
struct TypedKey {
    std::uint8_t usage = 0;            // after the key remap table (the thumb keys: their outputs)
    std::optional<std::uint8_t> kana;  // the thumb map's kana code, for usage codes 0x01..0x39
    std::vector<SentKey> romaji;       // the romaji table's sequence for that kana (may be empty)
    std::vector<SentKey> sent;         // what the converter sends with the configuration's romaji
                                       // output setting
};

// Whether the configuration's romaji output option (third option byte, bit 6) is on.
bool RomajiOutputOn(const FunctionSettings::Record& record);

// The usage code a device key sends (0 for codes no key carries, and above 131).
std::uint8_t UsageOfDeviceKey(const ConverterConfig& config, std::uint8_t deviceKey);

// The chain above for one key and thumb state.
TypedKey TypeKey(const ConverterConfig& config, std::uint8_t deviceKey, ThumbState thumb);

// The romaji table's sequence for a kana code: the usage codes of its slot up to the first
// 0, shifted for kana codes 128..135; empty for codes without a slot.
std::vector<SentKey> RomajiSequence(const ConfigImage& image, std::uint8_t kana);

// The device keys (codes a key of the key table carries) that send the usage code with this
// configuration, in ascending order; none for usage code 0.
std::vector<std::uint8_t> DeviceKeysSending(const ConverterConfig& config, std::uint8_t usage);

// One piece of what a stream of keys spells.
struct DecodedPiece {
    enum class Kind { Kana, Key };
    Kind kind = Kind::Key;
    std::uint8_t kana = 0;      // Kana: the kana code the keys spell
    std::vector<SentKey> keys;  // the keys it was read from (one for Key)

    bool operator==(const DecodedPiece&) const = default;
};

// Reads a stream of received key presses as the converter's romaji table spells kana: a
// sequence of the table becomes its kana code (a sequence that several kana codes share
// reads as the lowest of them, e.g. "." as 。 rather than ．); keys that begin no sequence,
// or that the table cannot complete, pass through as they came. A sequence that is the start
// of a longer one waits for the next key.
class RomajiDecoder {
public:
    explicit RomajiDecoder(const ConfigImage& image);

    // Takes one key press; gives the pieces it completes, in order (often none or one).
    std::vector<DecodedPiece> Take(SentKey key);
    // The keys taken that wait for the rest of a sequence.
    const std::vector<SentKey>& Pending() const { return m_pending; }
    // Reads the waiting keys as far as they go and gives them; nothing waits afterwards.
    std::vector<DecodedPiece> Flush();

private:
    // Emits what the waiting keys give; stops while they could still grow into a sequence,
    // unless `all`.
    void Resolve(std::vector<DecodedPiece>& out, bool all);

    struct Sequence {
        std::vector<SentKey> keys;
        std::uint8_t kana;
    };
    std::vector<Sequence> m_sequences;  // sorted by keys; one per distinct sequence
    std::vector<SentKey> m_pending;
};

// A piece as text (UTF-16): a kana code's glyph (its code as 0xNN when no kana row has it);
// a key as the character it types on a Japanese PC keyboard ("k", "K" with Shift, "-",
// "?"), or its PC key name in brackets ("[Enter]", "[0x31]" when it has none).
std::u16string PieceText(const DecodedPiece& piece);
// The character a key types on a Japanese PC keyboard, empty when it types none.
std::u16string KeyCharacter(SentKey key);
