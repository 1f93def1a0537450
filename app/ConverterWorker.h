// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the converter session on a thread of its own, so that a slow or silent converter
// never holds the window (nor does the backup's file I/O before a write, nor the walk of the
// device folders that looks for the converter). The window asks for a search, an attach or a
// write; the answer comes back as a signal, delivered on the window's thread. Requests run one
// at a time, in the order asked; the window does not ask for a second attach or write before
// the first has answered.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>

#include "link/ConfigWrite.h"
#include "link/ConverterSession.h"

Q_DECLARE_METATYPE(ConverterSnapshot)
Q_DECLARE_METATYPE(ApplyResult)
Q_DECLARE_METATYPE(ConfigWriteResult)
Q_DECLARE_METATYPE(LinkStatus)

class ConverterWorker : public QObject {
    Q_OBJECT
public:
    explicit ConverterWorker(int replyTimeoutMs = CHidDevice::kReplyTimeoutMs);
    // Stops the thread: an attach in flight is cut short between two exchanges, a write in
    // flight ends first (a write is never left half done by the program itself).
    ~ConverterWorker() override;

    // Looks for the converter: Found comes back with its device node, empty when there is none.
    void Find();
    // Opens (and locks) the converter at path and reads everything: Attached comes back.
    void Attach(const QString& path);
    // Writes the plan on the open converter: Applied comes back. No backup: for writing a
    // backup back after a failed write.
    void Apply(const ApplyPlan& plan);
    // The one write path (WriteConfig) on the open converter, which holds state: backup in
    // backupFolder, then the writes. Written comes back.
    void Write(const ConverterSnapshot& state, const ConfigWriteRequest& request, const QString& backupFolder);
    // Closes the converter and lets it go for other programs.
    void Release();

    void SetReplyTimeoutMs(int ms);

signals:
    void Found(const QString& path);
    // status says why the attach failed; snapshot holds the converter's data on success.
    void Attached(const QString& path, const LinkStatus& status, const ConverterSnapshot& snapshot);
    void Applied(const ApplyResult& result);
    // The backup a Write took, before its first byte goes out (path: the file).
    void BackedUp(const QString& path);
    void Written(const ConfigWriteResult& result);

private:
    // A converter the link had to let go of after a failure is opened again first.
    LinkStatus Reopen();
    // Runs f on the worker thread.
    template <typename F>
    void Post(F f);

    QThread m_thread;
    QObject m_context;  // lives on m_thread: the queued calls run there
    std::unique_ptr<ConverterSession> m_session;  // used on m_thread only
    std::string m_path;                           // the attached converter's; m_thread only
    std::atomic<bool> m_stopping{false};
};
