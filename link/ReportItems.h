// SPDX-License-Identifier: GPL-2.0-or-later
// The short items of a HID report descriptor, one by one: what the report length walk
// (ReportDescriptor.cpp) and the keyboard layout walk (KeyboardReport.cpp) both read. Only
// link/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reportitems {

enum Type { kMain = 0, kGlobal = 1, kLocal = 2 };

struct Item {
    int type;
    int tag;
    std::uint32_t value;       // the data, unsigned, little-endian
    std::int32_t signedValue;  // the same, sign-extended from its size
    std::size_t size;          // 0, 1, 2 or 4 bytes
};

// Calls visit for each short item within length bytes. A long item (prefix 0xFE) carries
// nothing either walk reads and is skipped; an item cut short by the end ends the walk.
template <typename Visit>
void Walk(const std::uint8_t* descriptor, std::size_t length, Visit visit)
{
    constexpr std::uint8_t kLongItemPrefix = 0xFE;
    std::size_t pos = 0;
    while (pos < length) {
        const std::uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            if (pos + 3 > length)
                return;
            const std::size_t dataSize = descriptor[pos + 1];
            if (pos + 3 + dataSize > length)
                return;
            pos += 3 + dataSize;
            continue;
        }
        static constexpr std::size_t kSizes[4] = {0, 1, 2, 4};
        const std::size_t size = kSizes[prefix & 0x3];
        if (pos + 1 + size > length)
            return;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
        std::int32_t signedValue = static_cast<std::int32_t>(value);
        if (size == 1)
            signedValue = static_cast<std::int8_t>(value);
        else if (size == 2)
            signedValue = static_cast<std::int16_t>(value);
        pos += 1 + size;
        visit(Item{(prefix >> 2) & 0x3, prefix >> 4, value, signedValue, size});
    }
}

}  // namespace reportitems
