// SPDX-License-Identifier: GPL-2.0-or-later
// Undo and redo in the main dialog attached to an emulated converter: sequences of edits,
// Ctrl+Z, Ctrl+Y / Ctrl+Shift+Z and Apply, and what the pages, 適用 and the edit menu show
// after them.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QtTest>

#include "app/MainMenu.h"
#include "pages/CCButton.h"
#include "support/AttachedDialog.h"

namespace {

constexpr int kMainTab = 1;
constexpr std::uint8_t kCtrl = 0xE0, kAlt = 0xE2;              // what CTRL sends
constexpr std::uint8_t kHenkan = 0x8A, kF14 = 0x69;            // the right thumb output
constexpr std::uint8_t kNothing = 1, kSmallKe = 101;           // left thumb + ";"

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void stepsAreNamed();
};

// Each letter of a sequence: C CTRL -> Alt, T right thumb -> F14, K left thumb ";" -> ヶ,
// A Apply (No in the box), u Ctrl+Z, y Ctrl+Y, Z Ctrl+Shift+Z.
void HistoryTest::sequences_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("ctrl");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("kana");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    QTest::newRow("edit") << "C" << int(kAlt) << int(kHenkan) << int(kNothing) << true << true << false;
    QTest::newRow("undone to the base") << "Cu" << int(kCtrl) << int(kHenkan) << int(kNothing) << false << false << true;
    QTest::newRow("nothing to undo") << "u" << int(kCtrl) << int(kHenkan) << int(kNothing) << false << false << false;
    QTest::newRow("redone with Ctrl+Y") << "Cuy" << int(kAlt) << int(kHenkan) << int(kNothing) << true << true << false;
    QTest::newRow("redone with Ctrl+Shift+Z") << "CuZ" << int(kAlt) << int(kHenkan) << int(kNothing) << true << true << false;
    QTest::newRow("one of two pages undone") << "CKu" << int(kAlt) << int(kHenkan) << int(kNothing) << true << true << true;
    QTest::newRow("both undone") << "CKuu" << int(kCtrl) << int(kHenkan) << int(kNothing) << false << false << true;
    QTest::newRow("both redone") << "CKuuyy" << int(kAlt) << int(kHenkan) << int(kSmallKe) << true << true << false;
    QTest::newRow("a new edit drops what was undone") << "CuT" << int(kCtrl) << int(kF14) << int(kNothing) << true << true << false;
    QTest::newRow("Apply is the new base") << "CA" << int(kAlt) << int(kHenkan) << int(kNothing) << false << true << false;
    QTest::newRow("undo past Apply changes the pages") << "CAu" << int(kCtrl) << int(kHenkan) << int(kNothing) << true << false << true;
    QTest::newRow("redone past Apply, nothing pending") << "CAuy" << int(kAlt) << int(kHenkan) << int(kNothing) << false << true << false;
    QTest::newRow("undo after Apply goes on past it") << "CATuu" << int(kCtrl) << int(kHenkan) << int(kNothing) << true << false << true;
}

void HistoryTest::sequences()
{
    QFETCH(QString, sequence);
    QFETCH(int, ctrl);
    QFETCH(int, thumb);
    QFETCH(int, kana);
    QFETCH(bool, apply);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);
    AttachedDialog session;
    QVERIFY(session.Attach());
    CNubrelDlg& dlg = session.Dlg();
    // Through the window, as the system delivers keys: shortcuts are looked up there. The
    // chooser took the activation away; the user is back in the window.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClick(dlg.windowHandle(), k, modifiers);
    };
    for (const QChar c : sequence) {
        if (session.Edit(c))
            continue;
        switch (c.unicode()) {
        case 'A':
            QVERIFY(session.Apply());
            break;
        case 'u':
            key(Qt::Key_Z, Qt::ControlModifier);
            break;
        case 'y':
            key(Qt::Key_Y, Qt::ControlModifier);
            break;
        case 'Z':
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        }
    }
    dlg.Tick();
    QCOMPARE(int(dlg.KeyMap1Page().CodeOfKey(1079)), ctrl);
    QCOMPARE(int(dlg.KeyMap1Page().RightThumb()), thumb);
    QCOMPARE(int(dlg.OyaMapPage(1).Slot(0x33)), kana);
    QCOMPARE(dlg.KeyMap1Page().KeyButtonById(1079)->IsEdited(), ctrl != int(dlg.BaseConfig().image[kKeyRemapOffset + 0x52]));
    QCOMPARE(dlg.IsApplyEnabled(), apply);
    QCOMPARE(dlg.ApplyButton().isEnabled(), apply);
    QCOMPARE(dlg.AnyChanged(), apply);
    QCOMPARE(dlg.UndoAction()->isEnabled(), canUndo);
    QCOMPARE(dlg.RedoAction()->isEnabled(), canRedo);
    // Whatever was undone, only Apply wrote anything.
    const bool applied = sequence.contains(QLatin1Char('A'));
    QCOMPARE(int(session.Held().image[kKeyRemapOffset + 0x52]), int(applied ? kAlt : kCtrl));
}

void HistoryTest::stepsAreNamed()
{
    AttachedDialog session;
    QVERIFY(session.Attach());
    CNubrelDlg& dlg = session.Dlg();
    QCOMPARE(dlg.UndoAction()->text(), CNubrelDlg::kUndoText);
    QCOMPARE(dlg.RedoAction()->text(), CNubrelDlg::kRedoText);
    session.Click(kMainTab, 1079, QStringLiteral("Alt"));
    QCOMPARE(dlg.UndoAction()->text(), u"「キー CTRL → Alt」を元に戻す(&U)"_qs);
    dlg.OnUndo();
    QCOMPARE(dlg.RedoAction()->text(), u"「キー CTRL → Alt」をやり直す(&R)"_qs);
    QCOMPARE(dlg.UndoAction()->text(), CNubrelDlg::kUndoText);
    // The edit menu holds both, in this order.
    const QList<QAction*> items = dlg.MainMenu().EditMenu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0], dlg.UndoAction());
    QCOMPARE(items[1], dlg.RedoAction());
}

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
