#include "app/NubrelDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QTabBar>
#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "app/AboutDlg.h"
#include "app/MainMenu.h"
#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "pages/ModalSeam.h"

const QString CNubrelDlg::kConnectPrompt = QStringLiteral("[SHIFT]+[CTRL]+[かな漢字] を押して接続してください。");
const QString CNubrelDlg::kRemovedText = QStringLiteral("親指シフト変換器が外されました。");
const QString CNubrelDlg::kNoAnswerText = QStringLiteral("親指シフト変換器が応答しませんでした。");
const QString CNubrelDlg::kNoPermissionText =
    QStringLiteral("親指シフト変換器を開く権限がありません。\nudev 規則 70-nubrel.rules を入れてください。");
const QString CNubrelDlg::kInUseText =
    QStringLiteral("親指シフト変換器は他のプログラムが使っています。\nそのプログラムを終了してください。");
const QString CNubrelDlg::kReadingText = QStringLiteral("親指シフト変換器から読み込んでいます…");
const QString CNubrelDlg::kWritingText = QStringLiteral("親指シフト変換器に書き込んでいます…");
const QString CNubrelDlg::kWarningText = QStringLiteral("[SHIFT] + [CTRL] + [かな漢字]\nを押して変換器を接続してください。");
const QString CNubrelDlg::kErrorText = QStringLiteral("通信に失敗しました。\nUSB接続や設定を見直してください。");
const QString CNubrelDlg::kWriteText = QStringLiteral("書き換え終了\nプログラムを終了しますか？");
const QString CNubrelDlg::kAboutItemText = QStringLiteral("バージョン情報 Nubrel(&A)...");

QIcon ProgramIcon()
{
    // The resources live in a static library: register them before the first use.
    Q_INIT_RESOURCE(nubrel);
    QIcon icon;
    for (const char* size : {"16", "32", "48", "64", "256"})
        icon.addFile(QStringLiteral(":/nubrel/nubrel-%1.png").arg(QLatin1String(size)));
    return icon;
}

namespace {
const char* const kTabTexts[] = {"機能設定", "キー設定1", "キー設定2", "親指シフト無し", "親指シフト左", "親指シフト右"};
constexpr int kPageCount = 6;
constexpr int kAltKeyButton = 1080;
constexpr int kUnwatchedCheckMs = 1000;

// Tabs as tall as a native tab control's, so that the tab row ends above the pages, which
// lie 32 pixels below the dialog's top edge.
class CTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabVSpace)
            return 6;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
}  // namespace

