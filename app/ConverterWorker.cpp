// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/ConverterWorker.h"

#include <QMetaObject>

// Each public request is wrapped in a lambda and queued by Post to m_context, whose thread runs
// them in turn, so m_session and m_path need no lock. A result leaves as a signal emitted from
// that thread. m_path outlives a dropped link: Reopen uses it to open the same converter again
// before a write, until Release or a failed Attach clears it.
ConverterWorker::ConverterWorker(int replyTimeoutMs) : m_session(std::make_unique<ConverterSession>(replyTimeoutMs))
{
    m_thread.setObjectName(QStringLiteral("converter"));
    m_context.moveToThread(&m_thread);
    // The thread starts with the first request (Post), the first search.
}

ConverterWorker::~ConverterWorker()
{
    // An attach reads only: it may stop between two exchanges. A write is not stopped; the
    // dialog does not end while one is in flight.
    m_stopping = true;
    // The queued lambdas use members of this object, so the thread has to end before those members
    // are destroyed.
    m_thread.quit();
    m_thread.wait();
}

template <typename F>
void ConverterWorker::Post(F f)
{
    // A call queued before the thread runs waits for its event loop, so the first request is not
    // lost.
    QMetaObject::invokeMethod(&m_context, std::move(f), Qt::QueuedConnection);
    if (!m_thread.isRunning())
        m_thread.start();
}

void ConverterWorker::Find()
{
    Post([this] {
        std::string found;
        // A separate device object does the search, leaving the session's open converter alone.
        // With a result other than 1 the path is emptied, whatever FindDevice put there.
        if (CHidDevice().FindDevice(ConverterSession::kVendorId, ConverterSession::kProductId, found) != 1)
            found.clear();
        emit Found(QString::fromStdString(found));
    });
}

void ConverterWorker::Attach(const QString& path)
{
    Post([this, path] {
        ConverterSnapshot snapshot;
        LinkStatus status = m_session->Open(path.toStdString());
        if (status) {
            // The flag covers only ReadAll; it is taken off again so that a later write on this
            // device cannot be cut short by it.
            m_session->Device().SetStopFlag(&m_stopping);
            status = m_session->ReadAll(snapshot);
            m_session->Device().SetStopFlag(nullptr);
        }
        if (status) {
            m_path = path.toStdString();
        } else {
            m_session->Close();  // nothing half read is kept, and the lock goes with it
            m_path.clear();
        }
        emit Attached(path, status, snapshot);
    });
}

LinkStatus ConverterWorker::Reopen()
{
    // A link still open is used as it is; without a remembered path there is nothing to reopen,
    // and the answer is NotOpen.
    if (m_session->IsOpen())
        return {};
    return m_path.empty() ? LinkStatus{LinkError::NotOpen, 0} : m_session->Open(m_path);
}

void ConverterWorker::Write(const ConverterSnapshot& state, const ConfigWriteRequest& request,
                            const QString& backupFolder)
{
    Post([this, state, request, folder = backupFolder.toStdString()] {
        Backups backups(folder);
        ConfigWriteHooks hooks;
        // Reopen comes last, and its status is handed to WriteConfig as the hook's answer.
        hooks.beforeWrite = [this](const ConfigWriteResult& planned) {
            emit BackedUp(QString::fromStdString(planned.backup->path));
            return Reopen();
        };
        emit Written(WriteConfig(*m_session, backups, state, request, hooks));
    });
}

void ConverterWorker::Apply(const ApplyPlan& plan)
{
    Post([this, plan] {
        const LinkStatus opened = Reopen();
        ApplyResult result;
        if (opened) {
            result = m_session->Apply(plan);
        } else {
            // Nothing was sent, so one part is marked Failed: a plan with settings marks
            // result.settings and leaves result.image at its default; a plan without them marks
            // result.image.
            result.status = opened;
            (plan.settings ? result.settings : result.image) = WriteOutcome::Failed;
        }
        emit Applied(result);
    });
}

void ConverterWorker::Release()
{
    Post([this] {
        m_session->Close();
        // With the path gone, a later Apply gets NotOpen and does not take the converter back.
        m_path.clear();
    });
}

void ConverterWorker::SetReplyTimeoutMs(int ms)
{
    // Queued like the rest, so requests asked for earlier still run with the old timeout.
    Post([this, ms] { m_session->SetReplyTimeoutMs(ms); });
}
