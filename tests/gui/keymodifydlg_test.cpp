// SPDX-License-Identifier: GPL-2.0-or-later
// The key code chooser: list order, preselection, and what each way of closing hands back:
// OK and Enter confirm the entry the list shows, Esc, キャンセル and the close box cancel (no answer).
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "pages/KeyModifyDlg.h"
#include "pages/ModalSeam.h"

namespace {

// The table in choices_data() carries these as ints and choices() casts them back. A new way of
// closing needs its own case in the switch there, and a place in `confirmed` if it counts as a
// yes.
enum class Close { Ok, Enter, Esc, CloseBox, CancelButton };

// What the hook reads off the open chooser before it touches anything. The values are compared
// only after DoModal() returns, because a failing QCOMPARE inside the hook would leave just the
// hook, not the test.
struct Seen {
    QString title;
    QString label;
    QStringList entries;
    // Neither an index nor the combo box's -1 for "nothing selected", so a hook that never filled
    // this in cannot pass for an empty selection.
    int preselected = -2;
    QString listTip;
    bool listHasFocus = false;
    bool okIsDefault = false;
};

}  // namespace

// Qt Test runs each private slot as a test, except cleanup() and choices_data(), which supplies
// the rows for choices().
class KeyModifyDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and every data row. The hooks capture locals of the test by
    // reference, so none may outlive it.
    void cleanup() { ModalSeam::SetHook({}); }
    void choices_data();
    void choices();
    void arrowKeysChooseAtOnce();
    void longLabelKeepsItOpen();
    void screenshot();
};

void KeyModifyDlgTest::choices_data()
{
    QTest::addColumn<bool>("noList");
    QTest::addColumn<QStringList>("list");  // without the closing empty text
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("pick");  // entry selected before closing, -1: none
    QTest::addColumn<int>("close");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<QString>("answer");

    const int ok = int(Close::Ok), enter = int(Close::Enter), esc = int(Close::Esc), box = int(Close::CloseBox),
              cancel = int(Close::CancelButton);
    const QStringList keys = {"F15", "End", "Alt"};
    // OK with nothing selected still counts as confirmed, but the answer is empty: the "A" passed
    // in does not come back.
    QTest::newRow("null list") << true << QStringList{} << "A" << -1 << ok << QStringList{} << -1 << "";
    QTest::newRow("first text empty") << false << QStringList{""} << "A" << -1 << ok << QStringList{} << -1 << "";
    // The empty text at index 1 ends the list, so "F1" behind it is neither shown nor matched, and
    // nothing is preselected.
    QTest::newRow("ends at the first empty text")
        << false << QStringList{"ESC", "", "F1"} << "F1" << -1 << ok << QStringList{"ESC"} << -1 << "";
    // The choice need only be the start of an entry: "F1" begins "F15", so index 0 is preselected
    // and OK returns the whole text "F15".
    QTest::newRow("prefix") << false << keys << "F1" << -1 << ok << keys << 0 << "F15";
    QTest::newRow("case ignored") << false << keys << "alt" << -1 << enter << keys << 2 << "Alt";
    // An empty text is a prefix of every entry, yet it must select nothing rather than the first
    // one.
    QTest::newRow("empty choice") << false << keys << "" << -1 << ok << keys << -1 << "";
    QTest::newRow("no match") << false << QStringList{"Q"} << "A" << -1 << esc << QStringList{"Q"} << -1 << "";
    // "en" begins all three entries when case is ignored; the lowest index wins.
    QTest::newRow("first of two matches") << false << QStringList{"Enter", "END", "End"} << "en" << -1 << ok
                                          << QStringList{"Enter", "END", "End"} << 0 << "Enter";
    // Starts on "End" at index 1 and moves to "Alt" at 2. Esc gives back neither of them, but an
    // empty answer.
    QTest::newRow("esc after a new pick") << false << keys << "End" << 2 << esc << keys << 1 << "";
    QTest::newRow("close box after a new pick") << false << keys << "End" << 0 << box << keys << 1 << "";
    QTest::newRow("キャンセル after a new pick") << false << keys << "End" << 2 << cancel << keys << 1 << "";
    QTest::newRow("esc on the preselection") << false << keys << "End" << -1 << esc << keys << 1 << "";
    QTest::newRow("ok after a new pick") << false << keys << "End" << 2 << ok << keys << 1 << "Alt";
    QTest::newRow("enter after a pick from none") << false << keys << "" << 1 << enter << keys << -1 << "End";
    // Sorting would move "(Cancel)" from index 1 to 0, so the entries and the preselected index
    // would both show it.
    QTest::newRow("order kept, never sorted")
        << false << QStringList{"無し", "(Cancel)", "ESC"} << "(c" << -1 << ok
        << QStringList{"無し", "(Cancel)", "ESC"} << 1 << "(Cancel)";
    // Large and small kana, and hiragana and katakana, must stay distinct in the match: "ア" is
    // index 3, not "あ" at 1.
    QTest::newRow("kana glyphs") << false << QStringList{"無し", "あ", "ぁ", "ア"} << "ア" << -1 << enter
                                 << QStringList{"無し", "あ", "ぁ", "ア"} << 3 << "ア";
}

