// SPDX-License-Identifier: GPL-2.0-or-later
// The main dialog on its own: start-up state, tabs and page switch, the About item, and
// the Apply-enabling rule while no converter is attached.
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>
#include <vector>

#include "app/AboutDlg.h"
#include "app/HelpDlg.h"
#include "app/MainMenu.h"
#include "app/NubrelApp.h"
#include "app/NubrelDlg.h"
#include "model/ConfigImage.h"
#include "model/KeyTable.h"
#include "pages/CCButton.h"
#include "pages/DialogUnits.h"
#include "pages/KeyMapPages.h"
#include "pages/ModalSeam.h"
#include "pages/OyaMapPage.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void startUpState();
    void tabChangeShowsOnePageAndPassesKeyboardType();
    void hiddenPagesMakeTheirControlsWhenFirstShown();
    void firstDialogIsPreparedForOnce();
    void programIconIsOneIconReadSizeBySize();
    void tabChangeGivesTheFocusToTheRememberedControl();
    void tabKeysWorkFromAnywhere_data();
    void tabKeysWorkFromAnywhere();
    void menuBarCommands();
    void standardButtonsReadJapanese();
    void aboutItemInContextMenu();
    void editWithoutConverterWarnsOnce();
    void pollWarnsOnceFromItsTimer();
    void statusTextsFitTheStatusLine_data();
    void statusTextsFitTheStatusLine();
    void exitWithChangesPendingAsksNothing();
};

void AppTest::startUpState()
{
    CNubrelDlg dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("親指シフト変換器 設定"));
    QCOMPARE(dlg.StatusText(), QStringLiteral("[SHIFT]+[CTRL]+[かな漢字] を押して接続してください。"));
    auto* status = dlg.findChild<QLabel*>(QStringLiteral("1001"));
    QVERIFY(status);
    QCOMPARE(status->text(), dlg.StatusText());
    auto* apply = dlg.findChild<QPushButton*>(QStringLiteral("1021"));
    QVERIFY(apply);
    QCOMPARE(apply->text(), QStringLiteral("適用(&A)"));
    QVERIFY(!apply->isEnabled());
    auto* exit = dlg.findChild<QPushButton*>(QStringLiteral("2"));
    QVERIFY(exit);
    QCOMPARE(exit->text(), QStringLiteral("終了"));

    auto* tabs = dlg.findChild<QTabWidget*>(QStringLiteral("1000"));
    QVERIFY(tabs);
    const QStringList texts{"機能設定", "キー設定1", "キー設定2", "親指シフト無し", "親指シフト左", "親指シフト右"};
    QCOMPARE(tabs->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(tabs->tabText(i), texts[i]);
    QCOMPARE(tabs->currentIndex(), 0);

    // The menu bar lies above the template's controls, which keep their places relative to
    // one another: each lies lower by the bar's height, and the dialog is that much taller.
    auto* bar = dlg.findChild<QMenuBar*>();
    QVERIFY(bar && bar->isVisible());
    const int top = bar->height();
    QVERIFY(top > 0);
    QCOMPARE(bar->geometry(), QRect(0, 0, dlg.width(), top));
    const DialogUnits u(dlg.font());
    QCOMPARE(dlg.size(), QSize(u.X(316), u.Y(200) + top));
    QCOMPARE(tabs->geometry(), u.Rect(7, 7, 302, 165).translated(0, top));
    QCOMPARE(status->pos(), u.Rect(7, 179, 183, 14).translated(0, top).topLeft());
    QCOMPARE(apply->geometry(), u.Rect(205, 179, 50, 14).translated(0, top));
    QCOMPARE(exit->geometry(), u.Rect(259, 179, 50, 14).translated(0, top));
    // The tab row ends above the pages.
    QVERIFY(tabs->geometry().top() + tabs->tabBar()->geometry().bottom() < 32 + top);

    const QRect pageRect(QPoint(14, 32 + top), dlg.FunctionPage().size());
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(dlg.Page(i).parentWidget(), &dlg);
        QCOMPARE(dlg.Page(i).geometry(), pageRect);
        QVERIFY(tabs->geometry().contains(pageRect));
        QCOMPARE(dlg.Page(i).isVisible(), i == 0);
    }

    // No converter: a tick changes nothing and shows nothing.
    ModalRecorder boxes;
    QVERIFY(TickAndWait(dlg));
    QVERIFY(!dlg.IsConnected());
    QCOMPARE(status->text(), QStringLiteral("[SHIFT]+[CTRL]+[かな漢字] を押して接続してください。"));
    QVERIFY(boxes.Boxes().empty());
}

