// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/HotplugWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Turns inotify events on some folders and one node into one Changed signal per wake-up. Watch and
// WatchNode store what to watch, and Rewatch rebuilds the watches from it. The notifier calls
// OnReadable, which drains the descriptor, marks dead watches as -1 in m_watches and collects
// removed names until TakeRemoved empties them. If inotify cannot start, m_fd stays -1 and nothing
// is watched.
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kNodeEvents = IN_ATTRIB | IN_DELETE_SELF;

}  // namespace

HotplugWatcher::HotplugWatcher(QObject* parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &HotplugWatcher::OnReadable);
}

HotplugWatcher::~HotplugWatcher()
{
    // The notifier goes first, so that it never listens on a descriptor already closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void HotplugWatcher::Watch(const std::vector<std::string>& folders)
{
    // A -1 stands for a watch that failed or died, so even an unchanged list is tried again.
    const bool missing = std::find(m_watches.begin(), m_watches.end(), -1) != m_watches.end();
    if (folders == m_folders && !missing)
        return;
    m_folders = folders;
    Rewatch();
}

void HotplugWatcher::WatchNode(const std::string& node)
{
    if (node == m_node)
        return;
    m_node = node;
    Rewatch();
}

void HotplugWatcher::Rewatch()
{
    if (m_fd < 0)
        return;
    for (int wd : m_watches)
        if (wd >= 0)
            ::inotify_rm_watch(m_fd, wd);
    m_watches.clear();
    for (const std::string& folder : m_folders)
        m_watches.push_back(::inotify_add_watch(m_fd, folder.c_str(), kFolderEvents | IN_ONLYDIR));
    // A node's watch follows a symlink to the device itself, where udev changes the mode.
    if (!m_node.empty())
        m_watches.push_back(::inotify_add_watch(m_fd, m_node.c_str(), kNodeEvents));
}

void HotplugWatcher::OnReadable()
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The descriptor is non-blocking: once the queue is empty, read fails with EAGAIN and the
        // loop ends here.
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            any = true;
            // A watched folder or node that went away is watched again at the next Watch.
            if (event->mask & IN_IGNORED)
                std::replace(m_watches.begin(), m_watches.end(), event->wd, -1);
            // At most 64 names wait for TakeRemoved; a removal past that still raises Changed but
            // is not remembered.
            if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) && event->len > 0 && m_removed.size() < 64)
                m_removed.emplace_back(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (any)
        emit Changed();
}

bool HotplugWatcher::TakeRemoved(const std::string& name)
{
    const bool removed = std::find(m_removed.begin(), m_removed.end(), name) != m_removed.end();
    m_removed.clear();
    return removed;
}
