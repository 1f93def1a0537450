// SPDX-License-Identifier: GPL-2.0-or-later
// Windows: no notifications yet, so IsActive() is false and the supervisor's one-second
// check alone finds converters coming and going (one SetupAPI enumeration each time).
// Arrivals would come from device-interface notifications: RegisterDeviceNotification with
// the HID class GUID on a window of the dialog, WM_DEVICECHANGE (DBT_DEVICEARRIVAL,
// DBT_DEVICEREMOVECOMPLETE) taken through a native event filter and passed on as Changed().
#include "app/HotplugWatcher.h"

HotplugWatcher::HotplugWatcher(QObject* parent) : QObject(parent) {}

HotplugWatcher::~HotplugWatcher() = default;

void HotplugWatcher::Watch(const std::vector<std::string>& folders) { m_folders = folders; }

void HotplugWatcher::WatchNode(const std::string& node) { m_node = node; }

void HotplugWatcher::Rewatch() {}

void HotplugWatcher::OnReadable() {}

bool HotplugWatcher::TakeRemoved(const std::string& /*name*/) { return false; }