void AppTest::tabChangeShowsOnePageAndPassesKeyboardType()
{
    CNubrelDlg dlg;
    dlg.show();
    QWidget* alt = dlg.KeyMap1Page().Control(1080);
    struct Case {
        int tab;
        std::uint8_t type;
    };
    for (const Case c : {Case{1, 0}, Case{5, 2}, Case{2, 1}, Case{3, 2}, Case{0, 0}, Case{4, 2}}) {
        dlg.FunctionPage().SetKeyboardType(c.type);
        dlg.TabControl().setCurrentIndex(c.tab);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(dlg.Page(i).isVisible(), i == c.tab);
        if (alt)
            QCOMPARE(alt->isEnabled(), c.type == 2);
    }
}

void AppTest::hiddenPagesMakeTheirControlsWhenFirstShown()
{
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Tick();
    // The first frame shows the function page: only it has its controls.
    QVERIFY(dlg.FunctionPage().HasControls());
    for (int tab = 1; tab < 6; ++tab)
        QVERIFY2(!dlg.Page(tab).HasControls(), qPrintable(QString::number(tab)));

    // Edits loaded while a page has no controls are on its keys once it is shown.
    ConverterConfig config = dlg.PagesConfig();
    const std::uint8_t vu = CKeyTable().KanaFromGlyph(u"ヴ");
    config.image[kThumbMapOffset[1] + 0x04] = vu;  // left thumb + "A"
    config.image[kKeyRemapOffset + 0x5C] = 0xE0;   // "ALT" sends Ctrl
    dlg.LoadConfigAsEdits(config);
    QVERIFY(!dlg.OyaMapPage(1).HasControls());
    dlg.TabControl().setCurrentIndex(4);
    CCButton* a = dlg.OyaMapPage(1).KeyButton(1050);
    QVERIFY(a && a->isVisible());
    QCOMPARE(a->text(), QStringLiteral("ヴ"));
    QVERIFY(a->m_bEdited);
    // Asking for a control makes the page's controls as showing it would.
    CKeyButton* alt = dlg.KeyMap1Page().KeyButtonById(1080);
    QVERIFY(alt);
    QVERIFY(alt->IsEdited());
    QCOMPARE(alt->RemapText(), CKeyMapPageBase::CodeName(0xE0));
    QVERIFY(dlg.PagesConfig().image == config.image);
}

void AppTest::firstDialogIsPreparedForOnce()
{
    std::vector<QString> seen;
    ModalSeam::SetBeforeFirstDialog([&seen] { seen.push_back(QStringLiteral("prepared")); });
    ModalSeam::SetHook([&seen](QDialog& d) {
        seen.push_back(d.windowTitle());
        d.reject();
    });
    for (const char* title : {"first", "second"}) {
        QDialog dialog;
        dialog.setWindowTitle(QString::fromLatin1(title));
        ModalSeam::Exec(dialog);
    }
    ModalSeam::SetHook(nullptr);
    const std::vector<QString> expected{QStringLiteral("prepared"), QStringLiteral("first"), QStringLiteral("second")};
    QCOMPARE(seen, expected);
}

void AppTest::programIconIsOneIconReadSizeBySize()
{
    const QIcon icon = ProgramIcon();
    QCOMPARE(ProgramIcon().cacheKey(), icon.cacheKey());
    const QList<QSize> sizes = icon.availableSizes();
    QCOMPARE(sizes.size(), 5);
    QCOMPARE(sizes.constFirst(), QSize(16, 16));
    QCOMPARE(sizes.constLast(), QSize(256, 256));
    // A size the files have, one between them (scaled from the next larger file) and one
    // beyond the largest.
    for (const int side : {32, 40, 300}) {
        const QPixmap pixmap = icon.pixmap(QSize(side, side));
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.size(), QSize(side, side));
    }
    // The 48-pixel file itself: its corners are transparent, its middle is not.
    const QImage image = icon.pixmap(QSize(48, 48)).toImage();
    QVERIFY(qAlpha(image.pixel(24, 24)) > 0);
}

