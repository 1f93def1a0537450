// SPDX-License-Identifier: GPL-2.0-or-later
// The main dialog: tab control over the six settings pages, status line, Apply and Exit.
// It lays out and wires; the roles live in classes of their own, which reach it through
// narrow interfaces. Its connection supervisor (ConnectionSupervisor) runs the ticks and says
// when to attach, lose or switch converters; each tick ends with the rule that enables Apply.
// The converter's I/O, the search for it included, runs on a worker thread (ConverterWorker);
// results come back as signals, and the window stays responsive meanwhile. Apply
// (ApplyController) writes the changed settings and image and verifies them, after showing
// the changes and backing up what the converter held. Configurations also come from and go
// to files (DocumentCommands): opened as pending edits, saved as the pages hold them, or
// edited without a converter until one is attached.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>

#include "app/ApplyController.h"
#include "app/ConnectionSupervisor.h"
#include "app/ConverterWorker.h"
#include "app/DocumentCommands.h"
#include "link/ConverterSession.h"
#include "model/ConfigImage.h"
#include "model/ConverterConfig.h"
#include "model/EditSession.h"
#include "pages/FunctionPage.h"
#include "pages/KeyMapPages.h"
#include "pages/OyaMapPage.h"

class CMainMenu;
class QAction;
class QMenu;

// The program icon in its sizes.
QIcon ProgramIcon();

