// Runs the converter session on a thread of its own, so that a slow or silent converter
// never holds the window. The dialog asks for an attach or an Apply; the answer comes back
// as a signal, delivered on the dialog's thread. One request runs at a time; the dialog does
// not ask for a second one before the first has answered.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>

#include "link/ConverterSession.h"

Q_DECLARE_METATYPE(ConverterSnapshot)
Q_DECLARE_METATYPE(ApplyResult)
Q_DECLARE_METATYPE(LinkStatus)

class ConverterWorker : public QObject {
    Q_OBJECT
public:
    explicit ConverterWorker(int replyTimeoutMs = CHidDevice::kReplyTimeoutMs);
    // Stops the thread: an attach in flight is cut short between two exchanges, a write in
    // flight ends first (a write is never left half done by the program itself).
    ~ConverterWorker() override;

    // Opens (and locks) the converter at path and reads everything: Attached comes back.
    void Attach(const QString& path);
    // Writes the plan on the open converter: Applied comes back.
    void Apply(const ApplyPlan& plan);
    // Closes the converter and lets it go for other programs.
    void Release();

    void SetReplyTimeoutMs(int ms);

signals:
    // status says why the attach failed; snapshot holds the converter's data on success.
    void Attached(const QString& path, const LinkStatus& status, const ConverterSnapshot& snapshot);
    void Applied(const ApplyResult& result);

private:
    // Runs f on the worker thread.
    template <typename F>
    void Post(F f);

    QThread m_thread;
    QObject m_context;  // lives on m_thread: the queued calls run there
    std::unique_ptr<ConverterSession> m_session;  // used on m_thread only
    std::string m_path;                           // the attached converter's; m_thread only
    std::atomic<bool> m_stopping{false};
};