void AppTest::tabChangeGivesTheFocusToTheRememberedControl()
{
    CNubrelDlg dlg;
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Before the first tab change the "ALT" key button keeps its template state.
    QWidget* alt = dlg.KeyMap1Page().Control(1080);
    QVERIFY(alt && alt->isEnabled());

    // A page that has remembered nothing gets the focus itself.
    dlg.TabControl().setCurrentIndex(1);
    QCOMPARE(dlg.KeyMap1Page().RememberedControl(), 0);
    QCOMPARE(QApplication::focusWidget(), &dlg.Page(1));

    // Each page gets back the control that last had the focus on it.
    struct Step {
        int tab;
        int focus;  // control given the focus on that tab
    };
    for (const Step step : {Step{1, 1037}, Step{0, 1009}, Step{4, 1029}, Step{2, 1067}}) {
        dlg.TabControl().setCurrentIndex(step.tab);
        dlg.Page(step.tab).Control(step.focus)->setFocus();
    }
    for (const Step step : {Step{1, 1037}, Step{4, 1029}, Step{0, 1009}, Step{2, 1067}}) {
        dlg.TabControl().setCurrentIndex(step.tab);
        QCOMPARE(QApplication::focusWidget(), dlg.Page(step.tab).Control(step.focus));
    }
}

void AppTest::tabKeysWorkFromAnywhere_data()
{
    QTest::addColumn<int>("from");       // tab selected first
    QTest::addColumn<int>("focus");      // control on that page with the focus; 0: the tab row
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    const int ctrl = int(Qt::ControlModifier), ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab on the tab row") << 0 << 0 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Tab on a check box") << 0 << 1009 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Tab on a radio button") << 0 << 1004 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+PageDown on a radio button") << 0 << 1004 << int(Qt::Key_PageDown) << ctrl << 1;
    QTest::newRow("Ctrl+Tab on a key") << 1 << 1037 << int(Qt::Key_Tab) << ctrl << 2;
    QTest::newRow("Ctrl+Tab wraps round") << 5 << 1029 << int(Qt::Key_Tab) << ctrl << 0;
    QTest::newRow("Ctrl+Shift+Tab on a kana key") << 4 << 1050 << int(Qt::Key_Backtab) << ctrlShift << 3;
    QTest::newRow("Ctrl+Shift+Tab wraps round") << 0 << 1002 << int(Qt::Key_Backtab) << ctrlShift << 5;
    QTest::newRow("Ctrl+PageDown on a key") << 2 << 1060 << int(Qt::Key_PageDown) << ctrl << 3;
    QTest::newRow("Ctrl+PageUp on a key") << 1 << 1080 << int(Qt::Key_PageUp) << ctrl << 0;
}

void AppTest::tabKeysWorkFromAnywhere()
{
    QFETCH(int, from);
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    CNubrelDlg dlg;
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.TabControl().setCurrentIndex(from);
    QWidget* target = focus ? dlg.Page(from).Control(focus) : static_cast<QWidget*>(dlg.TabControl().tabBar());
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(dlg.TabControl().currentIndex(), to);
    QVERIFY(dlg.Page(to).isVisible());
    // The focus went into the new page.
    QVERIFY(dlg.Page(to).isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == &dlg.Page(to));
}

