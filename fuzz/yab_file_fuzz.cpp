// SPDX-License-Identifier: GPL-2.0-or-later
// The layout file reader on arbitrary bytes (UTF-16 either way round, Shift-JIS, neither).
// A file that reads applies to an image, and the image's own file then reads back whole,
// without a problem, to the same maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "format/TextCodec.h"
#include "model/ConverterConfig.h"
#include "format/YabFile.h"

namespace {

std::u16string DecodeCp932(std::string_view bytes)
{
    return DecodeCodePageText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 932);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const YabImport import = ReadYab(std::string_view(reinterpret_cast<const char*>(data), size), DecodeCp932);
    ConfigImage image = ConverterConfig::Factory().image;
    const ConfigImage before = image;
    const std::size_t changed = ApplyYab(import, image);
    if (!import.readable && (changed != 0 || !(image == before)))
        std::abort();  // an unreadable file changes nothing

    const YabExport out = FormatYab(image, "fuzz");
    const YabImport again = ReadYab(out.bytes, DecodeCp932);
    if (!again.readable || !again.problems.empty())
        std::abort();
    // Keys written as "無" for want of a kana read back as kana code 1; every other key
    // keeps its code.
    ConfigImage back = image;
    ApplyYab(again, back);
    if (out.notes.empty() && !(back == image))
        std::abort();
    return 0;
}