CNubrelDlg::CNubrelDlg(QWidget* parent, const Timing& timing)
    : QDialog(parent),
      m_icon(ProgramIcon()),
      m_timing(timing),
      m_tabControl(this),
      m_functionPage(this),
      m_keyMap1Page(this),
      m_keyMap2Page(this),
      m_oyaMapPages{{{0, this}, {1, this}, {2, this}}},
      m_statusLine(this),
      m_applyButton(this),
      m_exitButton(this),
      m_worker(timing.replyTimeoutMs),
      m_statusText(kConnectPrompt)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("親指シフト変換器 設定"));
    setFont(DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.X(316), units.Y(200));
    setWindowIcon(m_icon);

    // The template's controls. The pages were created after the tab control, so they lie over it.
    PlaceControl(&m_tabControl, 1000, units, 7, 7, 302, 165);
    auto* tabStyle = new CTabStyle;
    tabStyle->setParent(this);
    m_tabControl.setStyle(tabStyle);
    m_tabControl.tabBar()->setStyle(tabStyle);
    PlaceControl(&m_statusLine, 1001, units, 7, 179, 183, 14);
    // Room for two lines, for the one status text that needs them.
    m_statusLine.resize(m_statusLine.width(),
                        std::max(m_statusLine.height(), 2 * m_statusLine.fontMetrics().lineSpacing()));
    m_statusLine.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLine.setWordWrap(true);
    PlaceControl(&m_applyButton, 1021, units, 205, 179, 50, 14);
    m_applyButton.setText(QStringLiteral("適用"));
    m_applyButton.setEnabled(false);
    PlaceControl(&m_exitButton, 2, units, 259, 179, 50, 14);
    m_exitButton.setText(QStringLiteral("終了"));
    connect(&m_applyButton, &QPushButton::clicked, this, &CNubrelDlg::OnApply);
    connect(&m_exitButton, &QPushButton::clicked, this, &CNubrelDlg::OnCancel);
    // Tab order as in the template: tab control, status line, Apply, Exit.
    setTabOrder(&m_tabControl, &m_applyButton);
    setTabOrder(&m_applyButton, &m_exitButton);
    ShowStatus();

    // The image starts as the default one and stays so until the first attach replaces it.
    CKeyTable().BuildDefaultImage(&m_image);

    // Every page on one rectangle: the function page's size, top-left at (14, 32).
    const QRect pageRect(QPoint(14, 32), m_functionPage.rect().size());
    for (int i = 0; i < kPageCount; ++i)
        Page(i).setGeometry(pageRect);

    for (const char* text : kTabTexts)
        m_tabControl.addTab(new QWidget, QString::fromUtf8(text));
    m_tabControl.setCurrentIndex(0);
    connect(&m_tabControl, &QTabWidget::currentChanged, this, &CNubrelDlg::OnTabChanged);
    m_functionPage.show();
    for (int i = 1; i < kPageCount; ++i)
        Page(i).hide();
    InstallTabSwitchKeys(m_tabControl, *this);
    m_mainMenu = new CMainMenu(*this, [this] { ShowAbout(); }, [this] { OnCancel(); });

    // The supervisor runs a tick whenever the system says that devices came, went or changed
    // their permissions, and at least every safetyCheckMs for what notifications may miss. A
    // tick can open a message box; ticks keep running inside its loop (see RequestTick).
    connect(&m_watcher, &HotplugWatcher::Changed, this, &CNubrelDlg::RequestTick);
    // Without notifications (no inotify; Windows for now) the check alone finds converters,
    // so it runs every second.
    m_safetyTimer.setInterval(m_watcher.IsActive() ? m_timing.safetyCheckMs
                                                   : std::min(m_timing.safetyCheckMs, kUnwatchedCheckMs));
    connect(&m_safetyTimer, &QTimer::timeout, this, &CNubrelDlg::RequestTick);
    m_safetyTimer.start();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &CNubrelDlg::RequestTick);
    m_busyNotice.setSingleShot(true);
    m_busyNotice.setInterval(m_timing.busyNoticeMs);
    connect(&m_busyNotice, &QTimer::timeout, this, [this] {
        setCursor(Qt::BusyCursor);
        m_statusLine.setText(m_busy == Busy::Applying ? kWritingText : kReadingText);
    });
    for (int i = 0; i < kPageCount; ++i)
        connect(&Page(i), &CPageDialog::Changed, this, &CNubrelDlg::RequestTick);
    connect(&m_worker, &ConverterWorker::Attached, this, &CNubrelDlg::OnAttached);
    connect(&m_worker, &ConverterWorker::Applied, this, &CNubrelDlg::OnApplied);
    // A converter already plugged in is attached on the first tick.
    RequestTick();
}

CNubrelDlg::~CNubrelDlg() { m_safetyTimer.stop(); }

void CNubrelDlg::RequestTick()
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
            Tick();
        },
        Qt::QueuedConnection);
}

CPageDialog& CNubrelDlg::Page(int tabIndex)
{
    switch (tabIndex) {
    case 0:
        return m_functionPage;
    case 1:
        return m_keyMap1Page;
    case 2:
        return m_keyMap2Page;
    default:
        return m_oyaMapPages[static_cast<std::size_t>(std::clamp(tabIndex - 3, 0, 2))];
    }
}