void KeyModifyDlgTest::choices()
{
    QFETCH(bool, noList);
    QFETCH(QStringList, list);
    QFETCH(QString, choice);
    QFETCH(int, pick);
    QFETCH(int, close);
    QFETCH(QStringList, entries);
    QFETCH(int, preselected);
    QFETCH(QString, answer);

    // The chooser takes a bare pointer to consecutive strings, without a count. This vector owns
    // them and has to outlive the dialog.
    std::vector<QString> texts(list.begin(), list.end());
    texts.emplace_back();  // the list's end

    Seen seen;
    int dialogs = 0;
    // Plays the user while DoModal() is running: it records the opening state, makes the pick,
    // then closes the chooser in the way the row asks for.
    ModalSeam::SetHook([&](QDialog& dialog) {
        ++dialogs;
        auto* chooser = qobject_cast<CKeyModifyDlg*>(&dialog);
        QVERIFY(chooser);
        QComboBox* combo = chooser->Choices();
        seen.title = chooser->windowTitle();
        seen.label = chooser->findChild<QLabel*>(QStringLiteral("1001"))->text();
        for (int i = 0; i < combo->count(); ++i)
            seen.entries << combo->itemText(i);
        // Has to be read before the pick below, which would overwrite the chooser's own
        // preselection.
        seen.preselected = combo->currentIndex();
        seen.listTip = combo->toolTip();
        seen.listHasFocus = chooser->focusWidget() == combo;
        seen.okIsDefault = chooser->findChild<QPushButton*>(QStringLiteral("1"))->isDefault();
        // With -1 the preselection stays, so the row tests confirming or leaving it untouched.
        if (pick >= 0)
            combo->setCurrentIndex(pick);
        switch (Close(close)) {
        case Close::Ok:
            QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            break;
        case Close::Enter:
            // Sent to the widget that has the focus, as a real key press would be, so the way from
            // the list to the dialog's default button is tested too.
            QTest::keyClick(chooser->focusWidget(), Qt::Key_Return);
            break;
        case Close::Esc:
            QTest::keyClick(chooser->focusWidget(), Qt::Key_Escape);
            break;
        case Close::CloseBox:
            chooser->close();
            break;
        case Close::CancelButton: {
            auto* button = chooser->findChild<QPushButton*>(QStringLiteral("2"));
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("キャンセル"));
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        }
        if (chooser->isVisible())
            dialog.done(QDialog::Rejected);  // keep a failing case from hanging
    });

    CKeyModifyDlg dialog;
    dialog.m_strLabel = QStringLiteral("SCROLL LOCK");
    dialog.m_pChoiceList = noList ? nullptr : texts.data();
    dialog.m_strChoice = choice;
    const int result = dialog.DoModal();

    // Shows that the hook ran, so `seen` holds real values, and that no further dialog, such as a
    // message box, came up.
    QCOMPARE(dialogs, 1);
    QCOMPARE(seen.title, QStringLiteral("キーコード変更"));
    QCOMPARE(seen.label, QStringLiteral("SCROLL LOCK"));
    QCOMPARE(seen.entries, entries);
    QCOMPARE(seen.preselected, preselected);
    // A list of one text has nothing to choose, and says so.
    QCOMPARE(seen.listTip, entries.size() == 1 ? CKeyModifyDlg::kFixedKeyText : QString());
    QVERIFY(seen.listHasFocus);
    QVERIFY(seen.okIsDefault);
    // The same member carries the preselection in and the answer out, so a cancelled chooser must
    // clear it.
    QCOMPARE(dialog.m_strChoice, answer);
    // Taken from the way of closing and not from the answer, since OK with nothing selected is
    // accepted with an empty text.
    const bool confirmed = Close(close) == Close::Ok || Close(close) == Close::Enter;
    QCOMPARE(result, confirmed ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.m_pChoiceList, noList ? nullptr : texts.data());  // borrowed, left as it was
}

