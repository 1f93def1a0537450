#include "app/NubrelDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QTabBar>
#include <algorithm>
#include <cerrno>

#include "app/AboutDlg.h"
#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "pages/ModalSeam.h"

const QString CNubrelDlg::kConnectPrompt = QStringLiteral("[SHIFT]+[CTRL]+[かな漢字] を押して接続してください。");
const QString CNubrelDlg::kRemovedText = QStringLiteral("親指シフト変換器が外されました。");
const QString CNubrelDlg::kNoAnswerText = QStringLiteral("親指シフト変換器が応答しませんでした。");
const QString CNubrelDlg::kNoPermissionText =
    QStringLiteral("親指シフト変換器を開く権限がありません。\nudev 規則 70-nubrel.rules を入れてください。");
const QString CNubrelDlg::kWarningText = QStringLiteral("[SHIFT] + [CTRL] + [かな漢字]\nを押して変換器を接続してください。");
const QString CNubrelDlg::kErrorText = QStringLiteral("通信に失敗しました。\nUSB接続や設定を見直してください。");
const QString CNubrelDlg::kWriteText = QStringLiteral("書き換え終了\nプログラムを終了しますか？");
const QString CNubrelDlg::kAboutItemText = QStringLiteral("バージョン情報 Nubrel(&A)...");

QIcon ProgramIcon()
{
    // The resources live in a static library: register them before the first use.
    Q_INIT_RESOURCE(nubrel);
    QIcon icon;
    for (const char* size : {"32", "48", "256"})
        icon.addFile(QStringLiteral(":/nubrel/nubrel-%1.png").arg(QLatin1String(size)));
    return icon;
}

namespace {
const char* const kTabTexts[] = {"機能設定", "キー設定1", "キー設定2", "親指シフト無し", "親指シフト左", "親指シフト右"};
constexpr int kPageCount = 6;
constexpr int kAltKeyButton = 1080;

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

CNubrelDlg::CNubrelDlg(QWidget* parent)
    : QDialog(parent),
      m_icon(ProgramIcon()),
      m_tabControl(this),
      m_functionPage(this),
      m_keyMap1Page(this),
      m_keyMap2Page(this),
      m_oyaMapPages{{{0, this}, {1, this}, {2, this}}},
      m_statusLine(this),
      m_applyButton(this),
      m_exitButton(this),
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

    // The poll. A tick can open a message box; Qt does not fire a timer again while its own
    // handler is still running, so the tick is run from a posted call instead of from the
    // timer's signal, and the poll keeps running inside that box's loop.
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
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
    });
    m_pollTimer.start();
}

CNubrelDlg::~CNubrelDlg() { m_pollTimer.stop(); }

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

void CNubrelDlg::Tick()
{
    std::string found;
    if (m_device.FindDevice(kVendorId, kProductId, found) == 1) {
        if (found != m_devicePath) {
            const bool waiting = found == m_failedPath && m_sinceFailure.isValid() &&
                                 m_sinceFailure.elapsed() < m_retryDelayMs;
            if (!waiting) {
                if (!m_device.Open(found)) {
                    // Tried again on the next tick. Opening closed whatever was open before.
                    if (m_connected)
                        LoseConverter();
                    const int error = m_device.LastOpenError();
                    if (error == EACCES || error == EPERM)
                        SetStatus(kNoPermissionText);
                } else if (!Attach(found)) {
                    // The converter did not answer: load nothing, so that no guessed bytes
                    // are ever written back, and try again later rather than on every tick.
                    m_device.Close();
                    if (m_connected)
                        LoseConverter();
                    m_retryDelayMs = found == m_failedPath ? std::min(2 * m_retryDelayMs, kMaxRetryDelayMs)
                                                           : kRetryDelayMs;
                    m_failedPath = found;
                    m_sinceFailure.start();
                    SetStatus(kNoAnswerText);
                } else {
                    m_failedPath.clear();
                    m_retryDelayMs = 0;
                }
            }
        }
    } else {
        if (m_connected) {
            LoseConverter();
            SetStatus(kRemovedText);
        } else if (m_statusText == kNoAnswerText || m_statusText == kNoPermissionText) {
            // The converter that could not be used has gone: ask for one again.
            SetStatus(kConnectPrompt);
        }
        m_failedPath.clear();
        m_retryDelayMs = 0;
    }
    ApplyEnablingRule();
}

bool CNubrelDlg::Attach(const std::string& path)
{
    CConverterProtocol protocol(m_device, m_exchange);
    const std::optional<std::u16string> version = protocol.ReadVersion();
    if (!version)
        return false;
    const std::optional<FunctionSettings::Record> record = protocol.ReadSettings();
    if (!record)
        return false;
    ConfigImage image;
    if (!protocol.ReadImage(image))
        return false;

    using namespace FunctionSettings;
    m_devicePath = path;
    m_statusText = QString::fromStdU16String(*version);
    m_keptSettingsByte = At(*record, kKeptByte);
    m_functionPage.ShowSettings(At(*record, kJudgementTime), At(*record, kOption1), At(*record, kOption2),
                                At(*record, kOption3), At(*record, kKeyboardType));
    m_keyMap1Page.m_leftThumb = At(*record, kLeftThumb);
    m_keyMap1Page.m_rightThumb = At(*record, kRightThumb);
    m_image = image;
    m_keyMap1Page.LoadFromImage(&m_image);
    m_keyMap2Page.LoadFromImage(&m_image);
    for (COyaMapPage& page : m_oyaMapPages)
        page.LoadFromImage(&m_image);
    ShowStatus();
    m_connected = true;
    return true;
}

void CNubrelDlg::LoseConverter()
{
    m_device.Close();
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
            m_applyButton.setEnabled(true);
            m_applyEnabled = true;
        }
    } else {
        DisableApply();
    }
}

void CNubrelDlg::OnApply()
{
    WriteOutcome settingsOutcome = WriteOutcome::NotSent;
    WriteOutcome imageOutcome = WriteOutcome::NotSent;
    CConverterProtocol protocol(m_device, m_exchange);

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
        settingsOutcome = protocol.WriteSettings(record);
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
        imageOutcome = protocol.WriteImage(m_image);
    }

    if (settingsOutcome == WriteOutcome::Failed || imageOutcome == WriteOutcome::Failed) {
        // Everything stays pending, so Apply can be pressed again.
        ModalSeam::MessageBox(this, kErrorText, QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    const QMessageBox::StandardButton answer = ModalSeam::MessageBox(
        this, kWriteText, QStringLiteral("Write"), QMessageBox::Information, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        OnCancel();
    ClearChangeFlags();
    DisableApply();
}
