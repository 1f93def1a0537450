// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/NubrelDlg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QTimer>
#include <QTabBar>
#include <QApplication>
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "app/AboutDlg.h"
#include "app/LayoutCommands.h"
#include "app/MainMenu.h"
#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "pages/FocusFrames.h"
#include "pages/ModalSeam.h"

const QString CNubrelDlg::kConnectPrompt = QStringLiteral("[SHIFT]+[CTRL]+[かな漢字] を押して接続してください。");
const QString CNubrelDlg::kRemovedText = QStringLiteral("親指シフト変換器が外されました。");
const QString CNubrelDlg::kRemovedKeptText = QStringLiteral("親指シフト変換器が外されました。\n変更は保持しています。");
const QString CNubrelDlg::kNoAnswerText = QStringLiteral("親指シフト変換器が応答しませんでした。");
#ifdef Q_OS_WIN
// Windows refuses a HID interface it holds for itself, or one a policy keeps from this user.
const QString CNubrelDlg::kNoPermissionText =
    QStringLiteral("親指シフト変換器を開く権限がありません。\n変換器を挿し直すか、コンピューターの管理者に確認してください。");
#else
const QString CNubrelDlg::kNoPermissionText =
    QStringLiteral("親指シフト変換器を開く権限がありません。\nudev 規則 70-nubrel.rules を入れてください。");
#endif
const QString CNubrelDlg::kInUseText =
    QStringLiteral("親指シフト変換器は他のプログラムが使っています。\nそのプログラムを終了してください。");
const QString CNubrelDlg::kReadingText = QStringLiteral("親指シフト変換器から読み込んでいます…");
const QString CNubrelDlg::kWritingText = QStringLiteral("親指シフト変換器に書き込んでいます…");
const QString CNubrelDlg::kWarningText = QStringLiteral("[SHIFT] + [CTRL] + [かな漢字]\nを押して変換器を接続してください。");
const QString CNubrelDlg::kErrorText = QStringLiteral("通信に失敗しました。\nUSB接続や設定を見直してください。");
const QString CNubrelDlg::kWriteText = QStringLiteral("書き換え終了\nプログラムを終了しますか？");
const QString CNubrelDlg::kApplyFailedText = QStringLiteral(
    "通信に失敗しました。\nUSB接続や設定を見直してください。\n\n"
    "変換器には新しい設定の一部だけが書き込まれている可能性があります。\n"
    "書き込む前の設定はバックアップとして保存してあります:\n%1\n\n"
    "このバックアップを今すぐ変換器に書き戻しますか？\n(いいえを選ぶと、編集内容はそのまま残ります。)");
const QString CNubrelDlg::kApplyFailedGoneText = QStringLiteral(
    "通信に失敗しました。\nUSB接続や設定を見直してください。\n\n"
    "変換器には新しい設定の一部だけが書き込まれている可能性があります。\n"
    "書き込む前の設定はバックアップとして保存してあります:\n%1\n\n"
    "変換器を接続し直してから、nubrelctl restore で書き戻せます。");
const QString CNubrelDlg::kRestoredText = QStringLiteral("バックアップを変換器に書き戻しました。\n編集内容はそのまま残っています。");
const QString CNubrelDlg::kAboutItemText = QStringLiteral("バージョン情報 Nubrel(&A)...");
const QString CNubrelDlg::kOpenItemText = QStringLiteral("開く(&O)...");
const QString CNubrelDlg::kSaveAsItemText = QStringLiteral("名前を付けて保存(&A)...");
const QString CNubrelDlg::kFactoryItemText = QStringLiteral("工場出荷時の設定(&D)");
const QString CNubrelDlg::kRevertItemText = QStringLiteral("変更を元に戻す(&R)");
const QString CNubrelDlg::kBackupsItemText = QStringLiteral("バックアップから復元(&B)...");
const QString CNubrelDlg::kBackupLoadedText = QStringLiteral("%1 のバックアップを変更として読み込みました。適用で書き込みます。");
const QString CNubrelDlg::kCloseQuestionText =
    QStringLiteral("変更がまだ変換器に書き込まれていません。\n書き込んでから終了しますか？\n\n"
                   "「いいえ」で変更を捨てて終了し、「キャンセル」で画面に戻ります。");
