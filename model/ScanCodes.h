// SPDX-License-Identifier: GPL-2.0-or-later
// The standard tables between the codes a desktop reports for a key and USB HID usage codes
// of the keyboard page, for a program that sees the converter's keys through the window
// system rather than its reports:
//   - Linux input event codes (KEY_*), as the kernel's HID driver assigns them to usage
//     codes; an X11 or Wayland keycode is the input code + 8;
//   - Windows scan codes of set 1 as Raw Input and the key messages give them: the make
//     code, 0xE0NN for a key sent with the E0 prefix, 0xE11D for Pause (E1 1D 45).
// Where two usage codes share a code (0x31 and 0x32: KEY_BACKSLASH, scan code 0x2B), the code
// reads as the one a Japanese keyboard sends, 0x32 (the key table's "]"). Usage codes with no
// standard code in a table are not in it.
#pragma once

#include <cstdint>
#include <optional>

// The usage code of a Linux input event code, or nothing.
std::optional<std::uint8_t> UsageFromLinuxKey(unsigned code);
// The usage code of an X11 / Wayland keycode (Linux input code + 8), or nothing.
std::optional<std::uint8_t> UsageFromXkbKeycode(unsigned keycode);
// The Linux input event code of a usage code, or nothing.
std::optional<unsigned> LinuxKeyFromUsage(std::uint8_t usage);

// The usage code of a set-1 scan code (0x00NN, 0xE0NN, 0xE11D), or nothing.
std::optional<std::uint8_t> UsageFromWindowsScanCode(std::uint16_t scanCode);
// The set-1 scan code of a usage code, or nothing.
std::optional<std::uint16_t> WindowsScanCodeFromUsage(std::uint8_t usage);