class CNubrelDlg : public QDialog,
                   private ConnectionSupervisor::Client,
                   private DocumentCommands::Window,
                   private ApplyController::Window {
    Q_OBJECT
public:
    static constexpr int kVendorId = ConverterSession::kVendorId;
    static constexpr int kProductId = ConverterSession::kProductId;

    using Timing = SupervisorTiming;
    static constexpr int kRetryDelayMs = SupervisorTiming::kRetryDelayMs;
    static constexpr int kMaxRetryDelayMs = SupervisorTiming::kMaxRetryDelayMs;

    static const QString kConnectPrompt;       // start-up status text
    static const QString kRemovedText;         // status text after removal
    static const QString kRemovedKeptText;     // status text after removal with edits pending: they are kept
    static const QString kNoAnswerText;        // status text after an attach the converter did not answer
    static const QString kNoPermissionText;    // status text when the converter may not be opened
    static const QString kInUseText;           // status text when another program holds the converter
    static const QString kReadingText;         // status text while a slow attach runs
    static const QString kWritingText;         // status text while a slow Apply runs
    static const QString kWarningText;
    static const QString kErrorText;
    static const QString kWriteText;
    static const QString kApplyFailedText;     // %1: the backup; asks whether to write it back now
    static const QString kApplyFailedGoneText;  // %1: the backup; the converter went away
    static const QString kRestoredText;        // the backup was written back
    static const QString kAboutItemText;       // the About item of the dialog's menu
    static const QString kOpenItemText;        // "開く(&O)..."
    static const QString kSaveAsItemText;      // "名前を付けて保存(&A)..."
    static const QString kFactoryItemText;     // "工場出荷時の設定(&D)"
    static const QString kRevertItemText;      // "変更を元に戻す(&R)"
    static const QString kBackupsItemText;     // "バックアップから復元(&B)..."
    static const QString kBackupLoadedText;    // %1: the backup's date and time, after 復元 in the backups dialog
    static const QString kCloseQuestionText;   // pending edits for the converter at close
    static const QString kCloseSaveQuestionText;  // pending edits of a file at close
    static const QString kAttachQuestionText;  // a converter attached while a file is edited
    static const QString kAttachDiscardText;   // added to it while the file has unsaved edits
    static const QString kKeepEditsQuestionText;  // another converter came for the edits kept from the lost one
    static const QString kOpenQuestionText;    // Open with edits pending that it would drop for good
    static const QString kBackupFailedText;    // %1: why
    static const QString kOpenFailedText;      // %1: the parser's error
    static const QString kSaveFailedText;      // %1: why
    static const QString kOtherConverterText;  // %1: the file's converter version text
    static const QString kEditingFileText;     // %1: the file name
    static const QString kCaption;             // "親指シフト変換器 設定", the window title's last part
    // Captions of the boxes about files, closing and attaching; the boxes of the attach and
    // Apply sequences are captioned "Warning", "Error" and "Write".
    static const QString kOpenCaption;         // "開く": a file that cannot be opened
    static const QString kSaveCaption;         // "保存": a file that cannot be saved
    static const QString kCloseCaption;        // "終了の確認": pending edits at close
    static const QString kAttachCaption;       // "変換器の接続": a converter attached while a file is edited
    static const QString kKeepEditsCaption;    // "変更の扱い": the edits kept from a lost converter
    static const QString kBackupCaption;       // "バックアップ": no backup, no write
    static const QString kUntitledText;        // a file being edited that has no name yet
    static const QString kSavedText;           // %1: the file name, on the status line after a save
    static const QString kRecentMenuText;      // the file menu's list of recent files
    static const QString kApplyText;           // "適用(&A)", the button
    static const QString kApplyItemText;       // the file menu's Apply (Ctrl+Enter)
    static const QString kUndoText;            // "元に戻す(&U)"; kUndoStepText names the step (%1)
    static const QString kUndoStepText;
    static const QString kRedoText;            // "やり直し(&R)"; kRedoStepText names the step (%1)
    static const QString kRedoStepText;

    explicit CNubrelDlg(QWidget* parent = nullptr, const Timing& timing = Timing());
    ~CNubrelDlg() override;

    // One tick: the supervisor looks for the converter on the worker (its answer attaches,
    // loses or switches converters when it comes), then the Apply-enabling rule. An attach
    // runs on the worker; its result arrives later (IsBusy() until then).
    void Tick();
    // The connection supervisor: its search in flight, its retry timer.
    const ConnectionSupervisor& Supervisor() const { return m_supervisor; }
    ConnectionSupervisor& Supervisor() { return m_supervisor; }
    // The Apply button's handler: starts the writes on the worker.
    void OnApply();
    // Ends the dialog the way the Exit button does.
    void OnCancel() { reject(); }
    // Esc, Exit and the close box. While an Apply is writing, the dialog ends only once the
    // write is over (and it succeeded; a failed write keeps the program open with the edits).
    void reject() override;
    // Runs the About box.
    void ShowAbout();

    // The configuration as Apply and Save as write it now: what the converter (or the open
    // file) holds with the parts the pages touched (EditSession::Outgoing), and the judgement
    // time as the function page's field shows it; the kept settings byte included.
    ConverterConfig PagesConfig() const override;
    // Puts a configuration into the session as pending edits: every page whose share of it
    // differs from what the converter (or the open file) holds gets its change flag. With
    // a converter attached its own kept settings byte stays. With neither a converter nor
    // a file, the pages become an unnamed file being edited.
    void LoadConfigAsEdits(const ConverterConfig& config) override;
    // The attached converter's version text; empty without one.
    const QString& ConverterVersion() const override { return m_converterVersion; }
    // The attached converter's version text, else the open file's name, else empty.
    QString DocumentTitle() const;
    // The files last opened or saved, newest first (kept in the program's settings).
    static QStringList RecentFiles() { return DocumentCommands::RecentFiles(); }

    // SIGINT, SIGTERM or SIGHUP (delivered through the event loop). Without a write in
    // flight the dialog ends at once. During a write the write finishes first and the
    // dialog then ends without a box; a second signal stops at once, after saying on
    // standard error where the backup is and which command writes it back.
    void OnTerminationSignal(int signal) { m_apply.OnTerminationSignal(signal); }
    // The signal that ended the dialog, or 0.
    int TerminationSignal() const { return m_apply.TerminationSignal(); }
    // The backup taken before the last Apply; empty before any.
    const std::string& LastBackupPath() const { return m_apply.LastBackupPath(); }
    // The retry timer's time left, in ms; -1 when it is not running.
    int RetryDueInMs() const { return m_supervisor.RetryDueInMs(); }

    // The commands of the file menu. Open and Save as ask for the file name.
    void OnOpen() { m_documents.OnOpen(); }
    void OnSaveAs() { m_documents.OnSaveAs(); }
    void OnFactoryDefaults() { m_documents.OnFactoryDefaults(); }
    void OnRevert();
    // The edit menu: takes the last edit back, does the last one taken back again.
    void OnUndo();
    void OnRedo();
    QAction* UndoAction() const { return m_undoAction; }
    QAction* RedoAction() const { return m_redoAction; }
    // A step's name as the edit menu shows it: "キー CTRL → Alt", "機能設定 … ほか 3 件".
    static QString StepName(const EditSession::Step& step);
    // Lists the attached converter's backups; the one the user restores becomes pending
    // edits (written by Apply, after a new backup), or it is opened as a document.
    void OnBackups() { m_documents.OnBackups(); }
    // Opens a configuration file: with a converter as pending edits, without one as the file
    // being edited. A broken file is reported in a box and changes nothing. False then.
    bool OpenFile(const QString& path) { return m_documents.OpenFile(path); }
    // Saves PagesConfig() as a configuration file; a failure is reported in a box.
    bool SaveFile(const QString& path) { return m_documents.SaveFile(path); }
    // A file is being edited without a converter.
    bool IsEditingFile() const { return m_documents.IsEditingFile(); }
    // The converter went away with edits pending: they are kept for it (or another) to come.
    bool EditsKept() const override { return !m_connected && m_session.Origin().kind == ConfigOrigin::Kind::Lost; }
    // The file last opened or saved; empty when none.
    const QString& FilePath() const { return m_documents.FilePath(); }
    // The converter's configuration as last read or written (the open file's when editing one).
    const ConverterConfig& BaseConfig() const { return m_session.Base(); }
    // The one owner of the configuration being edited; the pages are its views.
    const EditSession& Session() const { return m_session; }

    CFunctionPage& FunctionPage() { return m_functionPage; }
    CKeyMap1Page& KeyMap1Page() { return m_keyMap1Page; }
    CKeyMap2Page& KeyMap2Page() { return m_keyMap2Page; }
    COyaMapPage& OyaMapPage(int index) { return m_oyaMapPages[static_cast<std::size_t>(index)]; }
    CPageDialog& Page(int tabIndex);
    QTabWidget& TabControl() { return m_tabControl; }
    QPushButton& ApplyButton() { return m_applyButton; }
    // The menu bar; commands are added to its menus (CMainMenu::FileMenu()).
    CMainMenu& MainMenu() { return *m_mainMenu; }

    bool IsConnected() const override { return m_connected; }
    // An attach or an Apply is running on the worker.
    bool IsBusy() const override { return m_busy != Busy::None; }
    bool IsApplyEnabled() const { return m_applyEnabled; }
    // The image as the converter (or the open file) holds it: the session's base.
    const ConfigImage& Image() const { return m_session.Base().image; }
    const QString& StatusText() const { return m_statusText; }
    std::uint8_t KeptSettingsByte() const
    {
        return FunctionSettings::At(m_session.Current().record, FunctionSettings::kKeptByte);
    }
    const std::string& DevicePath() const { return m_devicePath; }
    bool AnyChanged() const;

    // Shows the dialog with no button drawn as its default (see the definition).
    void setVisible(bool visible) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Busy { None, Attaching, Applying };

    void OnTabChanged(int selection);
    // Enables the key buttons of the keys the function page's keyboard type has.
    void ShowKeyboardType();
    // Runs Tick soon, once, through the event loop (so that it also runs inside a box).
    void RequestTick() override { m_supervisor.RequestTick(); }
    // What the supervisor asks of the window (ConnectionSupervisor::Client).
    void RunTick() override { Tick(); }
    bool MaySupervise() const override;
    const std::string& AttachedPath() const override { return m_devicePath; }
    void AttachConverter(const std::string& path) override;
    void PromptForConverter() override;
    void OnAttached(const QString& path, const LinkStatus& status, const ConverterSnapshot& snapshot);
    void Load(const std::string& path, const ConverterSnapshot& snapshot, bool attachSession = true);
    // A converter attached while edits were kept for a lost one: the same converter takes
    // them up again; for another one (or a changed one) the user says whether to keep them.
    void Reattach(const std::string& path, const ConverterSnapshot& snapshot);
    void AttachFailed(const std::string& path, const LinkStatus& status);
    // What Apply asks of the window (ApplyController::Window).
    bool TakeFieldsForWrite() override;
    void SetWriting(bool writing) override;
    void AcceptWritten() override;
    void End() override;
    // Every page shows the session's current configuration; keyboardType: the key pages
    // also enable the keys of the keyboard type shown.
    void ShowSession(bool keyboardType = true);
    // The key and kana pages mark the keys that differ from the session's base.
    void ShowEditMarks() override;
    // After the close question: false when the dialog is to stay open.
    bool ResolvePendingEditsAtClose();
    // What the document commands ask of the window (DocumentCommands::Window).
    bool TakeFieldsForSave() override;
    void ShowOpenedFile() override;
    void ShowSaved() override;
    void UpdateCommands();
    // The edit menu's items follow the session's history.
    void UpdateHistoryCommands();
    void SetBusy(Busy busy);
    // Lets the converter go; edits pending stay kept for it. Then the removal status text.
    void LoseConverter() override;
    void ClearChangeFlags();
    void DisableApply();
    void ApplyEnablingRule();
    void SetStatus(const QString& text) override;
    // The Apply button and its menu item together.
    void EnableApplyButton(bool enabled);
    // The window title: what the window holds (the file being edited, else the attached
    // converter) and a modified mark while edits are pending.
    void UpdateTitle();
    // One line on the status line: text with %1 the file's name, shortened to fit.
    void Confirm(const QString& text, const QString& path) override;
    // The status line says what the window holds: the converter's version text, or the file.
    void ShowHoldings() override;
    void ShowStatus();  // the data exchange towards control 1001

    QIcon m_icon;
    Timing m_timing;
    EditSession m_session;  // before the pages, which show it
    DocumentCommands m_documents;  // the file the window holds, and its commands
    QTabWidget m_tabControl;
    CFunctionPage m_functionPage;
    CKeyMap1Page m_keyMap1Page;
    CKeyMap2Page m_keyMap2Page;
    std::array<COyaMapPage, kThumbMapCount> m_oyaMapPages;
    QLabel m_statusLine;
    QPushButton m_applyButton;
    QPushButton m_exitButton;
    ConverterWorker m_worker;
    ConnectionSupervisor m_supervisor;  // after the worker, which it asks
    ApplyController m_apply;
    QMetaObject::Connection m_focusConnection;  // the default-button rule, dropped first on destruction
    QTimer m_busyNotice;
    CMainMenu* m_mainMenu = nullptr;  // owned as a child widget

    bool m_connected = false;
    std::string m_devicePath;  // the attached converter's device node
    QString m_statusText;
    bool m_applyEnabled = false;
    QString m_converterVersion;   // of the attached converter
    QAction* m_openAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_factoryAction = nullptr;
    QAction* m_revertAction = nullptr;
    QAction* m_backupsAction = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_applyAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;

    Busy m_busy = Busy::None;
    QPointer<QWidget> m_focusBeforeBusy;
};
