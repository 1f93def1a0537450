// SPDX-License-Identifier: GPL-2.0-or-later
// What a platform back-end of CHidDevice provides. Only link/ includes this header; one
// back-end file implements it (HidDeviceLinux.cpp or HidDeviceWin.cpp, chosen by the build).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/HidDevice.h"
#include "link/LinkStatus.h"

namespace hidnative {

using Clock = std::chrono::steady_clock;
using NativePtr = std::unique_ptr<CHidDevice::Native, CHidDevice::NativeDeleter>;

// Report payload lengths (bytes after the report ID), as the device describes them.
struct Lengths {
    int input = 0;
    int output = 0;
};

// Outcome of one read or write: on success, count is the number of bytes moved.
struct Io {
    LinkStatus status;
    std::size_t count = 0;
};

// The first matching device's path (see CHidDevice::FindDevice): among the interfaces of that
// vendor and product, the first that carries the converter's exchanges (never its keyboard
// interface).
int Find(int vendorId, int productId, std::string& path);

// The first interface of that vendor and product whose report descriptor declares a keyboard
// (see KeyboardReader::Find).
int FindKeyboard(int vendorId, int productId, std::string& path);

// Opens, checks and locks the device at path, and learns its report lengths. Lengths over
// CHidDevice::kMaxReportLength are refused before anything is allocated for them.
LinkStatus Open(const std::string& path, NativePtr& native, Lengths& lengths);

// Opens the interface at path for reading only, without the device lock, and gives its
// report descriptor. Nothing is ever written through it.
LinkStatus OpenReadOnly(const std::string& path, NativePtr& native, std::vector<std::uint8_t>& descriptor);

// Writes one whole report (report ID first) by the deadline. A report that goes out only in
// part is a failure.
Io Write(CHidDevice::Native& native, const std::uint8_t* report, std::size_t size, Clock::time_point deadline);

// Reads one input report's payload (without a report ID) into buffer, waiting until the
// deadline at most; a deadline in the past only takes what has already arrived.
Io Read(CHidDevice::Native& native, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline);
// Reads one input report whole, as its descriptor frames it: with its report ID first when
// the interface numbers its reports (`numbered`), as the payload alone otherwise.
Io ReadReport(CHidDevice::Native& native, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline,
              bool numbered);

}  // namespace hidnative
