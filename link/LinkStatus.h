// SPDX-License-Identifier: GPL-2.0-or-later
// What happened to an operation on the converter link: done, or why not.
#pragma once

#include <string>

enum class LinkError {
    None,
    NotFound,         // no converter on the bus
    InUse,            // another program holds the converter
    NoPermission,     // the node may not be opened (udev rule missing; on Windows, refused)
    NotADevice,       // the node or its sysfs entry is not the converter's device
    OpenFailed,       // the node could not be opened for another reason
    NotOpen,          // an exchange was asked for while the link was closed
    TimedOut,         // the converter did not answer within the reply bound
    Gone,             // the converter went away in the middle of an exchange
    IoError,          // a read or a write failed otherwise
    NotAcknowledged,  // the converter did not acknowledge a write
    ReadBackDiffers,  // the image read back after a write differs from what was written
    Cancelled,        // the program stopped the operation between two exchanges
    OutOfStep,        // a reply did not belong to its request (a late or repeated reply), again
                      // after the line was drained and the reading started over
    NotAKeyboard,     // the interface's report descriptor declares no keyboard
};

struct LinkStatus {
    LinkError error = LinkError::None;
    int sysError = 0;  // errno of the failing call, where there was one

    explicit operator bool() const { return error == LinkError::None; }
    bool operator==(const LinkStatus&) const = default;

    // A failed transfer, as opposed to a write the converter answered but did not take.
    bool IsTransferFailure() const
    {
        return error == LinkError::TimedOut || error == LinkError::Gone || error == LinkError::IoError ||
               error == LinkError::NotOpen || error == LinkError::OutOfStep;
    }
};

// One English line for the command line and logs, with the system's reason where there is one.
std::string DescribeLinkStatus(const LinkStatus& status);
