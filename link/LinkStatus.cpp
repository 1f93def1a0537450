// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/LinkStatus.h"

#include <cstring>

namespace {

#ifdef _WIN32
constexpr const char* kNoPermission = "no permission to open the converter";
#else
// udev rules exist only on Linux, so the Windows text leaves the hint out.
constexpr const char* kNoPermission = "no permission to open the converter (install the udev rule 70-nubrel.rules)";
#endif

}  // namespace

std::string DescribeLinkStatus(const LinkStatus& status)
{
    std::string text;
    // Cases that return have a fixed text, and any sysError is dropped. Those that set text and
    // break are the ones where the system's reason helps, and they go on to have it appended. A
    // new LinkError needs a case here, or its text stays empty.
    switch (status.error) {
    case LinkError::None: return "done";
    case LinkError::NotFound: return "no converter found (vendor 0aed, product 0011)";
    case LinkError::InUse: return "the converter is used by another program";
    case LinkError::NoPermission: text = kNoPermission; break;
    case LinkError::NotADevice: text = "the device node is not the converter's device"; break;
    case LinkError::OpenFailed: text = "the converter could not be opened"; break;
    case LinkError::NotOpen: return "the converter is not open";
    case LinkError::TimedOut: return "the converter did not answer in time";
    case LinkError::Gone: return "the converter went away";
    case LinkError::IoError: text = "a transfer to the converter failed"; break;
    case LinkError::NotAcknowledged: return "the converter did not acknowledge the write";
    case LinkError::ReadBackDiffers: return "the image read back differs from what was written";
    case LinkError::Cancelled: return "cancelled";
    case LinkError::OutOfStep: return "the converter's replies did not match the requests (a late or repeated reply)";
    case LinkError::NotAKeyboard: return "the interface is no keyboard: its report descriptor declares none";
    }
    // Zero means that no system call gave a reason, and the text then ends without a colon. On
    // Linux, EACCES adds ": Permission denied".
    if (status.sysError != 0)
        text += std::string(": ") + std::strerror(status.sysError);
    return text;
}
