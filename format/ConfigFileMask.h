// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration file reader's guard against a fault of the TOML library it is built with.
//
// toml++ tests characters against a table of Unicode white space whose lookup has undefined
// behaviour for many non-ASCII characters, kana among them. It tests every character it meets
// between tokens and while it scans a value (in a broken file that can be any character),
// and, in a valid file, one inside a string: the first character of a line continued by a
// backslash in a """ string. So the library only ever sees a masked copy of a file: each
// non-ASCII character that is not white space written as two private-use characters, one for
// its high bits and one for its low bits, above the table's range. Lines stay the same and
// different names stay different, so a file is valid or broken, on the same line, exactly as
// it would be; the reader turns names, texts and the library's messages back into the file's
// characters where it reads them.
//
// The private-use characters are chosen for each file among those no \U escape of the file
// gives, so a character that an escape gives is never taken for half of a masked one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

// Built and checked against toml++ 3.3.0 (Debian 12). Another version may have the fault
// fixed, or others: check the masking (and the continued-line rule in the reader) before
// moving on.
static_assert(TOML_LIB_MAJOR == 3 && TOML_LIB_MINOR == 3 && TOML_LIB_PATCH == 0,
              "configuration file masking was checked against toml++ 3.3.0 only");

class MaskedToml {
public:
    explicit MaskedToml(std::string_view text);

    // What the library is given.
    const std::string& Text() const { return m_masked; }

    // A name, a text or a message of the library with the file's characters. atError is the
    // character masked where the library stopped: a message may name its first half alone.
    std::string Unmasked(std::string_view masked, std::optional<char32_t> atError = std::nullopt) const;
    std::string KeyOf(const toml::key& key) const { return Unmasked(key.str()); }
    // The text of a string value; nothing for any other value.
    std::optional<std::string> StringOf(const toml::node& node) const;

    // The file's character masked at a line and column (both from 1, columns counted in
    // characters) of the masked copy, when a masked character is there.
    std::optional<char32_t> CharacterAt(std::size_t line, std::size_t column) const;
    // Whether a character of the masked copy is the first half of a masked character.
    bool IsMasked(char32_t c) const { return c >= m_high && c < m_high + kHighCount; }

    // The byte offset in the masked copy of a position the library gives (line and column
    // from 1, columns in characters); the end of the copy for a position past it.
    std::size_t OffsetOf(const toml::source_position& position) const;

    static constexpr char32_t kHighCount = (0x10FFFF >> 10) + 1;  // the code point's bits 10..20
    static constexpr char32_t kLowCount = 0x400;                   // its bits 0..9

private:
    char32_t m_high;  // first of the characters for the high bits
    char32_t m_low;   // first of the characters for the low bits
    std::string m_masked;
};

// The non-ASCII characters the library takes for white space (and looks up safely).
bool IsNonAsciiTomlSpace(char32_t c);
