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
    void judgementTimeSteps_data();
    void judgementTimeSteps();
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

// Letters as in sequences, and R a click on ローマ字出力, J the up key in the judgement
// time's field, S a click on its up arrow. From 50 with romaji output off.
void HistoryTest::judgementTimeSteps_data()
{
    const QString romajiStep = u"「機能設定 親指シフト入力ローマ字出力機能 → オン」"_qs;
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("judgementTime");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("redoText");
    QTest::newRow("by arrow key") << "RJJJ" << 53 << u"「同時打鍵判定 50 → 53」を元に戻す(&U)"_qs << CNubrelDlg::kRedoText;
    QTest::newRow("by spin arrow") << "RSSS" << 53 << u"「同時打鍵判定 50 → 53」を元に戻す(&U)"_qs << CNubrelDlg::kRedoText;
    QTest::newRow("merged, undone alone") << "RJJSSu" << 50 << romajiStep + u"を元に戻す(&U)"_qs
                                          << u"「同時打鍵判定 50 → 54」をやり直す(&R)"_qs;
    QTest::newRow("merged, redone") << "RJJSSuy" << 54 << u"「同時打鍵判定 50 → 54」を元に戻す(&U)"_qs
                                    << CNubrelDlg::kRedoText;
    QTest::newRow("after another step, its own") << "RJJCS" << 53 << u"「同時打鍵判定 52 → 53」を元に戻す(&U)"_qs
                                                  << CNubrelDlg::kRedoText;
}

void HistoryTest::judgementTimeSteps()
{
    QFETCH(QString, sequence);
    QFETCH(int, judgementTime);
    QFETCH(QString, undoText);
    QFETCH(QString, redoText);
    AttachedDialog session;
    QVERIFY(session.Attach());
    CNubrelDlg& dlg = session.Dlg();
    for (const QChar c : sequence) {
        if (session.Edit(c))
            continue;
        if (c == QLatin1Char('u'))
            dlg.OnUndo();
        else if (c == QLatin1Char('y'))
            dlg.OnRedo();
    }
    QCOMPARE(int(FunctionSettings::At(dlg.Session().Current().record, FunctionSettings::kJudgementTime)), judgementTime);
    QCOMPARE(dlg.FunctionPage().Control(1017)->property("text").toString(), QString::number(judgementTime));
    QCOMPARE(dlg.UndoAction()->text(), undoText);
    QCOMPARE(dlg.RedoAction()->text(), redoText);
    // The review before Apply lists what the session holds; cancelled, nothing is written.
    session.Boxes().AnswerReview(false);
    QVERIFY(session.Apply());
    QCOMPARE(session.Boxes().Reviews().size(), std::size_t{1});
    const QStringList& rows = session.Boxes().Reviews().front();
    const QString judgementRow = u"機能設定\t同時打鍵判定\t50\t"_qs + QString::number(judgementTime);
    QCOMPARE(rows.filter(u"同時打鍵判定"_qs).join(u'|'), judgementTime == 50 ? QString() : judgementRow);
    QCOMPARE(int(FunctionSettings::At(session.Held().record, FunctionSettings::kJudgementTime)), 50);
}

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