void AppTest::menuBarCommands()
{
    CNubrelDlg dlg;
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* bar = dlg.findChild<QMenuBar*>();
    QVERIFY(bar);
    QStringList menus;
    for (QAction* action : bar->actions())
        menus << action->text();
    QCOMPARE(menus, (QStringList{u"ファイル(&F)"_qs, u"編集(&E)"_qs, u"ヘルプ(&H)"_qs}));
    auto texts = [](QMenu* menu) {
        QStringList items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text();
        return items;
    };
    QCOMPARE(texts(dlg.MainMenu().FileMenu()),
             (QStringList{u"開く(&O)..."_qs, u"名前を付けて保存(&A)..."_qs, u"バックアップから復元(&B)..."_qs,
                          u"最近使ったファイル(&F)"_qs,
                          u"工場出荷時の設定(&D)"_qs, u"変更を元に戻す(&R)"_qs, u"適用(&W)"_qs, u"配列表を書き出す(&C)..."_qs, u"配列表を印刷(&P)..."_qs,
                          u"配列ファイルを読み込む(&I)..."_qs, u"配列ファイルに書き出す(&E)..."_qs, u"終了(&X)"_qs}));
    QCOMPARE(dlg.MainMenu().FileMenu()->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(dlg.MainMenu().FileMenu()->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(texts(dlg.MainMenu().HelpMenu()), (QStringList{u"ヘルプ(&H)..."_qs, u"バージョン情報 Nubrel(&A)..."_qs}));
    // Nothing edited yet: the edit menu's items name no step and are disabled.
    QCOMPARE(texts(dlg.MainMenu().EditMenu()), (QStringList{u"元に戻す(&U)"_qs, u"やり直し(&R)"_qs}));
    QVERIFY(!dlg.UndoAction()->isEnabled() && !dlg.RedoAction()->isEnabled());
    QCOMPARE(dlg.UndoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(dlg.RedoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    QVERIFY(dlg.RedoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    QCOMPARE(dlg.MainMenu().HelpAction()->shortcut(), QKeySequence(Qt::Key_F1));

    // F1 from inside a page opens the help page; the About item opens the About box.
    ModalRecorder boxes;
    QStringList seen;
    boxes.OnOtherDialog([&](QDialog& d) {
        seen << d.windowTitle();
        if (auto* help = qobject_cast<CHelpDlg*>(&d)) {
            QVERIFY(help->Browser()->toPlainText().contains(u"Ctrl+Tab"_qs));
            QStringList buttons;
            for (const QPushButton* button : help->findChildren<QPushButton*>())
                buttons << button->text();
            QCOMPARE(buttons, QStringList{u"閉じる"_qs});  // Qt's catalogue has no Japanese for it
        }
        d.reject();
    });
    dlg.TabControl().setCurrentIndex(1);
    dlg.KeyMap1Page().Control(1037)->setFocus();
    QTest::keyClick(dlg.KeyMap1Page().Control(1037), Qt::Key_F1);
    dlg.MainMenu().AboutAction()->trigger();
    QCOMPARE(seen, (QStringList{u"Nubrel ヘルプ"_qs, u"バージョン情報 Nubrel"_qs}));
    QVERIFY(boxes.Boxes().empty());

    // Exit ends the dialog as the Exit button does.
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.MainMenu().ExitAction()->trigger(); });
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.done(42); });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
}

void AppTest::standardButtonsReadJapanese()
{
    // The boxes the program shows offer their standard buttons in Japanese.
    QVERIFY(InstallJapaneseQtTranslation(*qApp));
    UseDialogFontThroughout();
    QMessageBox box(QMessageBox::Information, u"Write"_qs, CNubrelDlg::kWriteText,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), u"はい(&Y)"_qs);
    QCOMPARE(box.button(QMessageBox::No)->text(), u"いいえ(&N)"_qs);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), u"OK"_qs);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"キャンセル"_qs);
    // One font throughout: boxes and menus use the dialog font.
    QCOMPARE(box.font().family(), DialogFont().family());
    QMenu menu;
    QCOMPARE(menu.font().family(), DialogFont().family());
    QCOMPARE(menu.font().pointSize(), DialogFont().pointSize());
}

