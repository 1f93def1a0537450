#include "link/HardwareId.h"

#include <algorithm>
#include <cstdio>

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

std::u16string HardwareIdMatchText(int vendorId, int productId)
{
    char text[32];
    std::snprintf(text, sizeof text, "vid_%04x&pid_%04x", static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool HardwareIdMatches(std::u16string_view ids, int vendorId, int productId)
{
    std::u16string first(ids.substr(0, ids.find(u'\0')));
    std::transform(first.begin(), first.end(), first.begin(), AsciiLower);
    return first.find(HardwareIdMatchText(vendorId, productId)) != std::u16string::npos;
}
