// SPDX-License-Identifier: GPL-2.0-or-later
// Report lengths of a HID interface, computed from its report descriptor the way the HID
// class driver computes them: per report type and report ID, the bits of all main items of
// that type, in whole bytes; the payload length is the largest of them. And whether the
// interface is the converter's settings interface.
#pragma once

#include <cstddef>
#include <cstdint>

struct ReportLengths {
    int input = 0;   // largest input report payload, bytes after the report ID
    int output = 0;  // largest output report payload
};

// Reads items only within length bytes; a truncated item ends the walk.
ReportLengths PayloadLengthsFromDescriptor(const std::uint8_t* descriptor, std::size_t length);

// Whether an interface with this report descriptor carries the converter's exchanges: input
// and output payloads of at least CHidDevice::kReplyLength bytes and at most
// CHidDevice::kMaxReportLength, and no keyboard collection. The converter is a keyboard too,
// and its keyboard interface has the same vendor and product: that one is never opened for
// settings.
bool DescriptorFitsConverter(const std::uint8_t* descriptor, std::size_t length);