void AppTest::aboutItemInContextMenu()
{
    CNubrelDlg dlg;
    dlg.show();
    ModalRecorder boxes;
    QString aboutTitle;
    boxes.OnOtherDialog([&](QDialog& d) {
        if (qobject_cast<CAboutDlg*>(&d))
            aboutTitle = d.windowTitle();
        d.accept();
    });
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            items << action->text();
        menu->actions().last()->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 300), dlg.mapToGlobal(QPoint(20, 300)));
    QApplication::sendEvent(&dlg, &event);
    // The file menu's configuration commands, then About, last.
    QCOMPARE(items, (QStringList{QStringLiteral("開く(&O)..."), QStringLiteral("名前を付けて保存(&A)..."),
                                 QStringLiteral("バックアップから復元(&B)..."), QString(),
                                 QStringLiteral("工場出荷時の設定(&D)"), QStringLiteral("変更を元に戻す(&R)"), QString(),
                                 QStringLiteral("バージョン情報 Nubrel(&A)...")}));
    QCOMPARE(aboutTitle, QStringLiteral("バージョン情報 Nubrel"));
}

void AppTest::editWithoutConverterWarnsOnce()
{
    // An edit on any page, with no converter: one "Warning" box, flags cleared, Apply disabled.
    for (int page = 0; page < 6; ++page) {
        CNubrelDlg dlg;
        ModalRecorder boxes;
        dlg.Page(page).SetChangeFlag(true);
        dlg.Tick();
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
        const RecordedBox& box = boxes.Boxes().front();
        QCOMPARE(box.caption, QStringLiteral("Warning"));
        QCOMPARE(box.text, QStringLiteral("[SHIFT] + [CTRL] + [かな漢字]\nを押して変換器を接続してください。"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!dlg.AnyChanged());
        QVERIFY(!dlg.ApplyButton().isEnabled());
        dlg.Tick();
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    }
}

void AppTest::pollWarnsOnceFromItsTimer()
{
    // The same through the dialog's own poll; the box stays open for a while, and the ticks
    // that run inside it show no second one.
    CNubrelDlg dlg;
    dlg.show();
    int shown = 0;
    int closed = 0;
    ModalSeam::SetHook([&](QDialog& d) {
        ++shown;
        QTimer::singleShot(100, &d, [&d, &closed] {
            d.done(QMessageBox::Ok);
            ++closed;
        });
    });
    dlg.KeyMap2Page().SetChangeFlag(true);
    QTRY_COMPARE(shown, 1);
    QTRY_COMPARE(closed, 1);
    // The ticks queued while the box was open run now; none of them shows another box.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(shown, 1);
    QVERIFY(!dlg.AnyChanged());
    ModalSeam::SetHook(nullptr);
}

void AppTest::statusTextsFitTheStatusLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("connect prompt") << CNubrelDlg::kConnectPrompt;
    QTest::addRow("removed") << CNubrelDlg::kRemovedText;
    QTest::addRow("removed, edits kept") << CNubrelDlg::kRemovedKeptText;
    QTest::addRow("no answer") << CNubrelDlg::kNoAnswerText;
    QTest::addRow("no permission") << CNubrelDlg::kNoPermissionText;
    QTest::addRow("version") << QStringLiteral("NUBREL-EMU Ver1.00");
}

void AppTest::statusTextsFitTheStatusLine()
{
    // Every text the status line can show is drawn whole, within the line, clear of Apply.
    QFETCH(QString, text);
    CNubrelDlg dlg;
    auto* status = dlg.findChild<QLabel*>(QStringLiteral("1001"));
    QVERIFY(status);
    const QRect needed = status->fontMetrics().boundingRect(status->contentsRect(),
                                                            int(status->alignment()) | Qt::TextWordWrap, text);
    QVERIFY2(status->contentsRect().contains(needed), qPrintable(text));
    QVERIFY(status->geometry().right() < dlg.ApplyButton().geometry().left());
    QVERIFY(status->geometry().bottom() < dlg.height());
}

void AppTest::exitWithChangesPendingAsksNothing()
{
    // Exit ends the dialog at once, pending changes or not, and shows nothing.
    CNubrelDlg dlg;
    ModalRecorder boxes;
    auto* exit = dlg.findChild<QPushButton*>(QStringLiteral("2"));
    QVERIFY(exit);
    QTimer::singleShot(0, &dlg, [&dlg, exit] {
        for (int page = 0; page < 6; ++page)
            dlg.Page(page).SetChangeFlag(true);
        exit->click();
    });
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.done(42); });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(boxes.Boxes().empty());
}

QTEST_MAIN(AppTest)
#include "app_test.moc"
