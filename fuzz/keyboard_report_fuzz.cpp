// SPDX-License-Identifier: GPL-2.0-or-later
// A keyboard interface's report descriptor and a run of its reports, all arbitrary bytes:
// the input is the descriptor's length (two bytes, little-endian), the descriptor, then
// reports, each its length (one byte) and its bytes. Whatever the bytes, the walk stays
// within them; a layout that is found fits in its report; a report that is taken says what
// is held in order and once; and the presses and releases a run of reports makes lead from
// each state to the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/KeyboardReport.h"
#include "link/ReportDescriptor.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The state the events lead to from `from`.
KeyboardState Apply(KeyboardState from, const std::vector<KeyEvent>& events)
{
    for (const KeyEvent& event : events) {
        if (event.usage >= 0xE0 && event.usage <= 0xE7) {
            const auto bit = static_cast<std::uint8_t>(1u << (event.usage - 0xE0));
            Check(((from.modifiers & bit) != 0) != event.pressed);  // a press of a key not held, and back
            from.modifiers = event.pressed ? from.modifiers | bit : from.modifiers & static_cast<std::uint8_t>(~bit);
        } else {
            const auto it = std::lower_bound(from.keys.begin(), from.keys.end(), event.usage);
            const bool held = it != from.keys.end() && *it == event.usage;
            Check(held != event.pressed);
            if (event.pressed)
                from.keys.insert(it, event.usage);
            else
                from.keys.erase(it);
        }
    }
    return from;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t descriptorLength = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const std::uint8_t* descriptor = data + 2;
    const KeyboardDescriptor parsed = ParseKeyboardDescriptor(descriptor, descriptorLength);
    if (parsed.error != KeyboardDescriptorError::None)
        return 0;

    const KeyboardLayout& layout = parsed.layout;
    Check(DeclaresKeyboard(descriptor, descriptorLength));
    Check(!DescriptorFitsConverter(descriptor, descriptorLength));
    Check(layout.length >= 1 && layout.length <= 4096 + 1);
    const std::uint64_t bits = 8ull * (layout.length - (layout.reportId != 0 ? 1 : 0));
    for (const KeyboardLayout::Bit& bit : layout.bits)
        Check(bit.offset < bits);
    for (const KeyboardLayout::Array& array : layout.arrays)
        Check(array.size >= 1 && array.size <= 32 && array.offset + std::uint64_t{array.size} * array.count <= bits);

    KeyTracker tracker;
    for (std::size_t pos = 2 + descriptorLength; pos < size;) {
        const std::size_t length = std::min<std::size_t>(data[pos], size - pos - 1);
        const std::vector<std::uint8_t> report(data + pos + 1, data + pos + 1 + length);
        pos += 1 + length;
        const KeyboardReportResult result = ParseKeyboardReport(layout, report.data(), report.size());
        if (result.error != KeyboardReportError::None)
            continue;
        Check(report.size() == layout.length);
        const std::vector<std::uint8_t>& keys = result.state.keys;
        Check(std::is_sorted(keys.begin(), keys.end()) && std::adjacent_find(keys.begin(), keys.end()) == keys.end());
        for (std::uint8_t key : keys)
            Check(key > 0x03 && (key < 0xE0 || key > 0xE7));
        const KeyboardState before = tracker.State();
        Check(Apply(before, tracker.Update(result.state)) == result.state);
    }
    return 0;
}
