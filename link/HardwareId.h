// SPDX-License-Identifier: GPL-2.0-or-later
// Matching a device's hardware IDs (as Windows' SetupAPI lists them, or as the HID_ID line
// of a Linux hidraw entry's uevent gives them) against a vendor and product. Plain C++ so
// that it is tested on every platform.
#pragma once

#include <string>
#include <string_view>

// "vid_xxxx&pid_yyyy" in lower case, with (at least) four hexadecimal digits each.
std::u16string HardwareIdMatchText(int vendorId, int productId);

// ids is the SPDRP_HARDWAREID multi-string: strings each ended by a zero, the list ended by
// an empty string (a missing final zero is tolerated). Only the first string counts, the
// most specific ID (for example HID\VID_0AED&PID_0011&REV_0100): it matches when it
// contains the match text in any letter case.
bool HardwareIdMatches(std::u16string_view ids, int vendorId, int productId);

// uevent is the text of a hidraw entry's device/uevent file, KEY=VALUE lines. It matches when
// its first HID_ID line is HID_ID=BUS:VENDOR:PRODUCT, each one to eight hexadecimal digits,
// with the USB bus (0003) and the given vendor and product. Other buses (Bluetooth, I2C)
// have vendor numbers of their own and never match; a malformed HID_ID line never matches.
bool UeventMatches(std::string_view uevent, int vendorId, int productId);
