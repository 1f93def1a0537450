// SPDX-License-Identifier: GPL-2.0-or-later
// A hidraw entry's uevent text and a SetupAPI hardware ID list made of arbitrary bytes,
// matched against the converter's vendor and product.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "link/HardwareId.h"

namespace {

constexpr int kVendorId = 0x0AED;
constexpr int kProductId = 0x0011;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool matches = UeventMatches(text, kVendorId, kProductId);

    // Lines before the first HID_ID line and anything after it do not change the outcome.
    if (UeventMatches("DRIVER=hid-generic\n" + std::string(text), kVendorId, kProductId) != matches)
        std::abort();
    const std::size_t line = text.substr(0, 7) == "HID_ID=" ? 0 : text.find("\nHID_ID=");
    if (line != std::string_view::npos) {
        const std::size_t end = text.find('\n', line + 1);
        if (end != std::string_view::npos &&
            UeventMatches(std::string(text) + "HID_ID=0003:00000AED:00000011\n", kVendorId, kProductId) != matches)
            std::abort();
    } else if (matches) {
        std::abort();  // no HID_ID line, nothing to match
    }

    std::u16string ids(size / 2, u'\0');
    if (!ids.empty())
        std::memcpy(ids.data(), data, ids.size() * sizeof(char16_t));
    HardwareIdMatches(ids, kVendorId, kProductId);
    return 0;
}
