// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

#include "link/HidDevice.h"
#include "link/KeyboardReport.h"
#include "link/ReportItems.h"

namespace {

// Computes the largest input and output payload a report descriptor declares and decides from them
// whether an interface can carry the exchanges. One walk keeps the global values in force; each
// input or output item adds its bits to a total per report ID, and the largest total, rounded up
// to bytes, is the length. The fit test bounds both lengths and rules out keyboards by a separate
// check of the same bytes.
constexpr int kTagInput = 0x8;
constexpr int kTagOutput = 0x9;
constexpr int kTagReportSize = 0x7;
constexpr int kTagReportId = 0x8;
constexpr int kTagReportCount = 0x9;
constexpr int kTagPush = 0xA;
constexpr int kTagPop = 0xB;
constexpr std::size_t kMaxPushDepth = 32;

struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Rounds up, so 9 bits take (9 + 7) / 8 = 2 bytes. The cap keeps an absurd total from turning
// negative in the int.
int BytesFromBits(std::uint64_t bits)
{
    const std::uint64_t bytes = (bits + 7) / 8;
    return static_cast<int>(std::min<std::uint64_t>(bytes, 0x7FFFFFFF));
}

// An empty map gives 0, which is how a descriptor without output items fails the fit test.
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

    reportitems::Walk(descriptor, length, [&](const reportitems::Item& item) {
        // The type must be tested before the tag: 0x8 is Input among main items but Report ID
        // among globals.
        if (item.type == reportitems::kGlobal) {
            switch (item.tag) {
            case kTagReportSize: globals.reportSize = item.value; break;
            case kTagReportCount: globals.reportCount = item.value; break;
            case kTagReportId: globals.reportId = item.value; break;
            case kTagPush:
                // A push beyond 32 saved states is ignored, which bounds the stack whatever the
                // descriptor holds.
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
        } else if (item.type == reportitems::kMain && (item.tag == kTagInput || item.tag == kTagOutput)) {
            auto& bits = item.tag == kTagInput ? inputBits : outputBits;
            // Widened before multiplying, since both factors may fill 32 bits. Size 8 and count 64
            // add 512 bits, 64 bytes, to the current ID.
            bits[globals.reportId] += static_cast<std::uint64_t>(globals.reportSize) * globals.reportCount;
        }
    });
    return ReportLengths{Largest(inputBits), Largest(outputBits)};
}

bool DescriptorFitsConverter(const std::uint8_t* descriptor, std::size_t length)
{
    const ReportLengths lengths = PayloadLengthsFromDescriptor(descriptor, length);
    const auto fits = [](int payload) {
        return payload >= CHidDevice::kReplyLength && payload <= CHidDevice::kMaxReportLength;
    };
    return fits(lengths.input) && fits(lengths.output) && !DeclaresKeyboard(descriptor, length);
}