const QString CNubrelDlg::kCloseSaveQuestionText =
    QStringLiteral("変更がまだファイルに保存されていません。\n保存してから終了しますか？\n\n"
                   "「いいえ」で変更を捨てて終了し、「キャンセル」で画面に戻ります。");
const QString CNubrelDlg::kAttachQuestionText =
    QStringLiteral("親指シフト変換器が接続されました。\n開いている設定を変換器に書き込みますか？\n\n"
                   "「はい」で開いている設定を変更として残し (適用で書き込みます)、\n"
                   "「いいえ」で変換器の設定を読み込みます。");
const QString CNubrelDlg::kAttachDiscardText =
    QStringLiteral("\n\nファイルに保存していない変更は、「いいえ」で捨てられます。");
const QString CNubrelDlg::kKeepEditsQuestionText =
    QStringLiteral("外された変換器に書き込んでいない変更があります。\n"
                   "接続された変換器 (%1) の設定に、この変更を残しますか？\n\n"
                   "「はい」で変更を残し (適用で書き込みます)、\n"
                   "「いいえ」で変更を捨てて変換器の設定を読み込みます。");
const QString CNubrelDlg::kOpenQuestionText =
    QStringLiteral("変更がまだ保存されていません。\nファイルを開く前に保存しますか？\n\n"
                   "「破棄」で変更を捨ててファイルを開き、「キャンセル」で画面に戻ります。");
const QString CNubrelDlg::kBackupFailedText =
    QStringLiteral("書き込む前の設定をバックアップできませんでした。\n変換器には何も書き込んでいません。\n\n%1");
const QString CNubrelDlg::kOpenFailedText = QStringLiteral("設定ファイルを読み込めませんでした。\n\n%1");
const QString CNubrelDlg::kSaveFailedText = QStringLiteral("設定ファイルを保存できませんでした。\n\n%1");
const QString CNubrelDlg::kOtherConverterText = QStringLiteral("別の変換器 (%1) の設定ファイルです。");
const QString CNubrelDlg::kEditingFileText = QStringLiteral("%1 を編集しています (変換器なし)。");
const QString CNubrelDlg::kCaption = QStringLiteral("親指シフト変換器 設定");
const QString CNubrelDlg::kOpenCaption = QStringLiteral("開く");
const QString CNubrelDlg::kSaveCaption = QStringLiteral("保存");
const QString CNubrelDlg::kCloseCaption = QStringLiteral("終了の確認");
const QString CNubrelDlg::kAttachCaption = QStringLiteral("変換器の接続");
const QString CNubrelDlg::kKeepEditsCaption = QStringLiteral("変更の扱い");
const QString CNubrelDlg::kBackupCaption = QStringLiteral("バックアップ");
const QString CNubrelDlg::kApplyText = QStringLiteral("適用(&A)");
const QString CNubrelDlg::kApplyItemText = QStringLiteral("適用(&W)");
const QString CNubrelDlg::kUndoText = QStringLiteral("元に戻す(&U)");
const QString CNubrelDlg::kUndoStepText = QStringLiteral("「%1」を元に戻す(&U)");
const QString CNubrelDlg::kRedoText = QStringLiteral("やり直し(&R)");
const QString CNubrelDlg::kRedoStepText = QStringLiteral("「%1」をやり直す(&R)");
const QString CNubrelDlg::kUntitledText = QStringLiteral("無題");
const QString CNubrelDlg::kSavedText = QStringLiteral("保存しました: %1");
const QString CNubrelDlg::kRecentMenuText = QStringLiteral("最近使ったファイル(&F)");

