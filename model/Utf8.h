// UTF-16 to UTF-8 for the texts of the tables, and a check that keeps text from elsewhere
// valid UTF-8 before it goes into a file.
#pragma once

#include <string>
#include <string_view>

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// The text with every byte sequence that is not well-formed UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF included) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);
