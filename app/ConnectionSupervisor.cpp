// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/ConnectionSupervisor.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <utility>

#include "app/ConverterWorker.h"
#include "link/WatchRoots.h"

namespace {
constexpr int kUnwatchedCheckMs = 1000;
}  // namespace

ConnectionSupervisor::ConnectionSupervisor(Client& client, ConverterWorker& worker, const SupervisorTiming& timing)
    : m_client(client), m_worker(worker), m_timing(timing)
{
    // A tick runs whenever the system says that devices came, went or changed their
    // permissions, and at least every safetyCheckMs for what notifications may miss. A tick
    // can open a message box; ticks keep running inside its loop (see RequestTick).
    connect(&m_watcher, &HotplugWatcher::Changed, this, &ConnectionSupervisor::RequestTick);
    // Without notifications (no inotify; Windows for now) the check alone finds converters,
    // so it runs every second.
    m_safetyTimer.setInterval(m_watcher.IsActive() ? m_timing.safetyCheckMs
                                                   : std::min(m_timing.safetyCheckMs, kUnwatchedCheckMs));
    connect(&m_safetyTimer, &QTimer::timeout, this, &ConnectionSupervisor::RequestTick);
    m_safetyTimer.start();
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(&m_retryTimer, &QTimer::timeout, this, &ConnectionSupervisor::RequestTick);
    connect(&m_worker, &ConverterWorker::Found, this, &ConnectionSupervisor::OnFound);
}

ConnectionSupervisor::~ConnectionSupervisor() { m_safetyTimer.stop(); }

void ConnectionSupervisor::RequestTick()
{
    // Qt does not run a handler again while it is still running, so the tick is a posted
    // call: one that is waiting in a box does not stop the next one.
    if (m_tickQueued)
        return;
    m_tickQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tickQueued = false;
            m_client.RunTick();
        },
        Qt::QueuedConnection);
}

void ConnectionSupervisor::Tick()
{
    // The link says where converters appear, so the emulated converter's roots are watched
    // just like /dev and /sys.
    m_watcher.Watch(ConverterWatchRoots());
    // One sequence at a time: while the worker attaches or writes, its result comes first,
    // and the window asks for a tick when it is in.
    if (!m_client.MaySupervise())
        return;
    if (m_finding) {
        m_findAgain = true;
        return;
    }
    StartFind();
}

void ConnectionSupervisor::StartFind()
{
    m_finding = true;
    m_worker.Find();
}

void ConnectionSupervisor::OnFound(const QString& path)
{
    m_finding = false;
    // An attach or a write begun while the search ran goes first; its end asks for a tick.
    if (m_client.MaySupervise())
        Supervise(path.toStdString());
    if (std::exchange(m_findAgain, false) && m_client.MaySupervise())
        StartFind();
    emit FindAnswered();
}

void ConnectionSupervisor::Supervise(const std::string& found)
{
    // The attached converter went away, even if a converter is back at the same path by now
    // (device numbers are reused): what is there now is attached afresh. The edits made for
    // the one that left are kept; they go to what comes only if it holds what they were made
    // against, or if the user says so.
    const std::string& attached = m_client.AttachedPath();
    const std::size_t slash = attached.find_last_of('/');
    const bool nodeRemoved = m_watcher.TakeRemoved(attached.substr(slash == std::string::npos ? 0 : slash + 1));
    if (!m_client.AttachedPath().empty() && (std::exchange(m_deviceGone, false) || nodeRemoved))
        m_client.LoseConverter();
    if (found.empty()) {
        if (!m_client.AttachedPath().empty())
            m_client.LoseConverter();
        else
            m_client.PromptForConverter();
        m_failedPath.clear();
        m_retryDelayMs = 0;
        m_watcher.WatchNode({});
        return;
    }
    if (found == m_client.AttachedPath())
        return;  // the converter already attached
    if (!m_client.AttachedPath().empty()) {
        // Another converter in its place: the first one is gone; its pending edits are
        // kept, and the attach asks about them.
        m_client.LoseConverter();
    }
    if (found == m_failedPath && m_failedAtMs >= 0) {
        // Still in the pause after a failed attach. A timer may fire a little early (and a
        // tick may come for another reason): wait out the rest of the pause, so that the
        // retry comes when it is due rather than at the next safety check.
        const qint64 left = m_failedAtMs + m_retryDelayMs - NowMs();
        if (left > 0) {
            m_retryTimer.start(static_cast<int>(left));
            return;
        }
    }
    m_client.AttachConverter(found);
}

void ConnectionSupervisor::Attached()
{
    m_failedPath.clear();
    m_retryDelayMs = 0;
    m_watcher.WatchNode({});
}

void ConnectionSupervisor::AttachFailed(const std::string& path, const LinkStatus& status)
{
    switch (status.error) {
    case LinkError::Cancelled:
        return;
    case LinkError::NoPermission:
        // Tried again as soon as the node's permissions change (udev grants access a moment
        // after the node appears), or at the next check.
        m_watcher.WatchNode(path);
        return;
    case LinkError::OpenFailed:
        // Typically the node is not there yet: its arrival is the next notification.
        return;
    default:
        // In use, not a converter node, or no answer: tried again later rather than at once.
        break;
    }
    m_retryDelayMs = path == m_failedPath ? std::min(2 * m_retryDelayMs, m_timing.maxRetryDelayMs)
                                          : m_timing.retryDelayMs;
    m_failedPath = path;
    m_failedAtMs = NowMs();
    m_retryTimer.start(m_retryDelayMs);
}

qint64 ConnectionSupervisor::NowMs() const
{
    if (m_timing.clockMs)
        return m_timing.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
