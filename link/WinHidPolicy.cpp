// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/WinHidPolicy.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>

#include "link/HidDevice.h"

namespace winhid {

namespace {

// Translates Windows error numbers into link statuses, judges interfaces by their reported lengths
// and usage, and chooses among the probed ones. Transfers and opening read the same number
// differently: access denied is NoPermission when opening but an IoError during a transfer, with
// EACCES kept in either case. The functions keep no state.
int ErrnoOf(std::uint32_t error)
{
    switch (error) {
    case kErrorAccessDenied: return EACCES;
    case kErrorSharingViolation:
    case kErrorPipeBusy: return EBUSY;
    case kErrorFileNotFound:
    case kErrorPathNotFound: return ENOENT;
    case kErrorTimeout: return ETIMEDOUT;
    default: return EIO;
    }
}

bool IsGone(std::uint32_t error)
{
    switch (error) {
    case kErrorDeviceNotConnected:
    case kErrorDevNotExist:
    case kErrorNoSuchDevice:
    case kErrorBadCommand:  // what a HID handle's I/O gives once its device was removed
    case kErrorBrokenPipe:  // the stand-in's server went away or disconnected us
    case kErrorPipeNotConnected:
    case kErrorNoData: return true;
    default: return false;
    }
}

}  // namespace

LinkStatus TransferStatus(std::uint32_t error)
{
    // Tested first because ErrnoOf also knows the time-out and would otherwise let it pass as an
    // IoError.
    if (error == kErrorTimeout)
        return {LinkError::TimedOut, ETIMEDOUT};
    if (IsGone(error))
        return {LinkError::Gone, ENODEV};
    return {LinkError::IoError, ErrnoOf(error)};
}

LinkStatus OpenStatus(std::uint32_t error)
{
    switch (error) {
    case kErrorSharingViolation:
    case kErrorPipeBusy: return {LinkError::InUse, EBUSY};
    case kErrorAccessDenied: return {LinkError::NoPermission, EACCES};
    // Errors without a status of their own differ only in the errno: a missing path carries
    // ENOENT, an unlisted error EIO.
    default: return {LinkError::OpenFailed, ErrnoOf(error)};
    }
}

bool ReportLengthsFit(int inputReportLength, int outputReportLength)
{
    const auto fits = [](int length) {
        // The reported length counts the report ID byte, so 65 stands for a 64-byte payload.
        return length - 1 >= CHidDevice::kReplyLength && length - 1 <= CHidDevice::kMaxReportLength;
    };
    return fits(inputReportLength) && fits(outputReportLength);
}

bool InterfaceFits(int usagePage, int usage, int inputReportLength, int outputReportLength)
{
    const bool keyboard = usagePage == 0x01 && usage == 0x06;
    return !keyboard && ReportLengthsFit(inputReportLength, outputReportLength);
}

std::vector<std::u16string> SplitPipeList(std::u16string_view value)
{
    std::vector<std::u16string> pipes;
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    std::size_t start = 0;
    // With <=, an empty value or a trailing ';' gives one more empty name, which is dropped. The
    // last pass sets start to size + 1 and ends the loop before substr could throw.
    while (start <= value.size()) {
        std::size_t end = value.find(u';', start);
        if (end == std::u16string_view::npos)
            end = value.size();
        std::u16string_view name = value.substr(start, end - start);
        while (!name.empty() && blank(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && blank(name.back()))
            name.remove_suffix(1);
        if (!name.empty())
            pipes.emplace_back(name);
        start = end + 1;
    }
    return pipes;
}

int ChooseInterface(std::span<const Probe> probes)
{
    // The outer loop goes by rank, the inner search by list order: NoPermission, InUse, Fits gives
    // index 2, and without the Fits entry index 1. Unusable is not searched for, so a list of
    // nothing else gives -1.
    for (Probe wanted : {Probe::Fits, Probe::InUse, Probe::NoPermission}) {
        const auto it = std::find(probes.begin(), probes.end(), wanted);
        if (it != probes.end())
            return static_cast<int>(it - probes.begin());
    }
    return -1;
}

}  // namespace winhid
