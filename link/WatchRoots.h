// SPDX-License-Identifier: GPL-2.0-or-later
// Where converters appear, for a watcher that wakes the supervisor.
#pragma once

#include <string>
#include <vector>

// The folders whose changes may mean that a converter came, went or changed its
// permissions: on Linux the device folder and sysfs's hidraw class folder, under the same
// roots CHidDevice::FindDevice looks in ($NUBREL_DEVDIR, $NUBREL_SYSFS); none where the
// system tells of devices otherwise (Windows).
std::vector<std::string> ConverterWatchRoots();
