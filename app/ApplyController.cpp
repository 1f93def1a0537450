// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/ApplyController.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/ConnectionSupervisor.h"
#include "app/ConverterWorker.h"
#include "app/DocumentFiles.h"
#include "app/NubrelDlg.h"  // the texts the window shows
#include "app/ReviewDlg.h"
#include "format/Backups.h"
#include "format/ConfigFile.h"
#include "model/EditSession.h"
#include "pages/ModalSeam.h"

ApplyController::ApplyController(Window& window, QWidget& parent, EditSession& session, ConverterWorker& worker,
                                 ConnectionSupervisor& supervisor)
    : m_window(window), m_parent(parent), m_session(session), m_worker(worker), m_supervisor(supervisor)
{
    connect(&m_worker, &ConverterWorker::Applied, this, &ApplyController::OnApplied);
    connect(&m_worker, &ConverterWorker::Written, this, &ApplyController::OnWritten);
    connect(&m_worker, &ConverterWorker::BackedUp, this,
            [this](const QString& path) { m_lastBackupPath = path.toStdString(); });
}

void ApplyController::BeginWrite()
{
    m_writing = true;
    m_window.SetWriting(true);
}

void ApplyController::EndWrite()
{
    m_writing = false;
    m_window.SetWriting(false);
}

bool ApplyController::Review(const std::vector<ConfigChange>& changes)
{
    CReviewDlg review(changes, &m_parent);
    m_reviewing = true;
    const int answer = ModalSeam::Exec(review);
    m_reviewing = false;
    if (answer == QDialog::Accepted)
        return true;
    m_window.RequestTick();
    return false;
}

bool ApplyController::StartApply()
{
    if (m_window.IsBusy() || !m_window.IsConnected())
        return false;
    // A value the page refuses has been reported by the page; it goes on with what it holds,
    // unless that is out of range too (as the converter may have held it): nothing is written
    // that the page has just called out of range.
    if (!m_window.TakeFieldsForWrite())
        return false;

    // What is about to change, for the user to confirm. The list belongs to the press of
    // Apply: while it is up the supervisor waits, so that the sequence goes on against the
    // converter the list was made for (one that left meanwhile fails the write, as it would
    // have without the list).
    const ConverterConfig target = m_window.PagesConfig();
    const ConverterConfig base = m_session.Base();
    const std::vector<ConfigChange> changes = Diff(base, target);
    if (!changes.empty()) {
        if (!Review(changes))
            return false;
    }

    // On the worker: the converter's configuration from before the write goes to the
    // backups first (no backup, no write), then the writes of what differs.
    ConverterSnapshot state;
    state.version = m_window.ConverterVersion().toStdU16String();
    state.record = base.record;
    state.image = base.image;
    ConfigWriteRequest request;
    request.wanted = target;
    request.before = "apply";
    // A part whose pages hold edits goes out whole, as the pages store it, even where it
    // matches what the converter was read to hold.
    request.allSettings = m_session.SettingsTouched();
    request.allImage = m_session.ImageTouched();
    BeginWrite();
    m_worker.Write(state, request, QString::fromStdString(Backups::DefaultFolder()));
    return true;
}

