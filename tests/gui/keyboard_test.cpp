// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard reaches everything: arrow keys between the keys as they lie, 適用 by its
// mnemonic, Ctrl+Enter and the file menu, drawn as the default button only while Enter
// presses it, and Esc on a page asking to close as Esc on the dialog does.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainMenu.h"
#include "app/NubrelDlg.h"
#include "format/ConfigFile.h"
#include "format/SafeFile.h"
#include "pages/DialogUnits.h"
#include "support/ModalRecorder.h"

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void arrowKeysFollowTheKeyboard_data();
    void arrowKeysFollowTheKeyboard();
    void applyIsReachedAndDefaultOnlyWithFocus();
    void escOnAPageAsksToClose();
};

void KeyboardTest::arrowKeysFollowTheKeyboard_data()
{
    // On 親指シフト無し: the digit row starts left of the Q row, the A row a little right
    // of it; keys are 17 units wide, about 20 apart.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("arrow");
    QTest::addColumn<int>("to");
    QTest::newRow("1 down to Q") << 1022 << int(Qt::Key_Down) << 1037;
    QTest::newRow("Q up to 1, not 2") << 1037 << int(Qt::Key_Up) << 1022;
    QTest::newRow("A up to Q") << 1050 << int(Qt::Key_Up) << 1037;
    QTest::newRow("^ down: a tie goes left, to :") << 1033 << int(Qt::Key_Down) << 1060;
    QTest::newRow("0 right to -") << 1031 << int(Qt::Key_Right) << 1032;
    QTest::newRow("row end stays") << 1048 << int(Qt::Key_Right) << 1048;
    QTest::newRow("row start stays") << 1037 << int(Qt::Key_Left) << 1037;
    QTest::newRow("top row stays") << 1026 << int(Qt::Key_Up) << 1026;
    QTest::newRow("Tab keeps the template order") << 1046 << int(Qt::Key_Tab) << 1060;
}

void KeyboardTest::arrowKeysFollowTheKeyboard()
{
    QFETCH(int, from);
    QFETCH(int, arrow);
    QFETCH(int, to);
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.TabControl().setCurrentIndex(3);
    QWidget* start = FindControl(&dlg.Page(3), from);
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key(arrow));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString::number(to));
}

void KeyboardTest::applyIsReachedAndDefaultOnlyWithFocus()
{
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QPushButton& apply = dlg.ApplyButton();
    QCOMPARE(apply.text(), QStringLiteral("適用(&A)"));
    // Enter does nothing on the pages, so nothing is drawn as the default button there.
    dlg.TabControl().setFocus(Qt::TabFocusReason);
    QVERIFY(!apply.isDefault());
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
    // With the focus, Enter presses it: then it is drawn so.
    apply.setEnabled(true);
    apply.setFocus(Qt::TabFocusReason);
    QVERIFY(apply.isDefault());
    dlg.TabControl().setFocus(Qt::TabFocusReason);
    QVERIFY(!apply.isDefault());

    // The file menu's item carries Ctrl+Enter and stays with the button's state.
    QAction* item = nullptr;
    for (QAction* action : dlg.MainMenu().FileMenu()->actions())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Return))
            item = action;
    QVERIFY(item);
    QVERIFY(item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Enter)));
    QVERIFY(!item->isEnabled());  // nothing attached, nothing to apply
}

void KeyboardTest::escOnAPageAsksToClose()
{
    // A file edited without a converter, with an edit pending: Esc on a key of a page asks
    // the close question, and キャンセル keeps the window open.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.nubrel"));
    ConfigDocument document;
    document.config = ConverterConfig::Factory();
    QVERIFY(WriteFileSafely(path.toStdString(), FormatConfigFile(document), nullptr));
    ModalRecorder boxes;
    boxes.Answer(QMessageBox::Cancel);
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(dlg.OpenFile(path));
    dlg.KeyMap2Page().SetSlot(0x76, dlg.KeyMap2Page().Slot(0x76) ^ 1);
    dlg.KeyMap2Page().SetChangeFlag(true);
    dlg.TabControl().setCurrentIndex(3);
    QWidget* key = FindControl(&dlg.Page(3), 1022);
    QVERIFY(key);
    key->setFocus(Qt::TabFocusReason);
    QTest::keyClick(key, Qt::Key_Escape);
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QVERIFY(boxes.Boxes().front().buttons.testFlag(QMessageBox::Cancel));
    QVERIFY(dlg.isVisible());
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
