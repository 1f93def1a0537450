// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 and UTF-16 for the texts of the tables and the files, and a check that keeps text
// from elsewhere valid UTF-8 before it goes into a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One character of UTF-8 text: its code point and its length in bytes.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;  // 0: no well-formed character starts there
};

// The well-formed character (shortest form, no surrogate, nothing past U+10FFFF; ASCII
// included) that starts at text[at]; none at or past the end.
Utf8Char DecodeUtf8At(std::string_view text, std::size_t at);

// Appends the UTF-8 form of a code point up to U+10FFFF.
void AppendUtf8(std::string& out, char32_t c);

// UTF-8 to UTF-16; a byte that begins no well-formed character becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// The text with every byte sequence that is not well-formed UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF included) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The text with each kana followed by a combining voiced or semi-voiced sound mark
// (U+3099, U+309A) written as the one precomposed kana, as Unicode normalisation form C
// has it: "か" U+3099 becomes "が". Names typed on some systems (macOS file names, text
// pasted from there) arrive decomposed and would otherwise not match a name that looks the same.
std::string ComposeKana(std::string_view text);

// Whether the text holds a character that is not seen on its own: a combining mark, a
// zero-width or direction character, a byte-order mark.
bool HasInvisibleCharacters(std::string_view text);

// Each character of the text as its code point, "U+304B U+3099"; bytes that are not UTF-8
// as "0xE3".
std::string SpelledCodePoints(std::string_view text);