namespace {
// The program icon, read from the resources one size at a time, when that size is first
// drawn: QIcon::addFile would decode every file at once, and a platform that shows no
// window icon (offscreen) never needs any.
class ProgramIconEngine : public QIconEngine {
public:
    static constexpr int kSizes[] = {16, 32, 48, 64, 256};

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = FileSide(size);
        QPixmap& file = m_files[static_cast<std::size_t>(std::find(std::begin(kSizes), std::end(kSizes), side) -
                                                         std::begin(kSizes))];
        if (file.isNull())
            file.load(QStringLiteral(":/nubrel/nubrel-%1.png").arg(side), "PNG");
        if (file.isNull() || file.size() == size)
            return file;
        return file.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min({FileSide(size), size.width(), size.height()});
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("nubrel-program-icon"); }

private:
    // The smallest file at least as large as the size asked for, else the largest.
    static int FileSide(const QSize& size)
    {
        const int wanted = std::max(size.width(), size.height());
        for (int side : kSizes)
            if (side >= wanted)
                return side;
        return kSizes[std::size(kSizes) - 1];
    }

    std::array<QPixmap, std::size(kSizes)> m_files;
};
}  // namespace

QIcon ProgramIcon()
{
    // One icon for the whole program (the application's, the main dialog's, the About
    // box's); the resources live in a static library: register them before the first use.
    // The pixmaps it has read go with the application object.
    static QIcon* icon = nullptr;
    if (!icon) {
        Q_INIT_RESOURCE(nubrel);
        icon = new QIcon(new ProgramIconEngine);
        qAddPostRoutine([] {
            delete icon;
            icon = nullptr;
        });
    }
    return *icon;
}

namespace {

const char* const kTabTexts[] = {"機能設定", "キー設定1", "キー設定2", "親指シフト無し", "親指シフト左", "親指シフト右"};
constexpr int kPageCount = 6;
constexpr int kAltKeyButton = 1080;

// Tabs as tall as a native tab control's, so that the tab row ends above the pages, which
// lie 32 pixels below the dialog's top edge.
class TabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabVSpace)
            return 6;
        // The six captions fill the tab row; a narrow margin beside each keeps them on
        // one row without scroll arrows in every Japanese Gothic.
        if (metric == PM_TabBarTabHSpace)
            return 14;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
}  // namespace

