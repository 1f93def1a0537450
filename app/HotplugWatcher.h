// SPDX-License-Identifier: GPL-2.0-or-later
// Tells the supervisor when converters may have come or gone, instead of a walk of the
// device folder every few milliseconds: inotify watches on the device folder (nodes created,
// removed, and their permissions changed as udev grants access) and on the sysfs hidraw
// class folder, plus one node that was refused, whose permission change may arrive on the
// node itself (the device folder then sees nothing). A notification that arrives is passed
// on as Changed() at once; nothing runs while nothing changes. On Windows the notifications
// are the HID class's device-interface arrivals and removals (HotplugWatcherWin.cpp).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>
#include <vector>

class HotplugWatcher : public QObject {
    Q_OBJECT
public:
    explicit HotplugWatcher(QObject* parent = nullptr);
    ~HotplugWatcher() override;

    // Watches these folders (the device folder and the sysfs class folder); a folder that
    // does not exist is not watched. Cheap when nothing differs from the last call.
    void Watch(const std::vector<std::string>& folders);
    // Also watches this node for attribute changes (empty: none).
    void WatchNode(const std::string& node);
    // Whether notifications work here; without them only the supervisor's slow check runs.
    bool IsActive() const { return m_fd >= 0; }
    // Whether an entry of this name went away from a watched folder since the last call
    // (a node unplugged and plugged again at the same name between two ticks); forgets
    // what it has seen.
    bool TakeRemoved(const std::string& name);

#ifdef _WIN32
    // The message-only window the notifications come to (an HWND), or nullptr.
    void* NativeWindow() const { return m_window; }
    // One notification, from that window's procedure: an interface arrived or was removed.
    void OnDeviceChange(bool removal, const std::string& path);
#endif

signals:
    void Changed();

private:
    void Rewatch();
    void OnReadable();

    int m_fd = -1;  // the inotify descriptor; on Windows 0 while notifications are registered
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::string> m_folders;
    std::string m_node;
    std::vector<int> m_watches;
    std::vector<std::string> m_removed;  // names deleted or moved away since TakeRemoved
#ifdef _WIN32
    void* m_window = nullptr;        // HWND
    void* m_registration = nullptr;  // HDEVNOTIFY
#endif
};
