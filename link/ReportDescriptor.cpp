// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

enum ItemType { kMain = 0, kGlobal = 1, kLocal = 2 };

constexpr int kTagInput = 0x8;
constexpr int kTagOutput = 0x9;
constexpr int kTagReportSize = 0x7;
constexpr int kTagReportId = 0x8;
constexpr int kTagReportCount = 0x9;
constexpr int kTagPush = 0xA;
constexpr int kTagPop = 0xB;
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::size_t kMaxPushDepth = 32;

struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

int BytesFromBits(std::uint64_t bits)
{
    const std::uint64_t bytes = (bits + 7) / 8;
    return static_cast<int>(std::min<std::uint64_t>(bytes, 0x7FFFFFFF));
}

int Largest(const std::map<std::uint32_t, std::uint64_t>& bitsById)
{
    int largest = 0;
    for (const auto& [id, bits] : bitsById)
        largest = std::max(largest, BytesFromBits(bits));
    return largest;
}

}  // namespace

ReportLengths PayloadLengthsFromDescriptor(const std::uint8_t* descriptor, std::size_t length)
{
    Globals globals;
    std::vector<Globals> stack;
    std::map<std::uint32_t, std::uint64_t> inputBits;
    std::map<std::uint32_t, std::uint64_t> outputBits;

    std::size_t pos = 0;
    while (pos < length) {
        const std::uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            // Long item: prefix, data size, tag, data. It carries nothing that sizes a report.
            if (pos + 3 > length)
                break;
            const std::size_t dataSize = descriptor[pos + 1];
            if (pos + 3 + dataSize > length)
                break;
            pos += 3 + dataSize;
            continue;
        }
        static constexpr std::size_t kSizes[4] = {0, 1, 2, 4};
        const std::size_t size = kSizes[prefix & 0x3];
        const int type = (prefix >> 2) & 0x3;
        const int tag = prefix >> 4;
        if (pos + 1 + size > length)
            break;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + size;

        if (type == kGlobal) {
            switch (tag) {
            case kTagReportSize: globals.reportSize = value; break;
            case kTagReportCount: globals.reportCount = value; break;
            case kTagReportId: globals.reportId = value; break;
            case kTagPush:
                if (stack.size() < kMaxPushDepth)
                    stack.push_back(globals);
                break;
            case kTagPop:
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == kMain && (tag == kTagInput || tag == kTagOutput)) {
            auto& bits = tag == kTagInput ? inputBits : outputBits;
            bits[globals.reportId] += static_cast<std::uint64_t>(globals.reportSize) * globals.reportCount;
        }
    }
    return ReportLengths{Largest(inputBits), Largest(outputBits)};
}