CNubrelDlg::CNubrelDlg(QWidget* parent, const Timing& timing)
    : QDialog(parent),
      m_icon(ProgramIcon()),
      m_timing(timing),
      m_documents(*this, *this, m_session),
      m_tabControl(this),
      m_functionPage(this, &m_session),
      // The pages behind the first tab make their controls when first shown.
      m_keyMap1Page(this, CPageDialog::Build::WhenNeeded, &m_session),
      m_keyMap2Page(this, CPageDialog::Build::WhenNeeded, &m_session),
      m_oyaMapPages{{{0, this, CPageDialog::Build::WhenNeeded, &m_session},
                     {1, this, CPageDialog::Build::WhenNeeded, &m_session},
                     {2, this, CPageDialog::Build::WhenNeeded, &m_session}}},
      m_statusLine(this),
      m_applyButton(this),
      m_exitButton(this),
      m_worker(timing.replyTimeoutMs),
      m_supervisor(*this, m_worker, timing),
      m_apply(*this, *this, m_session, m_worker, m_supervisor),
      m_statusText(kConnectPrompt)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption);
    setFont(DialogFont());
    ShowFocusFramesAlways();
    // A button that had the focus stays the dialog's default after it lost it; Enter then
    // no longer presses it, so it is no longer drawn as the default either.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QPushButton* button : {&m_applyButton, &m_exitButton})
            if (button != now && button->isDefault())
                button->setDefault(false);
    });
    const DialogUnits units(font());
    setFixedSize(units.X(316), units.Y(200));
    setWindowIcon(m_icon);

    // The template's controls. The pages were created after the tab control, so they lie over it.
    PlaceControl(&m_tabControl, 1000, units, 7, 7, 302, 165);
    auto* tabStyle = new TabStyle;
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
    m_applyButton.setText(kApplyText);
    m_applyButton.setEnabled(false);
    PlaceControl(&m_exitButton, 2, units, 259, 179, 50, 14);
    m_exitButton.setText(QStringLiteral("終了"));
    connect(&m_applyButton, &QPushButton::clicked, this, &CNubrelDlg::OnApply);
    connect(&m_exitButton, &QPushButton::clicked, this, &CNubrelDlg::OnCancel);
    // Tab order as in the template: tab control, status line, Apply, Exit.
    setTabOrder(&m_tabControl, &m_applyButton);
    setTabOrder(&m_applyButton, &m_exitButton);
    ShowStatus();

    // The session starts at the start values and the default image, and stays so until
    // the first attach or a file replaces them.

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
    // A page keeps Enter and Esc to itself; in this window Esc on a page then asks to close,
    // as it does on the dialog's own controls.
    for (int i = 0; i < kPageCount; ++i)
        Page(i).installEventFilter(this);
    InstallTabSwitchKeys(m_tabControl, *this);
    m_mainMenu = new CMainMenu(*this, [this] { ShowAbout(); }, [this] { OnCancel(); });
    auto command = [this](const QString& text, QKeySequence key, void (CNubrelDlg::*handler)()) {
        auto* action = new QAction(text, this);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, handler);
        m_mainMenu->FileMenu()->insertAction(m_mainMenu->ExitAction(), action);
        addAction(action);
        return action;
    };
    m_openAction = command(kOpenItemText, QKeySequence(Qt::CTRL | Qt::Key_O), &CNubrelDlg::OnOpen);
    m_saveAsAction = command(kSaveAsItemText, QKeySequence(Qt::CTRL | Qt::Key_S), &CNubrelDlg::OnSaveAs);
    m_backupsAction = command(kBackupsItemText, QKeySequence(), &CNubrelDlg::OnBackups);
    m_recentMenu = new QMenu(kRecentMenuText, this);
    m_mainMenu->FileMenu()->insertMenu(m_mainMenu->ExitAction(), m_recentMenu);
    // The list is read from the settings when the file menu opens, not before the first
    // frame: it is only ever seen in that menu.
    connect(m_mainMenu->FileMenu(), &QMenu::aboutToShow, this, [this] { m_documents.FillRecentMenu(*m_recentMenu); });
    m_mainMenu->FileMenu()->insertSeparator(m_mainMenu->ExitAction());
    m_factoryAction = command(kFactoryItemText, QKeySequence(), &CNubrelDlg::OnFactoryDefaults);
    m_revertAction = command(kRevertItemText, QKeySequence(), &CNubrelDlg::OnRevert);
    // Ctrl+Enter writes from anywhere in the window, as the button does (Alt+A).
    m_applyAction = command(kApplyItemText, QKeySequence(Qt::CTRL | Qt::Key_Return), &CNubrelDlg::OnApply);
    m_applyAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    m_applyAction->setEnabled(false);
    m_mainMenu->FileMenu()->insertSeparator(m_mainMenu->ExitAction());
    // Undo and redo, from anywhere in the window: Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y.
    auto historyCommand = [this](const QString& text, QList<QKeySequence> keys, void (CNubrelDlg::*handler)()) {
        auto* action = new QAction(text, this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        m_mainMenu->EditMenu()->addAction(action);
        addAction(action);
        return action;
    };
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    m_undoAction = historyCommand(kUndoText, QKeySequence::keyBindings(QKeySequence::Undo), &CNubrelDlg::OnUndo);
    m_redoAction = historyCommand(kRedoText, redoKeys, &CNubrelDlg::OnRedo);
    m_session.SetObserver([this](const EditSession::Step&) { UpdateHistoryCommands(); });
    new LayoutCommands({this, [this] { return PagesConfig(); }, [this](const ConverterConfig& c) { LoadConfigAsEdits(c); },
                         [this] { return DocumentTitle(); },
                         [this](const QString& text, const QString& path) { Confirm(text, path); }},
                        m_mainMenu->FileMenu(), m_mainMenu->ExitAction());
    UpdateCommands();

    m_busyNotice.setSingleShot(true);
    m_busyNotice.setInterval(m_timing.busyNoticeMs);
    connect(&m_busyNotice, &QTimer::timeout, this, [this] {
        setCursor(Qt::BusyCursor);
        m_statusLine.setText(m_busy == Busy::Applying ? kWritingText : kReadingText);
    });
    for (int i = 0; i < kPageCount; ++i)
        connect(&Page(i), &CPageDialog::Changed, this, &CNubrelDlg::RequestTick);
    connect(&m_worker, &ConverterWorker::Attached, this, &CNubrelDlg::OnAttached);
    // A converter already plugged in is attached on the first tick.
    RequestTick();
}

