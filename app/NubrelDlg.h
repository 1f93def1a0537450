// The main dialog: tab control over the six settings pages, status line, Apply and Exit.
// It supervises the converter link: hot-plug notifications (and a slow safety check) run a
// tick that attaches, loses or switches converters, then the rule that enables Apply. The
// converter's I/O runs on a worker thread; attach and Apply results come back as signals,
// and the window stays responsive meanwhile. Apply writes the changed settings and image and
// verifies them.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>

#include "app/ConverterWorker.h"
#include "app/HotplugWatcher.h"
#include "link/ConverterSession.h"
#include "model/ConfigImage.h"
#include "pages/FunctionPage.h"
#include "pages/KeyMapPages.h"
#include "pages/OyaMapPage.h"

class CMainMenu;

// The program icon in its sizes.
QIcon ProgramIcon();

// Time bounds of the link and the supervisor. Tests shorten them.
struct SupervisorTiming {
    static constexpr int kRetryDelayMs = 1000;
    static constexpr int kMaxRetryDelayMs = 8000;

    int replyTimeoutMs = CHidDevice::kReplyTimeoutMs;  // one exchange's reply
    // A converter that fails its attach is tried again after retryDelayMs, doubling up to
    // maxRetryDelayMs while it keeps failing.
    int retryDelayMs = kRetryDelayMs;
    int maxRetryDelayMs = kMaxRetryDelayMs;
    // A tick runs at least this often, for what notifications may miss (a folder that could
    // not be watched, a lost notification). Slow: each wakeup of an idle program costs power.
    int safetyCheckMs = 5000;
    // A sequence that takes longer than this shows the busy cursor and says so on the
    // status line; a quick one does not flicker.
    int busyNoticeMs = 150;
};

class CNubrelDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kVendorId = ConverterSession::kVendorId;
    static constexpr int kProductId = ConverterSession::kProductId;

    using Timing = SupervisorTiming;
    static constexpr int kRetryDelayMs = SupervisorTiming::kRetryDelayMs;
    static constexpr int kMaxRetryDelayMs = SupervisorTiming::kMaxRetryDelayMs;

    static const QString kConnectPrompt;       // start-up status text
    static const QString kRemovedText;         // status text after removal
    static const QString kNoAnswerText;        // status text after an attach the converter did not answer
    static const QString kNoPermissionText;    // status text when the converter may not be opened
    static const QString kInUseText;           // status text when another program holds the converter
    static const QString kReadingText;         // status text while a slow attach runs
    static const QString kWritingText;         // status text while a slow Apply runs
    static const QString kWarningText;
    static const QString kErrorText;
    static const QString kWriteText;
    static const QString kAboutItemText;       // the About item of the dialog's menu

    explicit CNubrelDlg(QWidget* parent = nullptr, const Timing& timing = Timing());
    ~CNubrelDlg() override;

    // One tick: find, attach or lose the converter, then the Apply-enabling rule. An attach
    // it starts runs on the worker; its result arrives later (IsBusy() until then).
    void Tick();
    // The Apply button's handler: starts the writes on the worker.
    void OnApply();
    // Ends the dialog the way the Exit button does.
    void OnCancel() { reject(); }
    // Esc, Exit and the close box. While an Apply is writing, the dialog ends only once the
    // write is over (and it succeeded; a failed write keeps the program open with the edits).
    void reject() override;
    // Runs the About box.
    void ShowAbout();

    CFunctionPage& FunctionPage() { return m_functionPage; }
    CKeyMap1Page& KeyMap1Page() { return m_keyMap1Page; }
    CKeyMap2Page& KeyMap2Page() { return m_keyMap2Page; }
    COyaMapPage& OyaMapPage(int index) { return m_oyaMapPages[static_cast<std::size_t>(index)]; }
    CPageDialog& Page(int tabIndex);
    QTabWidget& TabControl() { return m_tabControl; }
    QPushButton& ApplyButton() { return m_applyButton; }
    // The menu bar; commands are added to its menus (CMainMenu::FileMenu()).
    CMainMenu& MainMenu() { return *m_mainMenu; }

    bool IsConnected() const { return m_connected; }
    // An attach or an Apply is running on the worker.
    bool IsBusy() const { return m_busy != Busy::None; }
    bool IsApplyEnabled() const { return m_applyEnabled; }
    const ConfigImage& Image() const { return m_image; }
    const QString& StatusText() const { return m_statusText; }
    std::uint8_t KeptSettingsByte() const { return m_keptSettingsByte; }
    const std::string& DevicePath() const { return m_devicePath; }
    bool AnyChanged() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Busy { None, Attaching, Applying };

    void OnTabChanged(int selection);
    // Runs Tick soon, once, through the event loop (so that it also runs inside a box).
    void RequestTick();
    void Supervise();
    void WatchRoots();
    void StartAttach(const std::string& path);
    void OnAttached(const QString& path, const LinkStatus& status, const ConverterSnapshot& snapshot);
    void Load(const std::string& path, const ConverterSnapshot& snapshot);
    void AttachFailed(const std::string& path, const LinkStatus& status);
    void OnApplied(const ApplyResult& result);
    void SetBusy(Busy busy);
    void LoseConverter();
    void ClearChangeFlags();
    void ClearEditMarks();  // the pages' marks on keys edited since the last Apply
    void DisableApply();
    void ApplyEnablingRule();
    void SetStatus(const QString& text);
    void ShowStatus();  // the data exchange towards control 1001

    QIcon m_icon;
    Timing m_timing;
    QTabWidget m_tabControl;
    CFunctionPage m_functionPage;
    CKeyMap1Page m_keyMap1Page;
    CKeyMap2Page m_keyMap2Page;
    std::array<COyaMapPage, kThumbMapCount> m_oyaMapPages;
    QLabel m_statusLine;
    QPushButton m_applyButton;
    QPushButton m_exitButton;
    ConverterWorker m_worker;
    HotplugWatcher m_watcher;
    QTimer m_safetyTimer;
    QTimer m_retryTimer;
    QTimer m_busyNotice;
    CMainMenu* m_mainMenu = nullptr;  // owned as a child widget

    bool m_connected = false;
    std::string m_devicePath;  // the attached converter's device node
    QString m_statusText;
    ConfigImage m_image;
    std::uint8_t m_keptSettingsByte = 0;
    bool m_applyEnabled = false;

    // Back-off for a converter that is found but fails: the path and when it may be tried again.
    std::string m_failedPath;
    QElapsedTimer m_sinceFailure;
    int m_retryDelayMs = 0;
    bool m_tickQueued = false;

    Busy m_busy = Busy::None;
    QPointer<QWidget> m_focusBeforeBusy;
    bool m_closeRequested = false;  // Exit while an Apply was writing
    bool m_deviceGone = false;      // the attached converter's device went away under an exchange
};
