// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/DocumentCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <chrono>
#include <optional>

#include "app/BackupsDlg.h"
#include "app/DocumentFiles.h"
#include "app/FileChooser.h"
#include "app/NubrelDlg.h"  // the texts the window shows
#include "format/Backups.h"
#include "format/ConfigFile.h"
#include "model/EditSession.h"
#include "pages/ModalSeam.h"

namespace {

// The file types of Open and Save as: configuration files, or any file.
QString ConfigFileFilters()
{
    // The extension brings its own dot, so the pattern is "*%1" and not "*.%1"; SaveAsChosen cuts
    // that dot off for the default suffix.
    return QStringLiteral("設定ファイル (*%1);;すべてのファイル (*)")
        .arg(QLatin1String(kConfigFileExtension.data(), kConfigFileExtension.size()));
}

}  // namespace

DocumentCommands::DocumentCommands(Window& window, QWidget& parent, EditSession& session)
    : m_window(window), m_parent(parent), m_session(session)
{
}

QString DocumentCommands::FileName() const
{
    return m_filePath.isEmpty() ? CNubrelDlg::kUntitledText : QFileInfo(m_filePath).fileName();
}

void DocumentCommands::EditUntitled()
{
    m_editingFile = true;
    // Without a path, Save asks for a name and FileName gives the untitled text. The version goes
    // too, so that the new file does not inherit the previous file's converter.
    m_filePath.clear();
    m_fileConverterVersion.clear();
}

void DocumentCommands::OnOpen()
{
    if (m_window.IsBusy())
        return;
    const QString path = ChooseFileName(&m_parent, QStringLiteral("開く"), QString(), ConfigFileFilters(), false);
    if (!path.isEmpty())
        OpenFile(path);
}