void CNubrelDlg::OnTabChanged(int selection)
{
    for (int i = 0; i < kPageCount; ++i) {
        CPageDialog& page = Page(i);
        if (i == selection) {
            page.show();
            page.setFocus();
            if (QWidget* remembered = page.RememberedControl() ? page.Control(page.RememberedControl()) : nullptr)
                remembered->setFocus();
        } else {
            page.hide();
        }
    }
    const std::uint8_t type = m_functionPage.m_keyboardType;
    if (QWidget* alt = m_keyMap1Page.Control(kAltKeyButton))
        alt->setEnabled(type == FunctionSettings::kTypeFull);
    m_keyMap2Page.ApplyKeyboardType(type);
}

void CNubrelDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Linux desktops give a dialog no system menu; the About item lives in this menu instead.
    QMenu menu(this);
    connect(menu.addAction(kAboutItemText), &QAction::triggered, this, &CNubrelDlg::ShowAbout);
    menu.exec(event->globalPos());
}

void CNubrelDlg::keyPressEvent(QKeyEvent* event)
{
    // A focused button takes Enter itself. Elsewhere on the dialog's own controls Enter does
    // nothing: the dialog has no default button, so it must neither apply nor end anything.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNubrelDlg::ShowAbout()
{
    CAboutDlg about(this);
    ModalSeam::Exec(about);
}

bool CNubrelDlg::AnyChanged() const
{
    return m_functionPage.m_bChanged || m_keyMap1Page.m_bChanged || m_keyMap2Page.m_bChanged ||
           std::any_of(m_oyaMapPages.begin(), m_oyaMapPages.end(), [](const COyaMapPage& p) { return p.m_bChanged; });
}

void CNubrelDlg::ClearChangeFlags()
{
    m_functionPage.m_bChanged = false;
    m_keyMap1Page.m_bChanged = false;
    m_keyMap2Page.m_bChanged = false;
    for (COyaMapPage& page : m_oyaMapPages)
        page.m_bChanged = false;
    ClearEditMarks();
}

void CNubrelDlg::ClearEditMarks()
{
    for (int i = 0; i < kPageCount; ++i)
        Page(i).ClearEditMarks();
}

void CNubrelDlg::DisableApply()
{
    if (!m_applyEnabled)
        return;
    m_applyButton.setEnabled(false);
    m_applyEnabled = false;
}

void CNubrelDlg::ShowStatus() { m_statusLine.setText(m_statusText); }

void CNubrelDlg::SetStatus(const QString& text)
{
    if (m_statusText == text && m_statusLine.text() == text)
        return;
    m_statusText = text;
    ShowStatus();
}

void CNubrelDlg::WatchRoots()
{
    // The folders come from the same environment the link reads, so the emulated converter's
    // roots are watched just like /dev and /sys.
    auto root = [](const char* name, const char* fallback) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr && *value != '\0' ? value : fallback);
    };
    m_watcher.Watch({root("NUBREL_DEVDIR", "/dev"), root("NUBREL_SYSFS", "/sys") + "/class/hidraw"});
}

void CNubrelDlg::Tick()
{
    WatchRoots();
    // One sequence at a time: while the worker attaches or writes, its result comes first,
    // and it asks for a tick when it is in.
    if (m_busy == Busy::None)
        Supervise();
    ApplyEnablingRule();
}

void CNubrelDlg::Supervise()
{
    // The attached converter went away, even if a converter is back at the same path by now
    // (device numbers are reused): what is there now is attached afresh, never written with
    // the edits made for the one that left.
    const std::size_t slash = m_devicePath.find_last_of('/');
    const bool nodeRemoved = m_watcher.TakeRemoved(m_devicePath.substr(slash == std::string::npos ? 0 : slash + 1));
    if (m_connected && (std::exchange(m_deviceGone, false) || nodeRemoved)) {
        LoseConverter();
        SetStatus(kRemovedText);
    }
    std::string found;
    if (CHidDevice().FindDevice(kVendorId, kProductId, found) != 1) {
        if (m_connected) {
            LoseConverter();
            SetStatus(kRemovedText);
        } else if (m_statusText == kNoAnswerText || m_statusText == kNoPermissionText || m_statusText == kInUseText) {
            // The converter that could not be used has gone: ask for one again.
            SetStatus(kConnectPrompt);
        }
        m_failedPath.clear();
        m_retryDelayMs = 0;
        m_watcher.WatchNode({});
        return;
    }
    if (found == m_devicePath)
        return;  // the converter already attached
    if (m_connected) {
        // Another converter in its place: the first one is gone, with its pending edits.
        LoseConverter();
        SetStatus(kRemovedText);
    }
    const bool waiting = found == m_failedPath && m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_retryDelayMs;
    if (!waiting)
        StartAttach(found);
}

