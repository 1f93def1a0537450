// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/ConfigFileMask.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/Utf8.h"

namespace {

// The private-use planes 15 and 16 hold this many runs of kHighCount characters.
constexpr char32_t kPrivateUseStart = 0xF0000;
constexpr std::size_t kRuns = (0x10FFFE - kPrivateUseStart) / MaskedToml::kHighCount;

// The non-ASCII character that starts at text[at] and its length in bytes, or a length of
// 0 where none does (ASCII, bytes that are not UTF-8, the end of the text).
std::pair<char32_t, std::size_t> NonAsciiAt(std::string_view text, std::size_t at)
{
    const Utf8Char ch = DecodeUtf8At(text, at);
    if (ch.length == 0 || ch.code < 0x80)
        return {0, 0};
    return {ch.code, ch.length};
}

// The runs of private-use characters that no \U escape of the text gives (looked for
// anywhere: one in a comment only costs a run).
std::array<bool, kRuns> RunsFree(std::string_view text)
{
    std::array<bool, kRuns> free{};
    free.fill(true);
    for (std::size_t at = text.find("\\U"); at != std::string_view::npos; at = text.find("\\U", at + 2)) {
        char32_t code = 0;
        std::size_t digits = 0;
        for (; digits < 8 && at + 2 + digits < text.size(); ++digits) {
            const char c = text[at + 2 + digits];
            const int value = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (value < 0)
                break;
            code = code << 4 | static_cast<char32_t>(value);
        }
        if (digits == 8 && code >= kPrivateUseStart && code - kPrivateUseStart < kRuns * MaskedToml::kHighCount)
            free[(code - kPrivateUseStart) / MaskedToml::kHighCount] = false;
    }
    return free;
}

}  // namespace

bool IsNonAsciiTomlSpace(char32_t c)
{
    return c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 ||
           c == 0xFEFF;
}

MaskedToml::MaskedToml(std::string_view text)
{
    // The first two free runs; a file whose escapes leave fewer (more than a hundred escapes
    // of private-use characters, written to defeat this) takes the first two.
    const std::array<bool, kRuns> free = RunsFree(text);
    std::size_t runs[2] = {0, 1};
    for (std::size_t run = 0, found = 0; run < kRuns && found < 2; ++run) {
        if (free[run])
            runs[found++] = run;
    }
    m_high = kPrivateUseStart + static_cast<char32_t>(runs[0]) * kHighCount;
    m_low = kPrivateUseStart + static_cast<char32_t>(runs[1]) * kHighCount;

    m_masked.reserve(2 * text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = NonAsciiAt(text, i);
        if (length == 0) {
            m_masked += text[i++];  // ASCII, or not UTF-8: the library says so itself
        } else if (IsNonAsciiTomlSpace(c)) {
            m_masked += text.substr(i, length);
            i += length;
        } else {
            AppendUtf8(m_masked, m_high + (c >> 10));
            AppendUtf8(m_masked, m_low + (c & 0x3FF));
            i += length;
        }
    }
}

std::string MaskedToml::Unmasked(std::string_view what, std::optional<char32_t> atError) const
{
    std::string out;
    for (std::size_t i = 0; i < what.size();) {
        const auto [high, highLength] = NonAsciiAt(what, i);
        if (highLength > 0 && IsMasked(high)) {
            const auto [low, lowLength] = NonAsciiAt(what, i + highLength);
            if (lowLength > 0 && low >= m_low && low < m_low + kLowCount) {
                AppendUtf8(out, ((high - m_high) << 10) | (low - m_low));
                i += highLength + lowLength;
                continue;
            }
            if (atError && (*atError >> 10) == high - m_high) {
                AppendUtf8(out, *atError);
                i += highLength;
                continue;
            }
        }
        out += what[i++];
    }
    return out;
}

std::optional<std::string> MaskedToml::StringOf(const toml::node& node) const
{
    if (const toml::value<std::string>* text = node.as_string())
        return Unmasked(text->get());
    return std::nullopt;
}

std::size_t MaskedToml::OffsetOf(const toml::source_position& position) const
{
    std::size_t i = 0;
    for (std::size_t line = 1; line < position.line && i < m_masked.size(); ++i) {
        if (m_masked[i] == '\n')
            ++line;
    }
    for (std::size_t column = 1; column < position.column && i < m_masked.size() && m_masked[i] != '\n'; ++column)
        i += std::max<std::size_t>(1, DecodeUtf8At(m_masked, i).length);
    return i;
}

std::optional<char32_t> MaskedToml::CharacterAt(std::size_t line, std::size_t column) const
{
    const std::size_t i = OffsetOf({static_cast<toml::source_index>(line), static_cast<toml::source_index>(column)});
    if (i >= m_masked.size() || m_masked[i] == '\n')
        return std::nullopt;
    const auto [high, length] = NonAsciiAt(m_masked, i);
    if (length == 0 || !IsMasked(high))
        return std::nullopt;
    const auto [low, lowLength] = NonAsciiAt(m_masked, i + length);
    if (lowLength == 0 || low < m_low || low >= m_low + kLowCount)
        return std::nullopt;
    return ((high - m_high) << 10) | (low - m_low);
}
