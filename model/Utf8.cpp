// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/Utf8.h"

#include <cstdio>

Utf8Char DecodeUtf8At(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return {};
    // char may be signed; without the cast a byte such as 0xE3 would compare as negative and pass
    // for ASCII.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    // Continuation bytes (0x80..0xBF), 0xC0 and 0xC1 (which could only start overlong forms) and
    // bytes above 0xF4 get length 0.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size())
        return {};
    // The mask keeps the lead byte's payload bits: for length 3 it is 0x0F. The bytes E3 81 8B
    // start with 3, grow to 0xC1 and end as 0x304B.
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The smallest code point that needs each length; a lower result is an overlong form, as E0 80
    // 80 would be for 0. The upper limit is still needed after the lead byte test, since F4 90 80
    // 80 decodes to 0x110000.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {};
    return {c, length};
}

void AppendUtf8(std::string& out, char32_t c)
{
    // The value is not checked here, so callers must pass a real code point; ToUtf8 replaces lone
    // surrogates before it calls.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+304B becomes E3 81 8B: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for the whole result: no character takes more UTF-16 units than it has UTF-8 bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8At(text, i);
        char32_t c = ch.length ? ch.code : 0xFFFD;
        // Malformed input advances by a single byte, so the loop always moves on and a text ending
        // in the cut-off E3 81 gives two U+FFFD.
        i += ch.length ? ch.length : 1;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper and lower 10 bits give the pair D83D DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    // A single unit needs at most three bytes and a surrogate pair four for its two units, so this
    // is never too small.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Steps over the low surrogate, which is already part of c.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8At(text, i);
        if (ch.length) {
            out.append(text.substr(i, ch.length));
            i += ch.length;
        } else {
            // These bytes are U+FFFD in UTF-8. One is written per rejected byte, so the result can
            // grow past the reserved size.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

namespace {

struct Composition {
    char32_t base;
    char32_t mark;
    char32_t composed;
};

// Every precomposed kana of normalisation form C with a sound mark, from Unicode's own tables.
constexpr Composition kKanaCompositions[] = {
    {0x304B, 0x3099, 0x304C}, {0x304D, 0x3099, 0x304E}, {0x304F, 0x3099, 0x3050}, {0x3051, 0x3099, 0x3052},
    {0x3053, 0x3099, 0x3054}, {0x3055, 0x3099, 0x3056}, {0x3057, 0x3099, 0x3058}, {0x3059, 0x3099, 0x305A},
    {0x305B, 0x3099, 0x305C}, {0x305D, 0x3099, 0x305E}, {0x305F, 0x3099, 0x3060}, {0x3061, 0x3099, 0x3062},
    {0x3064, 0x3099, 0x3065}, {0x3066, 0x3099, 0x3067}, {0x3068, 0x3099, 0x3069}, {0x306F, 0x3099, 0x3070},
    {0x306F, 0x309A, 0x3071}, {0x3072, 0x3099, 0x3073}, {0x3072, 0x309A, 0x3074}, {0x3075, 0x3099, 0x3076},
    {0x3075, 0x309A, 0x3077}, {0x3078, 0x3099, 0x3079}, {0x3078, 0x309A, 0x307A}, {0x307B, 0x3099, 0x307C},
    {0x307B, 0x309A, 0x307D}, {0x3046, 0x3099, 0x3094}, {0x309D, 0x3099, 0x309E}, {0x30AB, 0x3099, 0x30AC},
    {0x30AD, 0x3099, 0x30AE}, {0x30AF, 0x3099, 0x30B0}, {0x30B1, 0x3099, 0x30B2}, {0x30B3, 0x3099, 0x30B4},
    {0x30B5, 0x3099, 0x30B6}, {0x30B7, 0x3099, 0x30B8}, {0x30B9, 0x3099, 0x30BA}, {0x30BB, 0x3099, 0x30BC},
    {0x30BD, 0x3099, 0x30BE}, {0x30BF, 0x3099, 0x30C0}, {0x30C1, 0x3099, 0x30C2}, {0x30C4, 0x3099, 0x30C5},
    {0x30C6, 0x3099, 0x30C7}, {0x30C8, 0x3099, 0x30C9}, {0x30CF, 0x3099, 0x30D0}, {0x30CF, 0x309A, 0x30D1},
    {0x30D2, 0x3099, 0x30D3}, {0x30D2, 0x309A, 0x30D4}, {0x30D5, 0x3099, 0x30D6}, {0x30D5, 0x309A, 0x30D7},
    {0x30D8, 0x3099, 0x30D9}, {0x30D8, 0x309A, 0x30DA}, {0x30DB, 0x3099, 0x30DC}, {0x30DB, 0x309A, 0x30DD},
    {0x30A6, 0x3099, 0x30F4}, {0x30EF, 0x3099, 0x30F7}, {0x30F0, 0x3099, 0x30F8}, {0x30F1, 0x3099, 0x30F9},
    {0x30F2, 0x3099, 0x30FA}, {0x30FD, 0x3099, 0x30FE},
};

bool IsCombiningOrInvisible(char32_t c)
{
    // U+3099 and U+309A are the combining sound marks; the spacing forms U+309B and U+309C are
    // visible on their own and are not matched.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x20D0 && c <= 0x20FF) || c == 0x3099 || c == 0x309A || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0xFEFF;
}

}  // namespace

std::string ComposeKana(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8At(text, i);
        if (ch.length == 0) {
            // A malformed byte is copied unchanged; replacing it is left to ValidUtf8.
            out += text[i++];
            continue;
        }
        // At the end of the text this gives length 0, so the last character needs no test of its
        // own.
        const Utf8Char next = DecodeUtf8At(text, i + ch.length);
        const Composition* found = nullptr;
        if (next.length > 0 && (next.code == 0x3099 || next.code == 0x309A)) {
            for (const Composition& composition : kKanaCompositions) {
                // Each base and mark pair occurs once in the table, so searching on after a match
                // cannot change the result.
                if (composition.base == ch.code && composition.mark == next.code)
                    found = &composition;
            }
        }
        if (found) {
            AppendUtf8(out, found->composed);
            i += ch.length + next.length;
        } else {
            // Without a precomposed form only the base is copied; a mark after it, as in "あ"
            // U+3099, is copied on the next round and stays separate.
            out.append(text.substr(i, ch.length));
            i += ch.length;
        }
    }
    return out;
}

bool HasInvisibleCharacters(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8At(text, i);
        if (ch.length > 0 && IsCombiningOrInvisible(ch.code))
            return true;
        // Malformed bytes are stepped over one at a time and do not count as invisible.
        i += ch.length > 0 ? ch.length : 1;
    }
    return false;
}

std::string SpelledCodePoints(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8At(text, i);
        // The longest form, "U+10FFFF", takes nine bytes with its closing null.
        char spelled[16];
        if (ch.length > 0)
            std::snprintf(spelled, sizeof spelled, "U+%04X", static_cast<unsigned>(ch.code));
        else
            std::snprintf(spelled, sizeof spelled, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
        if (!out.empty())
            out += ' ';
        out += spelled;
        i += ch.length > 0 ? ch.length : 1;
    }
    return out;
}