void CNubrelDlg::StartAttach(const std::string& path)
{
    SetBusy(Busy::Attaching);
    m_worker.Attach(QString::fromStdString(path));
}

void CNubrelDlg::SetBusy(Busy busy)
{
    // While the worker runs a sequence the pages and Apply take no input; a slow sequence
    // also shows the busy cursor and what is happening on the status line.
    m_busy = busy;
    const bool idle = busy == Busy::None;
    if (!idle)
        m_focusBeforeBusy = QApplication::focusWidget();
    for (int i = 0; i < kPageCount; ++i)
        Page(i).setEnabled(idle);
    m_applyButton.setEnabled(idle && m_applyEnabled);
    if (!idle) {
        m_busyNotice.start();
        return;
    }
    m_busyNotice.stop();
    unsetCursor();
    ShowStatus();
    if (m_focusBeforeBusy && m_focusBeforeBusy->isEnabled() && m_focusBeforeBusy->isVisible())
        m_focusBeforeBusy->setFocus();
    m_focusBeforeBusy = nullptr;
}

void CNubrelDlg::OnAttached(const QString& path, const LinkStatus& status, const ConverterSnapshot& snapshot)
{
    SetBusy(Busy::None);
    if (status)
        Load(path.toStdString(), snapshot);
    else
        AttachFailed(path.toStdString(), status);
    RequestTick();  // whatever changed meanwhile is seen at once
}

void CNubrelDlg::Load(const std::string& path, const ConverterSnapshot& snapshot)
{
    using namespace FunctionSettings;
    const Record& record = snapshot.record;
    m_devicePath = path;
    m_statusText = QString::fromStdU16String(snapshot.version);
    m_keptSettingsByte = At(record, kKeptByte);
    m_functionPage.ShowSettings(At(record, kJudgementTime), At(record, kOption1), At(record, kOption2),
                                At(record, kOption3), At(record, kKeyboardType));
    m_keyMap1Page.m_leftThumb = At(record, kLeftThumb);
    m_keyMap1Page.m_rightThumb = At(record, kRightThumb);
    m_image = snapshot.image;
    m_keyMap1Page.LoadFromImage(&m_image);
    m_keyMap2Page.LoadFromImage(&m_image);
    for (COyaMapPage& page : m_oyaMapPages)
        page.LoadFromImage(&m_image);
    ClearEditMarks();
    ShowStatus();
    m_connected = true;
    m_failedPath.clear();
    m_retryDelayMs = 0;
    m_watcher.WatchNode({});
}

void CNubrelDlg::AttachFailed(const std::string& path, const LinkStatus& status)
{
    switch (status.error) {
    case LinkError::Cancelled:
        return;
    case LinkError::NoPermission:
        // Tried again as soon as the node's permissions change (udev grants access a moment
        // after the node appears), or at the next check.
        SetStatus(kNoPermissionText);
        m_watcher.WatchNode(path);
        return;
    case LinkError::OpenFailed:
        // Typically the node is not there yet: its arrival is the next notification.
        return;
    case LinkError::InUse:
        SetStatus(kInUseText);
        break;
    case LinkError::NotADevice:
        break;  // not a converter node: looked at again after the pause, quietly
    default:
        // The converter did not answer: nothing was loaded, so no guessed bytes are ever
        // written back. It is tried again later rather than at once.
        SetStatus(kNoAnswerText);
        break;
    }
    m_retryDelayMs = path == m_failedPath ? std::min(2 * m_retryDelayMs, m_timing.maxRetryDelayMs)
                                          : m_timing.retryDelayMs;
    m_failedPath = path;
    m_sinceFailure.start();
    m_retryTimer.start(m_retryDelayMs);
}