CNubrelDlg::~CNubrelDlg()
{
    // The focus moves while the buttons are destroyed, before QObject would drop the
    // connection itself.
    disconnect(m_focusConnection);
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
    ShowKeyboardType();
}

void CNubrelDlg::ShowKeyboardType()
{
    const std::uint8_t type = m_functionPage.KeyboardType();
    if (QWidget* alt = m_keyMap1Page.Control(kAltKeyButton))
        alt->setEnabled(type == FunctionSettings::kTypeFull);
    m_keyMap2Page.ApplyKeyboardType(type);
}

void CNubrelDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Linux desktops give a dialog no system menu; the About item lives in this menu instead.
    QMenu menu(this);
    menu.addAction(m_openAction);
    menu.addAction(m_saveAsAction);
    menu.addAction(m_backupsAction);
    menu.addSeparator();
    menu.addAction(m_factoryAction);
    menu.addAction(m_revertAction);
    menu.addSeparator();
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

void CNubrelDlg::EnableApplyButton(bool enabled)
{
    m_applyButton.setEnabled(enabled);
    if (m_applyAction)
        m_applyAction->setEnabled(enabled);
}

void CNubrelDlg::setVisible(bool visible)
{
    // A dialog makes its first auto-default button the default one when it is shown, and
    // draws it so wherever the focus is. Enter presses 適用 and 終了 only while they have
    // the focus, so they are drawn as default only then.
    if (!visible || isVisible()) {
        QDialog::setVisible(visible);
        return;
    }
    m_applyButton.setAutoDefault(false);
    m_exitButton.setAutoDefault(false);
    QDialog::setVisible(true);
    m_applyButton.setAutoDefault(true);
    m_exitButton.setAutoDefault(true);
}

bool CNubrelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        if (press->key() == Qt::Key_Escape && press->modifiers() == Qt::NoModifier) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CNubrelDlg::ShowAbout()
{
    CAboutDlg about(this);
    ModalSeam::Exec(about);
}

bool CNubrelDlg::AnyChanged() const { return m_session.AnyTouched(); }

void CNubrelDlg::ClearChangeFlags()
{
    m_session.ClearTouched();
    UpdateTitle();
    ShowEditMarks();
}

void CNubrelDlg::ShowEditMarks()
{
    for (int i = 1; i < kPageCount; ++i)
        Page(i).ShowSession();
}

void CNubrelDlg::DisableApply()
{
    if (!m_applyEnabled)
        return;
    EnableApplyButton(false);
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
    m_supervisor.Tick();
    ApplyEnablingRule();
}

bool CNubrelDlg::MaySupervise() const { return m_busy == Busy::None && !m_apply.IsReviewing(); }

void CNubrelDlg::PromptForConverter()
{
    // The converter that could not be used has gone: ask for one again.
    if (m_statusText == kNoAnswerText || m_statusText == kNoPermissionText || m_statusText == kInUseText)
        SetStatus(kConnectPrompt);
}

void CNubrelDlg::AttachConverter(const std::string& path)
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
    EnableApplyButton(idle && m_applyEnabled);
    UpdateCommands();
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
    if (status && IsEditingFile()) {
        // The file's configuration, edits included, stays at hand until the user has said
        // which one the converter is to get; edits not saved to the file are lost with いいえ.
        const ConverterConfig edited = PagesConfig();
        const bool unsaved = AnyChanged();
        ClearChangeFlags();
        Load(path.toStdString(), snapshot);
        const QMessageBox::StandardButton answer = ModalSeam::MessageBox(
            this, unsaved ? kAttachQuestionText + kAttachDiscardText : kAttachQuestionText, kAttachCaption,
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes && m_connected && m_devicePath == path.toStdString())
            LoadConfigAsEdits(edited);
    } else if (status && EditsKept() && AnyChanged()) {
        Reattach(path.toStdString(), snapshot);
    } else if (status)
        Load(path.toStdString(), snapshot);
    else
        AttachFailed(path.toStdString(), status);
    RequestTick();  // whatever changed meanwhile is seen at once
}

