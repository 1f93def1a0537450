// SPDX-License-Identifier: GPL-2.0-or-later
// Supervises the converter link for the main window: hot-plug notifications (and a slow
// safety check) run a tick; the tick asks the worker to look for the converter, on the
// worker's thread, and the answer decides: the attached converter was lost, is still there,
// or gave way to another; a converter that failed its attach waits out its pause (doubling
// while it keeps failing); otherwise the one found is to be attached. The window is told what
// to do through a narrow interface (Client); the supervisor never touches the pages.
//
// One search runs at a time. A tick that comes while one runs is merged into a single
// search after it. A search in flight does not make the window busy: only the attach and the
// writes it starts do.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

#include "app/HotplugWatcher.h"
#include "link/ConverterSession.h"

class ConverterWorker;

// Time bounds of the link and the supervisor. Tests shorten them.
struct SupervisorTiming {
    static constexpr int kRetryDelayMs = 1000;
    static constexpr int kMaxRetryDelayMs = 8000;

    int replyTimeoutMs = CHidDevice::kReplyTimeoutMs;  // one exchange's reply
    // A converter that fails its attach is tried again after retryDelayMs, doubling up to
    // maxRetryDelayMs while it keeps failing.
    int retryDelayMs = kRetryDelayMs;
    int maxRetryDelayMs = kMaxRetryDelayMs;
    // The clock the pause before a retry is measured by, in milliseconds (monotonic); empty:
    // the system's steady clock. Tests step it by hand.
    std::function<qint64()> clockMs;
    // A tick runs at least this often, for what notifications may miss (a folder that could
    // not be watched, a lost notification). Slow: each wakeup of an idle program costs power.
    int safetyCheckMs = 5000;
    // A sequence that takes longer than this shows the busy cursor and says so on the
    // status line; a quick one does not flicker.
    int busyNoticeMs = 150;
};

class ConnectionSupervisor : public QObject {
    Q_OBJECT
public:
    // What the supervisor learns from the window and asks of it.
    class Client {
    public:
        // Runs one whole tick of the window (which calls Tick() below).
        virtual void RunTick() = 0;
        // No attach or write is running and no list of changes is up: the supervisor may act.
        virtual bool MaySupervise() const = 0;
        // The attached converter's device node; empty without one.
        virtual const std::string& AttachedPath() const = 0;
        // The attached converter went away (or gave way to another): let it go.
        virtual void LoseConverter() = 0;
        // Attach the converter at path (the window turns busy until the answer).
        virtual void AttachConverter(const std::string& path) = 0;
        // No converter is there: the window asks for one again if it said that the last one
        // could not be used.
        virtual void PromptForConverter() = 0;

    protected:
        ~Client() = default;
    };

    ConnectionSupervisor(Client& client, ConverterWorker& worker, const SupervisorTiming& timing);
    ~ConnectionSupervisor() override;

    // Runs the window's tick soon, once, through the event loop (so that it also runs inside
    // a box). Several requests before it runs make one tick.
    void RequestTick();
    // The supervisor's share of a tick: the watches, then a search for the converter unless
    // the window is busy. Its answer is acted on when it comes.
    void Tick();
    // A search is on the worker and its answer has not been acted on yet.
    bool IsFinding() const { return m_finding; }

    // The converter at path was attached: no pause, no node of its own watched.
    void Attached();
    // The attach of path failed with status: a refused node is watched for its permission
    // change; a converter that did not answer or is in use waits out a pause before the next try.
    void AttachFailed(const std::string& path, const LinkStatus& status);
    // Whether the attached converter's device went away under the last write; when it did,
    // the next answer loses it.
    void SetDeviceGone(bool gone) { m_deviceGone = gone; }
    bool DeviceGone() const { return m_deviceGone; }

    // The retry timer's time left, in ms; -1 when it is not running.
    int RetryDueInMs() const { return m_retryTimer.isActive() ? m_retryTimer.remainingTime() : -1; }

signals:
    // A search's answer has been acted on (an attach it started is running by now).
    void FindAnswered();

private:
    void StartFind();
    void OnFound(const QString& path);
    void Supervise(const std::string& found);
    qint64 NowMs() const;

    Client& m_client;
    ConverterWorker& m_worker;
    SupervisorTiming m_timing;
    HotplugWatcher m_watcher;
    QTimer m_safetyTimer;
    QTimer m_retryTimer;
    bool m_tickQueued = false;
    bool m_finding = false;    // a search is on the worker
    bool m_findAgain = false;  // a tick came while it ran: one more search after it
    bool m_deviceGone = false;

    // Back-off for a converter that is found but fails: the path and when it may be tried again.
    std::string m_failedPath;
    qint64 m_failedAtMs = -1;  // NowMs() at the last failed attach; -1: none
    int m_retryDelayMs = 0;
};