void CNubrelDlg::LoseConverter()
{
    m_worker.Release();
    m_devicePath.clear();
    m_connected = false;
    ClearChangeFlags();
    DisableApply();
}

void CNubrelDlg::ApplyEnablingRule()
{
    if (AnyChanged()) {
        if (!m_connected) {
            // Cleared before the box, so that ticks running inside it show no second box.
            ClearChangeFlags();
            ModalSeam::MessageBox(this, kWarningText, QStringLiteral("Warning"), QMessageBox::Warning,
                                  QMessageBox::Ok);
            // Apply stays disabled: nothing was connected. A tick inside the box may have
            // enabled it for a converter attached meanwhile, so the flag is left to those ticks.
        } else if (!m_applyEnabled) {
            m_applyButton.setEnabled(m_busy == Busy::None);
            m_applyEnabled = true;
        }
    } else {
        DisableApply();
    }
}

void CNubrelDlg::OnApply()
{
    if (m_busy != Busy::None || !m_connected)
        return;
    ApplyPlan plan;
    if (m_functionPage.m_bChanged || m_keyMap1Page.m_bChanged) {
        // A value the page refuses has been reported by the page; it goes on with what it holds.
        m_functionPage.SaveData();
        using namespace FunctionSettings;
        Record record{};
        At(record, kKeptByte) = m_keptSettingsByte;
        At(record, kJudgementTime) = m_functionPage.m_judgementTime;
        At(record, kOption1) = static_cast<std::uint8_t>(m_functionPage.m_option1);
        At(record, kOption2) = static_cast<std::uint8_t>(m_functionPage.m_option2);
        At(record, kOption3) = static_cast<std::uint8_t>(m_functionPage.m_option3);
        At(record, kRightThumb) = m_keyMap1Page.m_rightThumb;
        At(record, kLeftThumb) = m_keyMap1Page.m_leftThumb;
        At(record, kKeyboardType) = m_functionPage.m_keyboardType;
        plan.settings = record;
    }

    const bool anyOya =
        std::any_of(m_oyaMapPages.begin(), m_oyaMapPages.end(), [](const COyaMapPage& p) { return p.m_bChanged; });
    if (m_keyMap1Page.m_bChanged || m_keyMap2Page.m_bChanged || anyOya) {
        if (m_keyMap1Page.m_bChanged)
            m_keyMap1Page.StoreToImage(&m_image);
        if (m_keyMap2Page.m_bChanged)
            m_keyMap2Page.StoreToImage(&m_image);
        for (const COyaMapPage& page : m_oyaMapPages)
            if (page.m_bChanged)
                page.StoreToImage(&m_image);
        plan.image = m_image;
    }
    SetBusy(Busy::Applying);
    m_worker.Apply(plan);
}

void CNubrelDlg::OnApplied(const ApplyResult& result)
{
    SetBusy(Busy::None);
    const bool closing = std::exchange(m_closeRequested, false);
    m_deviceGone = result.status.error == LinkError::Gone;
    if (!result.Succeeded()) {
        // Everything stays pending, so Apply can be pressed again; a close asked for during
        // the write is dropped, so that the edits are not lost with the program.
        ModalSeam::MessageBox(this, kErrorText, QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok);
        RequestTick();
        return;
    }
    if (closing) {
        ClearChangeFlags();
        DisableApply();
        QDialog::reject();
        return;
    }
    const QMessageBox::StandardButton answer = ModalSeam::MessageBox(
        this, kWriteText, QStringLiteral("Write"), QMessageBox::Information, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        OnCancel();
    ClearChangeFlags();
    DisableApply();
    RequestTick();
}

void CNubrelDlg::reject()
{
    if (m_busy == Busy::Applying) {
        m_closeRequested = true;  // ends when the write is over
        return;
    }
    QDialog::reject();
}
