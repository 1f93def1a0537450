// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated converter as a keyboard: the boot keyboard reports it sends for a key of the
// thumb-shift keyboard, made from its stored settings record and configuration image. This
// is the emulator's model of the converter's typing, written apart from the program's own
// (model/TypingChain) so that each checks the other:
//
//   1. The device key goes through the key remap table (image byte 380 + key) to a usage
//      code; the thumb keys 親指左 (103) and 親指右 (104) send the record's left and right
//      thumb outputs (record bytes 8 and 7). Usage code 0 sends nothing.
//   2. Romaji output off (third option byte, bit 6 clear): the usage code is pressed and
//      released, whatever the thumb state.
//   3. Romaji output on, for a usage code 0x01..0x39: the thumb map of the thumb state
//      (image bytes 206, 264 or 322 + usage) gives a kana code.
//        0 (the key types no character) and 2 (the key's own character): the usage code
//          is pressed and released;
//        a code with a romaji slot: each usage code of the slot, up to the first 0, is
//          pressed and released in turn; for codes 128..135 with Shift held;
//        1 (無し), a code without a slot, an empty slot: nothing.
//      Usage codes above 0x39 are pressed and released as they are.
//   The thumb key held with a key is not sent itself. A usage code 0xE0..0xE7 goes out as its
//   bit of the modifier byte.
//
// Each press is one report (modifier byte, reserved byte, the usage code, five zeros) and
// each release one report of zeros.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ConfigImage.h"
#include "model/FunctionSettings.h"

namespace emukeyboard {

enum class Thumb : std::uint8_t { None, Left, Right };

// One key typed: the thumb key held and the device key code.
struct Stroke {
    Thumb thumb = Thumb::None;
    std::uint8_t deviceKey = 0;

    bool operator==(const Stroke&) const = default;
};

using Report = std::array<std::uint8_t, 8>;

// The keyboard interface's report descriptor: a boot keyboard, unnumbered reports (a modifier
// byte, a reserved byte, six usage codes 0x00..0xFF), the five LEDs as output.
const std::vector<std::uint8_t>& ReportDescriptor();

// Reads the words of a type command: "L+W Q R+K". Each word is a device key label of the
// key table (the first row with that label, so "HOME" is device key 0x4E), or 0xNN for a
// device key code, with "L+" or "R+" in front for the left or right thumb key. A label with
// blanks in it stands in double quotes: L+"T ENTER". Gives nothing, and the reason in error,
// when a word names no key.
std::optional<std::vector<Stroke>> ParseStrokes(const std::string& words, std::string& error);

// The reports the converter sends for one stroke (above).
std::vector<Report> ReportsFor(const FunctionSettings::Record& record, const ConfigImage& image, Stroke stroke);

}  // namespace emukeyboard
