// SPDX-License-Identifier: GPL-2.0-or-later
// Decisions of the Windows HID back-end that need nothing of Windows: which system errors
// mean that the converter went away, which of several matching HID interfaces to take,
// whether an interface is the converter's settings interface, and the test stand-ins' list. Plain C++ so that
// they are tested on every platform; HidDeviceWin.cpp checks the error numbers against
// winerror.h at compile time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/LinkStatus.h"

namespace winhid {

// The winerror.h values the back-end tells apart.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorBadCommand = 22;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorDevNotExist = 55;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorPipeBusy = 231;
inline constexpr std::uint32_t kErrorNoData = 232;
inline constexpr std::uint32_t kErrorPipeNotConnected = 233;
inline constexpr std::uint32_t kErrorNoSuchDevice = 433;  // mingw-w64's winerror.h lacks the name
inline constexpr std::uint32_t kErrorOperationAborted = 995;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr std::uint32_t kErrorTimeout = 1460;

// What a failed ReadFile or WriteFile on the open converter means. Only the errors a removed
// device gives (and the pipe stand-in's disconnection) are Gone: the program then forgets
// the pending edits with the device. Every other error (a general failure, an operation
// the system aborted, a bad handle) is a failed exchange, IoError, after which the device
// is still there and the next exchange may succeed. ERROR_TIMEOUT is TimedOut.
LinkStatus TransferStatus(std::uint32_t error);

// What opening a device path for reading or writing failed with.
LinkStatus OpenStatus(std::uint32_t error);

// Whether an interface's report lengths (report ID included, as HidP_GetCaps gives them)
// carry the converter's exchanges: a 64-byte payload each way, and no more than
// CHidDevice::kMaxReportLength.
bool ReportLengthsFit(int inputReportLength, int outputReportLength);

// Whether an interface is the converter's settings interface, by what HidP_GetCaps says of
// its top-level collection: its report lengths fit (above) and it is no keyboard (usage
// page 0x01, usage 0x06). The converter's keyboard interface has the same vendor and
// product, and no settings request ever goes to it.
bool InterfaceFits(int usagePage, int usage, int inputReportLength, int outputReportLength);

// The caps the test stand-ins report (see HidDeviceWin.cpp): the settings pipe as the
// converter's vendor-defined interface, the keyboard pipe as a boot keyboard.
struct Caps {
    int usagePage;
    int usage;
    int inputReportLength;   // report ID included
    int outputReportLength;
};
inline constexpr Caps kStandInSettingsCaps{0xFF00, 0x01, 65, 65};
inline constexpr Caps kStandInKeyboardCaps{0x01, 0x06, 9, 2};

// The pipes a stand-in variable names, in the order given: names separated by ';', blanks
// around them and empty names left out.
std::vector<std::u16string> SplitPipeList(std::u16string_view value);

// What probing one HID interface whose hardware ID matched found.
enum class Probe {
    Fits,          // right vendor and product, lengths fit, could be opened
    InUse,         // fits, but another program holds it (sharing violation)
    NoPermission,  // fits, but opening it was refused (access denied)
    Unusable,      // could not be queried, other vendor or product, or lengths that do not fit
};

// Index of the interface to take among the matching ones, in the order SetupAPI listed
// them, or -1 for none. The first that Fits; else the first InUse, then the first
// NoPermission, so that opening it reports why the converter cannot be used. An Unusable
// interface (a composite device's keyboard collection, held by Windows, whose reports
// are not the converter's) is never taken.
int ChooseInterface(std::span<const Probe> probes);

}  // namespace winhid