void CNubrelDlg::Load(const std::string& path, const ConverterSnapshot& snapshot, bool attachSession)
{
    m_devicePath = path;
    m_statusText = QString::fromStdU16String(snapshot.version);
    m_converterVersion = QString::fromStdU16String(snapshot.version);
    if (attachSession)
        m_session.AttachConverter(m_converterVersion.toStdString(), snapshot.Config());
    m_documents.StopEditingFile();
    // The keys the keyboard type enables follow it on the next change of tab.
    ShowSession(false);
    ShowStatus();
    m_connected = true;
    m_supervisor.Attached();
    UpdateCommands();
}

void CNubrelDlg::Reattach(const std::string& path, const ConverterSnapshot& snapshot)
{
    const QString version = QString::fromStdU16String(snapshot.version);
    const ConverterConfig config = snapshot.Config();
    if (!m_session.IsLostConverter(version.toStdString(), config)) {
        // Attached before the box, so that ticks running inside it see this converter (and
        // lose it, should it go meanwhile); the session keeps the edits until the answer.
        m_connected = true;
        m_devicePath = path;
        m_converterVersion = version;
        const QMessageBox::StandardButton answer =
            ModalSeam::MessageBox(this, kKeepEditsQuestionText.arg(version), kKeepEditsCaption,
                                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        if (!m_connected || m_devicePath != path)
            return;  // gone while the box was up: the edits stay kept
        if (answer != QMessageBox::Yes) {
            Load(path, snapshot);
            return;
        }
    }
    // Pending again on top of this converter: the pages show the edits over what it holds.
    m_session.Reattach(version.toStdString(), config);
    Load(path, snapshot, false);
}

void CNubrelDlg::AttachFailed(const std::string& path, const LinkStatus& status)
{
    switch (status.error) {
    case LinkError::Cancelled:
    case LinkError::OpenFailed:  // typically the node is not there yet
    case LinkError::NotADevice:  // not a converter node: looked at again after the pause, quietly
        break;
    case LinkError::NoPermission:
        SetStatus(kNoPermissionText);
        break;
    case LinkError::InUse:
        SetStatus(kInUseText);
        break;
    default:
        // The converter did not answer: nothing was loaded, so no guessed bytes are ever
        // written back.
        SetStatus(kNoAnswerText);
        break;
    }
    m_supervisor.AttachFailed(path, status);
}

void CNubrelDlg::LoseConverter()
{
    m_worker.Release();
    m_devicePath.clear();
    m_converterVersion.clear();
    m_connected = false;
    DisableApply();
    // What the pages show stays. Pending edits wait for the converter (or another) to come;
    // without them the shown configuration is pending nowhere.
    if (AnyChanged()) {
        m_session.KeepForLostConverter();
        SetStatus(kRemovedKeptText);
    } else {
        m_session.DropConverter();
        SetStatus(kRemovedText);
    }
    ShowEditMarks();
    UpdateTitle();
    UpdateCommands();
}

void CNubrelDlg::UpdateTitle()
{
    QString document;
    if (IsEditingFile())
        document = m_documents.FileName();
    else if (m_connected)
        document = m_converterVersion;
    else if (EditsKept())
        document = QString::fromStdString(m_session.Origin().converterVersion);
    // "[*]" shows as "*" while edits are pending (setWindowModified).
    setWindowTitle(document.isEmpty() ? kCaption : document + QStringLiteral("[*] - ") + kCaption);
    setWindowModified(!document.isEmpty() && AnyChanged());
}

void CNubrelDlg::Confirm(const QString& text, const QString& path)
{
    // One line: the file name gives way when the status line is too narrow for it.
    const QFontMetrics metrics(m_statusLine.font());
    const int room = m_statusLine.contentsRect().width() - metrics.horizontalAdvance(text.arg(QString())) - 2;
    SetStatus(text.arg(metrics.elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle,
                                          std::max(room, 4 * metrics.averageCharWidth()))));
}