void ApplyController::OnWritten(const ConfigWriteResult& result)
{
    if (result.failure == ConfigWriteFailure::BackupFailed) {
        // Nothing was written; the edits stay pending and the program stays open.
        EndWrite();
        m_closeRequested = false;
        if (m_quitSignal != 0) {
            m_window.End();
            return;
        }
        ModalSeam::MessageBox(&m_parent, CNubrelDlg::kBackupFailedText.arg(QString::fromStdString(result.error.Describe(Language::Japanese))), CNubrelDlg::kBackupCaption,
                              QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    if (result.backup)
        m_lastBackupPath = result.backup->path;
    // What the converter holds now: each part that was written and confirmed joins the base.
    m_session.Written(result.target, result.applied.settings == WriteOutcome::Succeeded,
                      result.applied.image == WriteOutcome::Succeeded);
    OnApplied(result.applied);
}

void ApplyController::OnApplied(const ApplyResult& result)
{
    EndWrite();
    const bool closing = std::exchange(m_closeRequested, false);
    m_supervisor.SetDeviceGone(result.status.error == LinkError::Gone);
    if (m_quitSignal != 0) {
        // Ended by a signal once the write was over: no box waits for an answer.
        if (!result.Succeeded())
            std::fprintf(stderr, "nubrel: the write failed (%s); the configuration from before is in %s "
                                 "(nubrelctl restore writes it back)\n",
                         DescribeLinkStatus(result.status).c_str(), m_lastBackupPath.c_str());
        m_window.End();
        return;
    }
    if (std::exchange(m_restoringBackup, false)) {
        // The backup's configuration is what the converter holds now, when it went through;
        // the edits stay pending against it.
        if (result.Succeeded()) {
            m_session.Rebase(m_restoreTarget);
            m_window.ShowEditMarks();
            ModalSeam::MessageBox(&m_parent, CNubrelDlg::kRestoredText, QStringLiteral("Write"), QMessageBox::Information,
                                  QMessageBox::Ok);
        } else {
            ApplyFailed();
        }
        m_window.RequestTick();
        return;
    }
    if (!result.Succeeded()) {
        // Everything stays pending, so Apply can be pressed again; a close asked for during
        // the write is dropped, so that the edits are not lost with the program.
        ApplyFailed();
        m_window.RequestTick();
        return;
    }
    if (closing) {
        m_window.AcceptWritten();
        m_window.End();
        return;
    }
    const QMessageBox::StandardButton answer = ModalSeam::MessageBox(
        &m_parent, CNubrelDlg::kWriteText, QStringLiteral("Write"), QMessageBox::Information, QMessageBox::Yes | QMessageBox::No);
    // Edits made while the box was up stay pending only when the user stays.
    if (answer == QMessageBox::Yes) {
        m_window.AcceptWritten();
        m_window.End();
        return;
    }
    m_window.AcceptWritten();
    m_window.ShowHoldings();
    m_window.RequestTick();
}

void ApplyController::ApplyFailed()
{
    const QString backup = QDir::toNativeSeparators(QString::fromStdString(m_lastBackupPath));
    if (!m_window.IsConnected() || m_supervisor.DeviceGone()) {
        ModalSeam::MessageBox(&m_parent, CNubrelDlg::kApplyFailedGoneText.arg(backup), QStringLiteral("Error"), QMessageBox::Critical,
                              QMessageBox::Ok);
        return;
    }
    const QMessageBox::StandardButton answer = ModalSeam::MessageBox(
        &m_parent, CNubrelDlg::kApplyFailedText.arg(backup), QStringLiteral("Error"), QMessageBox::Critical,
        QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        StartRestoreBackup();
}

bool ApplyController::StartRestoreBackup()
{
    if (m_window.IsBusy() || !m_window.IsConnected() || m_supervisor.DeviceGone())
        return false;
    QString error;
    const std::optional<ConfigDocument> backup = DocumentFiles::Read(m_lastBackupPath, &error);
    if (!backup) {
        ModalSeam::MessageBox(&m_parent, CNubrelDlg::kOpenFailedText.arg(error), QStringLiteral("Error"), QMessageBox::Critical,
                              QMessageBox::Ok);
        return false;
    }
    const ConverterConfig target = WithKeptByteOf(backup->config, m_session.Base().record);
    // The review lists what the write changes from the configuration the failed Apply was
    // writing (still pending: the flags stay after a failed write); both parts are written
    // whole, whatever the converter took of that write.
    if (!Review(Diff(WithKeptByteOf(m_window.PagesConfig(), m_session.Base().record), target)))
        return false;
    ApplyPlan plan;
    plan.settings = target.record;
    plan.image = target.image;
    m_restoreTarget = target;
    m_restoringBackup = true;
    BeginWrite();
    m_worker.Apply(plan);
    return true;
}

void ApplyController::OnTerminationSignal(int signal)
{
    if (!m_writing) {
        m_quitSignal = signal;
        m_window.End();
        return;
    }
    if (m_quitSignal == 0) {
        m_quitSignal = signal;
        std::fprintf(stderr, "nubrel: finishing the write first (a second signal stops at once)\n");
        return;
    }
    // A second signal: stop in the middle of the write.
    std::fprintf(stderr, "nubrel: stopped in the middle of the write; the converter may hold part of the new "
                         "configuration; the configuration from before is in %s (nubrelctl restore writes it back)\n",
                 m_lastBackupPath.c_str());
    std::fflush(stderr);
    std::_Exit(128 + m_quitSignal);
}
