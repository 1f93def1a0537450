// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/HardwareId.h"

#include <algorithm>
#include <cstdio>

namespace {

// Decides whether a device is the wanted one from text its platform supplies, with no I/O and no
// state kept between calls. One path builds a lower-case search text and looks for it in a lowered
// copy of the first ID; the other splits a line at its colons and compares the fields as numbers,
// so letter case and leading zeros don't matter there.
constexpr unsigned long kBusUsb = 0x0003;

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// One to eight hexadecimal digits, in either letter case.
bool ParseHex(std::string_view text, unsigned long& value)
{
    // Eight digits fill 32 bits, so value cannot overflow even where unsigned long is that narrow.
    // On a false return value may hold a partial result.
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return true;
}

}  // namespace

std::u16string HardwareIdMatchText(int vendorId, int productId)
{
    // The longest text, with eight digits in both numbers, takes 25 characters and the final zero,
    // so it fits. 0x0AED and 0x0011 give "vid_0aed&pid_0011".
    char text[32];
    std::snprintf(text, sizeof text, "vid_%04x&pid_%04x", static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool HardwareIdMatches(std::u16string_view ids, int vendorId, int productId)
{
    // Without a zero, find gives npos and substr takes the whole text; empty ids leave an empty
    // string, which cannot match.
    std::u16string first(ids.substr(0, ids.find(u'\0')));
    std::transform(first.begin(), first.end(), first.begin(), AsciiLower);
    return first.find(HardwareIdMatchText(vendorId, productId)) != std::u16string::npos;
}

bool UeventMatches(std::string_view text, int vendorId, int productId)
{
    constexpr std::string_view key = "HID_ID=";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // After a last line without a newline this is one past the size, and the loop condition
        // ends the search before substr could throw.
        start = end + 1;
        if (line.substr(0, key.size()) != key)
            continue;
        const std::string_view id = line.substr(key.size());
        const std::size_t first = id.find(':');
        const std::size_t second = first == std::string_view::npos ? first : id.find(':', first + 1);
        if (second == std::string_view::npos)
            return false;
        unsigned long bus = 0, vendor = 0, product = 0;
        // The third field runs to the end of the line, so a further colon or a trailing carriage
        // return fails as a non-digit. "0003:00000AED:00000011" gives 3, 0xAED and 0x11.
        if (!ParseHex(id.substr(0, first), bus) || !ParseHex(id.substr(first + 1, second - first - 1), vendor) ||
            !ParseHex(id.substr(second + 1), product))
            return false;
        return bus == kBusUsb && vendor == static_cast<unsigned long>(vendorId) &&
               product == static_cast<unsigned long>(productId);
    }
    return false;
}