void CNubrelDlg::ShowHoldings()
{
    if (m_connected)
        SetStatus(m_converterVersion);
    else if (IsEditingFile())
        SetStatus(kEditingFileText.arg(m_documents.FileName()));
}

void CNubrelDlg::ApplyEnablingRule()
{
    if (AnyChanged()) {
        if (!m_connected && (IsEditingFile() || EditsKept())) {
            // Edits of a file wait for Save or for a converter; those kept from a converter
            // that went away wait for it to come back.
            DisableApply();
        } else if (!m_connected) {
            // Cleared before the box, so that ticks running inside it show no second box. The
            // pages keep showing the edit, which is no longer pending: it becomes the base.
            m_session.AcceptCurrent();
            ShowEditMarks();
            UpdateTitle();
            ModalSeam::MessageBox(this, kWarningText, QStringLiteral("Warning"), QMessageBox::Warning,
                                  QMessageBox::Ok);
            // Apply stays disabled: nothing was connected. A tick inside the box may have
            // enabled it for a converter attached meanwhile, so the flag is left to those ticks.
        } else if (!m_applyEnabled) {
            EnableApplyButton(m_busy == Busy::None);
            m_applyEnabled = true;
        }
    } else {
        DisableApply();
    }
    UpdateTitle();
}

void CNubrelDlg::OnApply() { m_apply.StartApply(); }

bool CNubrelDlg::TakeFieldsForWrite() { return m_functionPage.SaveDataForWrite(false); }

void CNubrelDlg::SetWriting(bool writing) { SetBusy(writing ? Busy::Applying : Busy::None); }

void CNubrelDlg::AcceptWritten()
{
    ClearChangeFlags();
    DisableApply();
}

void CNubrelDlg::End() { QDialog::done(QDialog::Rejected); }

void CNubrelDlg::reject()
{
    if (m_apply.IsWriting()) {
        m_apply.CloseAfterWrite();  // ends when the write is over
        return;
    }
    // Edits count as pending only where they can go: to the attached converter or to the
    // file being edited. Without either, the flags only wait for the "Warning" box.
    if (AnyChanged() && (m_connected || IsEditingFile() || EditsKept()) && !ResolvePendingEditsAtClose())
        return;
    QDialog::reject();
}

bool CNubrelDlg::ResolvePendingEditsAtClose()
{
    // Pending edits are never lost without a word: written (or saved), dropped, or kept
    // with the program open.
    const bool toConverter = m_connected;
    const QMessageBox::StandardButton answer = ModalSeam::MessageBox(
        this, toConverter ? kCloseQuestionText : kCloseSaveQuestionText, kCloseCaption,
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes || !AnyChanged())
        return answer == QMessageBox::Yes;
    if (toConverter) {
        // The dialog ends once the write has succeeded; without a write it stays.
        if (m_connected && m_apply.StartApply())
            m_apply.CloseAfterWrite();
        return false;
    }
    return m_documents.Save();
}

ConverterConfig CNubrelDlg::PagesConfig() const
{
    return m_session.Outgoing();
}

void CNubrelDlg::ShowSession(bool keyboardType)
{
    for (int i = 0; i < kPageCount; ++i)
        Page(i).ShowSession();
    // The keys that the keyboard type enables follow the type shown.
    if (keyboardType)
        ShowKeyboardType();
}

void CNubrelDlg::LoadConfigAsEdits(const ConverterConfig& config)
{
    if (IsBusy())
        return;
    if (!m_connected && !IsEditingFile() && !EditsKept()) {
        // Nothing to count the edits against but what the pages show: an unnamed file (the
        // session makes it so).
        m_documents.EditUntitled();
    }
    // Every page whose share differs from the base is touched; a converter keeps its own
    // kept byte; image bytes that no page shows (the romaji table) are written with the image.
    m_session.Execute(edit::LoadConfig{config});
    ShowSession();
    ApplyEnablingRule();
    UpdateCommands();
}

