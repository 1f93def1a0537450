// SPDX-License-Identifier: GPL-2.0-or-later
// Apply for the main window: the list of changes for review, the write on the worker (backup
// first, no backup no write), its result and the boxes that follow it, the offer to write the
// backup back after a failed write, an Exit or a termination signal while a write runs. The
// configuration is the window's edit session; the window is reached through a narrow
// interface (Window).
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "link/ConfigWrite.h"
#include "link/ConverterSession.h"
#include "model/ConverterConfig.h"

class ConnectionSupervisor;
class ConverterWorker;
class EditSession;
class QWidget;

class ApplyController : public QObject {
    Q_OBJECT
public:
    // What Apply needs of the window.
    class Window {
    public:
        // An attach or a write is running.
        virtual bool IsBusy() const = 0;
        virtual bool IsConnected() const = 0;
        // The attached converter's version text.
        virtual const QString& ConverterVersion() const = 0;
        // The configuration as the pages hold it (EditSession::Outgoing plus a field's value).
        virtual ConverterConfig PagesConfig() const = 0;
        // Whether the pages' values may be written; false when nothing is to be written (the
        // page has said why).
        virtual bool TakeFieldsForWrite() = 0;
        // A write runs (the window takes no input and may show the busy cursor), or it is over.
        virtual void SetWriting(bool writing) = 0;
        // The edits are written: no change flags, Apply off.
        virtual void AcceptWritten() = 0;
        // The key and kana pages mark the keys that differ from the session's base.
        virtual void ShowEditMarks() = 0;
        // The status line says what the window holds.
        virtual void ShowHoldings() = 0;
        virtual void RequestTick() = 0;
        // Ends the window (as rejected), without the close question.
        virtual void End() = 0;

    protected:
        ~Window() = default;
    };

    // parent: the window's widget, which the boxes belong to.
    ApplyController(Window& window, QWidget& parent, EditSession& session, ConverterWorker& worker,
                     ConnectionSupervisor& supervisor);

    // The Apply sequence, after the review; false when nothing was started.
    bool StartApply();
    // A write started here is running.
    bool IsWriting() const { return m_writing; }
    // The list of changes before a write is up.
    bool IsReviewing() const { return m_reviewing; }
    // The window ends once the running write is over (and succeeded; a failed write keeps
    // the program open with the edits).
    void CloseAfterWrite() { m_closeRequested = true; }
    // SIGINT, SIGTERM or SIGHUP. Without a write in flight the window ends at once. During
    // a write the write finishes first and the window then ends without a box; a second
    // signal stops at once, after saying on standard error where the backup is and which
    // command writes it back.
    void OnTerminationSignal(int signal);
    // The signal that ended the window, or 0.
    int TerminationSignal() const { return m_quitSignal; }
    // The backup taken before the last Apply; empty before any.
    const std::string& LastBackupPath() const { return m_lastBackupPath; }

private:
    // Shows the changes a write is about to make; false (and a tick) when the user cancels.
    bool Review(const std::vector<ConfigChange>& changes);
    // The result of the write path: a backup that failed is said in a box; otherwise the
    // writes' result goes on as OnApplied.
    void OnWritten(const ConfigWriteResult& result);
    void OnApplied(const ApplyResult& result);
    // After a failed Apply: says that the converter may hold part of the new configuration,
    // names the backup and offers to write it back.
    void ApplyFailed();
    // Writes the backup taken before the last Apply back, after the review; the pages keep
    // their edits. False when nothing was started.
    bool StartRestoreBackup();
    void BeginWrite();
    void EndWrite();

    Window& m_window;
    QWidget& m_parent;
    EditSession& m_session;
    ConverterWorker& m_worker;
    ConnectionSupervisor& m_supervisor;
    bool m_writing = false;
    bool m_reviewing = false;       // the list of changes before an Apply is up
    bool m_closeRequested = false;  // Exit while an Apply was writing
    std::string m_lastBackupPath;   // the backup taken before the last Apply
    bool m_restoringBackup = false;  // the write running brings that backup back
    ConverterConfig m_restoreTarget;  // what it writes
    int m_quitSignal = 0;           // the termination signal received, 0 none
};
