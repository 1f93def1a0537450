// SPDX-License-Identifier: GPL-2.0-or-later
// The version text decoded with MultiByteToWideChar.
#include "format/TextCodec.h"

#include <windows.h>

#include <climits>

namespace {

// Widens one piece; false when it holds a byte sequence that is no character.
bool Widen(unsigned codePage, const std::uint8_t* bytes, int length, std::u16string& text)
{
    const auto* in = reinterpret_cast<const char*>(bytes);
    const int needed = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in, length, nullptr, 0);
    if (needed <= 0)
        return false;
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(needed));
    const int got = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in, length,
                                          reinterpret_cast<wchar_t*>(text.data() + at), needed);
    text.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
    return got > 0;
}

// The code page CP_THREAD_ACP stands for: the ANSI code page of the thread's locale.
unsigned ThreadAnsiCodePage()
{
    DWORD codePage = 0;
    if (::GetLocaleInfoW(::GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                         reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t)) > 0 &&
        codePage != 0)
        return codePage;
    return ::GetACP();
}

}  // namespace

std::u16string DecodeCodePageText(const std::uint8_t* bytes, std::size_t length, unsigned codePage)
{
    std::u16string text;
    if (length == 0)
        return text;
    // A number from here on, for the lead-byte test below.
    if (codePage == CP_THREAD_ACP)
        codePage = ThreadAnsiCodePage();
    else if (codePage == CP_ACP)
        codePage = ::GetACP();
    CPINFO info{};
    if (!::GetCPInfo(codePage, &info)) {
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(bytes[i] < 0x80 ? static_cast<char16_t>(bytes[i]) : u'\uFFFD');
        return text;
    }
    if (length <= INT_MAX && Widen(codePage, bytes, static_cast<int>(length), text))
        return text;

    // Something does not decode: character by character, so that each bad byte becomes
    // one U+FFFD and the rest still reads (MultiByteToWideChar alone would either fail
    // the whole text or put the code page's default character in its place).
    text.clear();
    for (std::size_t pos = 0; pos < length;) {
        const bool lead = pos + 1 < length && ::IsDBCSLeadByteEx(codePage, bytes[pos]);
        if (lead && Widen(codePage, bytes + pos, 2, text)) {
            pos += 2;
        } else if (!lead && Widen(codePage, bytes + pos, 1, text)) {
            pos += 1;
        } else {
            text.push_back(u'\uFFFD');
            pos += 1;
        }
    }
    return text;
}

std::u16string DecodeVersionText(const std::uint8_t* bytes, std::size_t length)
{
    return DecodeCodePageText(bytes, length, CP_THREAD_ACP);
}