QString CNubrelDlg::DocumentTitle() const
{
    if (m_connected)
        return m_converterVersion;
    if (!FilePath().isEmpty())
        return QFileInfo(FilePath()).fileName();
    return QString();
}

void CNubrelDlg::UpdateCommands()
{
    UpdateTitle();
    if (!m_openAction)
        return;
    const bool idle = m_busy == Busy::None;
    m_openAction->setEnabled(idle);
    m_saveAsAction->setEnabled(idle);
    m_factoryAction->setEnabled(idle);
    m_revertAction->setEnabled(idle && (m_connected || IsEditingFile() || EditsKept()));
    // Backups are of a converter and are restored to one: only with one attached.
    m_backupsAction->setEnabled(idle && m_connected);
    UpdateHistoryCommands();
}

void CNubrelDlg::UpdateHistoryCommands()
{
    if (!m_undoAction)
        return;
    const bool idle = m_busy == Busy::None;
    const EditSession::Step* undo = m_session.UndoStep();
    const EditSession::Step* redo = m_session.RedoStep();
    m_undoAction->setText(undo ? kUndoStepText.arg(StepName(*undo)) : kUndoText);
    m_undoAction->setEnabled(idle && undo);
    m_redoAction->setText(redo ? kRedoStepText.arg(StepName(*redo)) : kRedoText);
    m_redoAction->setEnabled(idle && redo);
}

QString CNubrelDlg::StepName(const EditSession::Step& step)
{
    const std::vector<ConfigChange> changes = Diff(step.before, step.after);
    if (changes.empty()) {
        // A step that changed no value (a radio button clicked again): the page it touched.
        for (std::size_t p = 0; p < kEditPartCount; ++p)
            if (step.touchedAfter.test(p) && !step.touchedBefore.test(p) && p < std::size(kTabTexts))
                return QString::fromUtf8(kTabTexts[p]);
        return QStringLiteral("変更");
    }
    const ConfigChange& first = changes.front();
    if (changes.size() == 1 && first.area == ConfigChange::Area::Record &&
        first.offset == FunctionSettings::kJudgementTime) {
        // A number stepped, maybe many times in one step: from where to where.
        return QStringLiteral("%1 %2 → %3")
            .arg(QString::fromUtf8(FunctionSettings::kJudgementTimeCaption), QString::fromStdString(first.before),
                 QString::fromStdString(first.after));
    }
    const QString section = first.section == ConfigSection::KeyRemap ? QStringLiteral("キー")
                                                                     : QString::fromUtf8(SectionName(first.section));
    QString name = section + QLatin1Char(' ') + QString::fromStdString(JapaneseItem(first.item)) +
                   QStringLiteral(" → ") + QString::fromStdString(JapaneseValue(first.after));
    if (changes.size() > 1)
        name += QStringLiteral(" ほか %1 件").arg(changes.size() - 1);
    return name;
}

void CNubrelDlg::OnUndo()
{
    if (IsBusy() || !m_session.Undo())
        return;
    ShowSession();
    ApplyEnablingRule();
}

void CNubrelDlg::OnRedo()
{
    if (IsBusy() || !m_session.Redo())
        return;
    ShowSession();
    ApplyEnablingRule();
}

bool CNubrelDlg::TakeFieldsForSave() { return m_functionPage.SaveDataForWrite(true); }

void CNubrelDlg::ShowOpenedFile()
{
    ShowSession();
    UpdateTitle();
    ApplyEnablingRule();
    UpdateCommands();
}

void CNubrelDlg::ShowSaved()
{
    if (IsEditingFile()) {
        ShowEditMarks();
        ApplyEnablingRule();
    }
    UpdateTitle();
}

void CNubrelDlg::OnRevert()
{
    if (IsBusy() || (!m_connected && !IsEditingFile() && !EditsKept()))
        return;
    m_session.Execute(edit::BackToBase{});
    ShowSession();
    UpdateTitle();
    ApplyEnablingRule();
    ShowHoldings();
}
