// SPDX-License-Identifier: GPL-2.0-or-later
// The version text decoded with iconv (glibc knows the Windows code pages as CPnnn).
#include "format/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace {

constexpr unsigned kConverterCodePage = 932;

std::u16string AsciiOnly(const std::uint8_t* bytes, std::size_t length)
{
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(bytes[i] < 0x80 ? static_cast<char16_t>(bytes[i]) : u'\uFFFD');
    return text;
}

}  // namespace

std::u16string DecodeCodePageText(const std::uint8_t* bytes, std::size_t length, unsigned codePage)
{
    const std::string from = "CP" + std::to_string(codePage);
    iconv_t cd = ::iconv_open("UTF-16LE", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return AsciiOnly(bytes, length);

    std::u16string text;
    // Every character these code pages encode is in the Basic Multilingual Plane and takes
    // at least one byte, so 2 output bytes per input byte always suffice; a surrogate pair
    // from some other code page still fits, since it takes more than one input byte there.
    std::string out(2 * length + 4, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = length;
    while (inLeft > 0) {
        char* outPos = out.data();
        std::size_t outLeft = out.size();
        const std::size_t done = ::iconv(cd, &in, &inLeft, &outPos, &outLeft);
        const int err = errno;
        const std::size_t produced = out.size() - outLeft;
        for (std::size_t i = 0; i + 1 < produced; i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[i]) |
                                                 static_cast<unsigned char>(out[i + 1]) << 8));
        if (done != static_cast<std::size_t>(-1))
            break;
        if (err == E2BIG)
            continue;
        // EILSEQ (no character starts here) or EINVAL (cut off at the end): one
        // replacement character for this byte, then go on with the next one.
        text.push_back(u'\uFFFD');
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return text;
}

std::u16string DecodeVersionText(const std::uint8_t* bytes, std::size_t length)
{
    return DecodeCodePageText(bytes, length, kConverterCodePage);
}
