// SPDX-License-Identifier: GPL-2.0-or-later
// Report lengths from arbitrary report descriptor bytes: the walk stays within the bytes it
// is given, the lengths are never negative, and a descriptor cut short never describes longer
// reports than the whole one (items only ever add bits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ReportLengths lengths = PayloadLengthsFromDescriptor(data, size);
    if (lengths.input < 0 || lengths.output < 0)
        std::abort();
    const ReportLengths shorter = PayloadLengthsFromDescriptor(data, size / 2);
    if (shorter.input < 0 || shorter.output < 0 || shorter.input > lengths.input || shorter.output > lengths.output)
        std::abort();
    return 0;
}