bool DocumentCommands::OpenFile(const QString& path)
{
    if (m_window.IsBusy())
        return false;
    QString error;
    // The file is read in full before the question about pending edits, so a file that cannot be
    // used costs the user neither the edits nor a needless question.
    const std::optional<ConfigDocument> read = DocumentFiles::Read(path, &error);
    if (!read) {
        ModalSeam::MessageBox(&m_parent, CNubrelDlg::kOpenFailedText.arg(error), CNubrelDlg::kOpenCaption,
                              QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    if (!ResolvePendingEditsBeforeOpen())
        return false;
    const ConfigDocument& document = *read;
    // Only a file that was read and accepted enters the recent list; a cancelled Open leaves the
    // list as it was.
    DocumentFiles::Remember(path);
    if (!m_window.IsConnected()) {
        EditFile(path, document);
        return true;
    }
    // m_editingFile is not set here: the converter stays what the window edits. The path serves as
    // the name Save as offers, and Save still asks before it writes.
    m_filePath = path;
    m_fileConverterVersion = document.converterVersion;
    m_window.LoadConfigAsEdits(document.config);
    const QString& version = m_window.ConverterVersion();
    // A file that records no converter version gets no note, since there is nothing to compare.
    if (!document.converterVersion.empty() && document.converterVersion != version.toStdString())
        m_window.SetStatus(version + QLatin1Char('\n') +
                           CNubrelDlg::kOtherConverterText.arg(QString::fromStdString(document.converterVersion)));
    return true;
}

void DocumentCommands::EditFile(const QString& path, const ConfigDocument& document)
{
    // The file's name, its version and the session are all in place before ShowOpenedFile, which
    // makes the window follow them.
    m_editingFile = true;
    m_filePath = path;
    m_fileConverterVersion = document.converterVersion;
    m_session.OpenFile(path.toStdString(), document.converterVersion, document.config);
    m_window.ShowOpenedFile();
    m_window.SetStatus(CNubrelDlg::kEditingFileText.arg(QFileInfo(path).fileName()));
}

bool DocumentCommands::ResolvePendingEditsBeforeOpen()
{
    // With a converter the opened file is one edit step, taken back by Undo; a file being
    // edited or edits kept for a lost converter are replaced for good.
    if (m_window.IsConnected() || !m_session.AnyTouched())
        return true;
    const QMessageBox::StandardButton answer =
        ModalSeam::MessageBox(&m_parent, CNubrelDlg::kOpenQuestionText, CNubrelDlg::kOpenCaption,
                              QMessageBox::Question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    // Cancel, like any answer other than Save or Discard, stops the Open and leaves the edits
    // pending.
    if (answer != QMessageBox::Save)
        return false;
    // A name dialog that is cancelled or a write that fails gives false here, so the Open stops
    // and the unsaved edits are not replaced.
    return Save();
}

bool DocumentCommands::Save()
{
    // Only a named file being edited is overwritten without asking. With a converter attached, or
    // for an untitled file, the name is asked for even if m_filePath is set.
    if (m_editingFile && !m_filePath.isEmpty())
        return SaveFile(m_filePath);
    return SaveAsChosen();
}

void DocumentCommands::OnSaveAs()
{
    if (m_window.IsBusy())
        return;
    SaveAsChosen();
}

bool DocumentCommands::SaveAsChosen()
{
    // The open file's own name is offered; otherwise the dialog starts in the last folder used.
    const QString path =
        ChooseFileName(&m_parent, QStringLiteral("名前を付けて保存"), m_filePath, ConfigFileFilters(), true,
                       QLatin1String(kConfigFileExtension.substr(1).data(), kConfigFileExtension.size() - 1));
    return !path.isEmpty() && SaveFile(path);
}

bool DocumentCommands::SaveFile(const QString& path)
{
    // OnSaveAs has checked this already, but the event loop runs while the name dialog is up, and
    // an attach may have begun meanwhile. Save also gets here without that check.
    if (m_window.IsBusy())
        return false;
    // A file holds no value out of range (it would not read back): the pages check theirs.
    if (!m_window.TakeFieldsForSave())
        return false;
    ConfigDocument document;
    document.config = m_window.PagesConfig();
    // The version recorded is that of the converter the values belong to: the attached one; else,
    // for edits kept after a converter went away, the one the session came from; else the one
    // named by the open file, which is empty for an untitled file.
    document.converterVersion = m_window.IsConnected() ? m_window.ConverterVersion().toStdString()
                                : m_window.EditsKept() ? m_session.Origin().converterVersion
                                                       : m_fileConverterVersion;
    // The time is cut to whole seconds, not rounded: 12:00:05.9 is stored as 12:00:05.
    document.saved = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    QString error;
    if (!DocumentFiles::Save(path, document, &error)) {
        ModalSeam::MessageBox(&m_parent, CNubrelDlg::kSaveFailedText.arg(error), CNubrelDlg::kSaveCaption,
                              QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    // The path is taken over only after the write succeeded, so a failed Save as leaves the window
    // with its former file.
    m_filePath = path;
    DocumentFiles::Remember(path);
    // Outside file editing the saved file is just a copy: the session is not told, and the edits
    // stay pending for the converter.
    if (m_editingFile) {
        // The file now holds the edits: they are no longer pending.
        m_fileConverterVersion = document.converterVersion;
        m_session.Saved(path.toStdString(), document.converterVersion);
    }
    m_window.Confirm(CNubrelDlg::kSavedText, path);
    m_window.ShowSaved();
    return true;
}

void DocumentCommands::OnFactoryDefaults()
{
    m_window.LoadConfigAsEdits(ConverterConfig::Factory());
    m_window.ShowHoldings();  // no note about another file's converter stays
}

void DocumentCommands::OnBackups()
{
    if (m_window.IsBusy() || !m_window.IsConnected())
        return;
    // A copy, not a reference, because it is compared after the list closes with the version
    // attached by then.
    const QString version = m_window.ConverterVersion();
    CBackupsDlg backups(Backups::DefaultFolder(), version, m_session.Base(), &m_parent);
    const int result = ModalSeam::Exec(backups);
    const CBackupsDlg::Item* chosen = backups.Selected();
    // The converter may have gone, been replaced by another, or an attach begun while the
    // list was up.
    if (!chosen || !chosen->document || m_window.IsBusy() || !m_window.IsConnected() ||
        m_window.ConverterVersion() != version)
        return;
    // The entry's path is in the file system's encoding; OpenFile takes a QString, which
    // DocumentFiles::Read encodes again.
    const QString path = QFile::decodeName(QByteArray::fromStdString(chosen->entry.path));
    // Restore takes only the configuration: m_filePath stays, so a later save does not offer the
    // backup's name. OpenDocument goes through OpenFile with its checks and puts the backup in the
    // recent list. Any other result changes nothing.
    if (result == CBackupsDlg::Restore) {
        m_window.LoadConfigAsEdits(chosen->document->config);
        m_window.SetStatus(CNubrelDlg::kBackupLoadedText.arg(CBackupsDlg::TimeText(chosen->entry)));
    } else if (result == CBackupsDlg::OpenDocument) {
        OpenFile(path);
    }
}

QStringList DocumentCommands::RecentFiles() { return DocumentFiles::Recent(); }

void DocumentCommands::FillRecentMenu(QMenu& menu)
{
    menu.clear();
    const QStringList recent = DocumentFiles::Recent();
    int number = 0;
    for (const QString& path : recent) {
        ++number;
        // The number is the item's access key: the first file gives "&1" and then its path. The
        // path is filled in last, so a "%1" within a file name is not taken for a placeholder.
        auto* action = menu.addAction(QStringLiteral("&%1 %2").arg(number).arg(QDir::toNativeSeparators(path)));
        // The path is captured by value because the list is gone when the item is chosen. Busy is
        // checked at that moment, not when the menu was filled.
        QObject::connect(action, &QAction::triggered, &m_parent, [this, path] {
            if (!m_window.IsBusy())
                OpenFile(path);
        });
    }
    menu.setEnabled(!recent.isEmpty());
}
