// SPDX-License-Identifier: GPL-2.0-or-later
// Widening of the converter's 8-bit version text to UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The version text as the converter sends it: on Windows in the thread's ANSI code page;
// elsewhere in code page 932 (Shift-JIS, Microsoft's variant), the Japanese converter's,
// whatever the locale's character set.
std::u16string DecodeVersionText(const std::uint8_t* bytes, std::size_t length);

// 8-bit text in a Windows code page (932, 1252, ...). A byte that does not begin a valid
// character becomes one U+FFFD and decoding goes on with the next byte; an unknown code
// page keeps ASCII bytes and turns every other byte into U+FFFD.
std::u16string DecodeCodePageText(const std::uint8_t* bytes, std::size_t length, unsigned codePage);