void KeyModifyDlgTest::arrowKeysChooseAtOnce()
{
    // The list has the focus when the chooser opens: an arrow key moves the selection and
    // Enter confirms it.
    const QString texts[] = {u"F15"_qs, u"End"_qs, u"Alt"_qs, QString()};
    struct Case {
        QString choice;
        Qt::Key key;
        QString answer;
    };
    // From "End" at index 1, Down reaches "Alt" at 2 and Up reaches "F15" at 0. With nothing
    // selected (-1), Down lands on the first entry.
    for (const Case& c : {Case{u"End"_qs, Qt::Key_Down, u"Alt"_qs}, Case{u"End"_qs, Qt::Key_Up, u"F15"_qs},
                          Case{QString(), Qt::Key_Down, u"F15"_qs}}) {
        ModalSeam::SetHook([&](QDialog& chooser) {
            QTest::keyClick(chooser.focusWidget(), c.key);
            QTest::keyClick(chooser.focusWidget(), Qt::Key_Return);
        });
        CKeyModifyDlg dialog;
        dialog.m_pChoiceList = texts;
        dialog.m_strChoice = c.choice;
        QCOMPARE(dialog.DoModal(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_strChoice, c.answer);
    }
}

void KeyModifyDlgTest::longLabelKeepsItOpen()
{
    // A label over 20 characters is refused when the chooser is confirmed; it stays open
    // until it is left another way.
    const QString texts[] = {QStringLiteral("A"), QStringLiteral("B"), QString()};
    QStringList events;
    // Called for the message box as well, while the mouse click below is still being handled. That
    // nesting is why "box" comes before "open" in the events.
    ModalSeam::SetHook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            events << QStringLiteral("box");
            box->done(QMessageBox::Ok);
            return;
        }
        auto* chooser = qobject_cast<CKeyModifyDlg*>(&dialog);
        QVERIFY(chooser);
        // Selects "B" so that the empty answer checked at the end comes from leaving with Esc, not
        // from having had no selection.
        chooser->Choices()->setCurrentIndex(1);
        QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        events << (chooser->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        if (chooser->isVisible()) {
            QTest::keyClick(chooser, Qt::Key_Escape);
            events << (chooser->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        }
    });
    CKeyModifyDlg dialog;
    // One character over the limit; the run below with 20 sits exactly on it.
    dialog.m_strLabel = QString(21, QLatin1Char('x'));
    dialog.m_pChoiceList = texts;
    QCOMPARE(dialog.DoModal(), int(QDialog::Rejected));
    QCOMPARE(events, (QStringList{"box", "open", "closed"}));
    QCOMPARE(dialog.m_strChoice, QString());  // left with Esc: no answer

    // Twenty characters are fine.
    events.clear();
    // The same dialog object is run a second time. OK now closes it at once, so there is no "box"
    // event and the Esc branch of the hook is skipped.
    dialog.m_strLabel = QString(20, QLatin1Char('x'));
    QCOMPARE(dialog.DoModal(), int(QDialog::Accepted));
    QCOMPARE(events, (QStringList{"closed"}));
}

// A picture of the chooser as a key page opens it, for a look by eye, when NUBREL_SHOTS
// names a folder.
void KeyModifyDlgTest::screenshot()
{
    const QString folder = qEnvironmentVariable("NUBREL_SHOTS");
    if (folder.isEmpty())
        QSKIP("NUBREL_SHOTS not set");
    QDir().mkpath(folder);
    const QString texts[] = {QStringLiteral("英数 / Caps Lock"), QStringLiteral("Tab"), QStringLiteral("Ctrl"),
                             QStringLiteral("Alt"), QStringLiteral("ひらがな / カタカナ"), QString()};
    bool saved = false;
    // Takes the picture while the chooser is open, then rejects it so that DoModal() returns.
    // Whether the file was written is checked only afterwards.
    ModalSeam::SetHook([&](QDialog& dialog) {
        saved = dialog.grab().save(folder + QStringLiteral("/chooser.png"));
        dialog.reject();
    });
    CKeyModifyDlg dialog;
    dialog.m_strLabel = QStringLiteral("英小文字");
    dialog.m_pChoiceList = texts;
    dialog.m_strChoice = QStringLiteral("ひらがな / カタカナ");
    dialog.DoModal();
    QVERIFY(saved);
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(KeyModifyDlgTest)
#include "keymodifydlg_test.moc"
