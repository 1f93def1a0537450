// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's version text widened from code pages 932 (Shift-JIS, Microsoft's variant)
// and 1252, with a replacement character for each byte that begins no character.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "format/TextCodec.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Checks how bytes in a legacy code page become UTF-16. A table of byte strings with their
// expected text feeds one parameterized test, where the code page is given explicitly. The version
// text has no such argument, so its tests run one fixed byte string under different locales: on
// Windows the result follows the calling thread's locale, elsewhere it stays code page 932. Both
// put the previous locale back, since it outlives the test.
struct CodecCase {
    // Becomes the test's name suffix, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    unsigned codePage;
    std::string bytes;
    std::u16string text;
};

// A lead byte without a valid trail costs one replacement character, and decoding resumes at the
// very next byte: 81 20 42 gives U+FFFD, a space and "B", and the unassigned pair 85 40 gives
// U+FFFD and "@".
const CodecCase kCodecCases[] = {
    {"Empty", 932, "", u""},
    {"Ascii932", 932, "Ver 1.00 \\~", u"Ver 1.00 \\~"},
    {"Kanji932", 932, "\x90\x65\x8E\x77\x83\x56\x83\x74\x83\x67", u"親指シフト"},
    {"HalfWidthKana932", 932, "\xB6\xC5", u"ｶﾅ"},
    // Characters only Microsoft's variant has, or maps differently from plain Shift-JIS.
    {"MicrosoftVariant932", 932, "\x87\x40\x81\x60\xFA\x40", u"①～ⅰ"},
    {"LeadByteCutOffAtTheEnd932", 932, "A\x90", u"A\uFFFD"},
    {"LeadByteWithoutTrail932", 932, "\x81 B", u"\uFFFD B"},
    {"UnassignedPair932", 932, "\x85\x40x", u"\uFFFD@x"},
    {"Western1252", 1252, "caf\xE9 \x80 \x9F", u"café € Ÿ"},
    {"KanjiBytesIn1252", 1252, "\x8E\x77\x83", u"Žwƒ"},
    {"UnknownCodePageKeepsAscii", 12345, "A\xE9z", u"A\uFFFDz"},
};

class LinkTextCodecTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(LinkTextCodecTest, DecodesInTheCodePage)
{
    const CodecCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(DecodeCodePageText(bytes, c.bytes.size(), c.codePage), c.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, LinkTextCodecTest, ::testing::ValuesIn(kCodecCases),
                         [](const auto& info) { return std::string(info.param.name); });

const std::string kJapaneseVersion = "\x90\x65\x8E\x77 Ver1.0";  // 親指 in code page 932

#ifdef _WIN32

// Sets the calling thread's locale and puts the previous one back.
class ThreadLocale {
public:
    // The previous locale is read in the initializer list, before the body changes it; the
    // destructor depends on that order.
    explicit ThreadLocale(LCID locale) : m_previous(::GetThreadLocale()) { m_ok = ::SetThreadLocale(locale) != 0; }
    ~ThreadLocale() { ::SetThreadLocale(m_previous); }
    bool Ok() const { return m_ok; }

private:
    LCID m_previous;
    bool m_ok = false;
};

TEST(LinkTextCodec, VersionTextFollowsTheThreadsAnsiCodePage)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(kJapaneseVersion.data());
    {
        // The inner block ends this object's life, restoring the thread's locale before the
        // English case begins.
        ThreadLocale japanese(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT));
        ASSERT_TRUE(japanese.Ok());
        EXPECT_EQ(DecodeVersionText(bytes, kJapaneseVersion.size()), u"親指 Ver1.0");
    }
    {
        ThreadLocale english(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
        ASSERT_TRUE(english.Ok());
        // The same bytes read one by one in code page 1252: 90 becomes U+0090, 65 "e", 8E U+017D
        // and 77 "w".
        EXPECT_EQ(DecodeVersionText(bytes, kJapaneseVersion.size()), u"\u0090e\u017Dw Ver1.0");
    }
}

#else

TEST(LinkTextCodec, VersionTextIsCodePage932WhateverTheLocale)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(kJapaneseVersion.data());
    // Copied into a string because later setlocale calls may overwrite the buffer the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        // A null result means the system lacks this locale and nothing was changed, so it is
        // skipped rather than failed.
        if (std::setlocale(LC_CTYPE, locale) == nullptr)
            continue;
        EXPECT_EQ(DecodeVersionText(bytes, kJapaneseVersion.size()), u"親指 Ver1.0") << locale;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

#endif

}  // namespace
