// SPDX-License-Identifier: GPL-2.0-or-later
// The function settings page: what a record shows, what clicks and steps do to the bytes,
// the judgement time check, Enter and Esc, and which control the page remembers.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <optional>

#include "pages/FunctionPage.h"
#include "pages/ModalSeam.h"
#include "pages/UpDownCtrl.h"

namespace {

// Drives a settings page through its public calls and simulated mouse and key events, then
// compares five byte values and the state of the controls with expected ones. Show loads a record
// and Held reads it back in the same order, while Checked and CheckedRadio read what the controls
// display. Controls are reached by number: 1002 to 1004 are radio buttons, 1005 to 1016 check
// boxes, 1017 the edit field and 1018 its up-down control. Each test builds its own page, so no
// page state passes from one to the next. The Tab, arrow-key and remembered-focus tests wait for
// an active window before they set the focus.
struct Bytes {
    int judgement, option1, option2, option3, type;
};

// Takes the values as int, so rows of a QList<int> can fill the braces without a narrowing error;
// the casts below bring them down to bytes. Values must lie in 0 to 255, or the cast would wrap
// them.
void Show(CFunctionPage& page, const Bytes& b)
{
    page.ShowSettings(static_cast<std::uint8_t>(b.judgement), static_cast<std::uint8_t>(b.option1),
                      static_cast<std::uint8_t>(b.option2), static_cast<std::uint8_t>(b.option3),
                      static_cast<std::uint8_t>(b.type));
}

// Returns the bytes in the order of Bytes and of the record columns, so one comparison covers the
// whole record and shows which byte differs.
QList<int> Held(const CFunctionPage& page)
{
    return {page.JudgementTime(), static_cast<int>(page.Option1()), static_cast<int>(page.Option2()),
            static_cast<int>(page.Option3()), page.KeyboardType()};
}

// Gives null both for an unknown number and for a control that is no button, such as the edit
// field 1017. Checked and CheckedRadio use the result unchecked, so they must stay within 1002 to
// 1016.
QAbstractButton* Button(const CFunctionPage& page, int id) { return qobject_cast<QAbstractButton*>(page.Control(id)); }

// The check boxes checked, as a set of identifiers.
QList<int> Checked(const CFunctionPage& page)
{
    // Filled in ascending order, so the expected lists in the data tables must be ascending too.
    QList<int> ids;
    for (int id = 1005; id <= 1016; ++id)
        if (Button(page, id)->isChecked())
            ids << id;
    return ids;
}

// Returns the one checked radio button, -1 for none or -2 for several. Once -2 is reached it
// stays: with all three checked the values run 1002, -2, -2.
int CheckedRadio(const CFunctionPage& page)
{
    int checked = -1;
    for (int id = 1002; id <= 1004; ++id)
        if (Button(page, id)->isChecked())
            checked = checked == -1 ? id : -2;  // -2: more than one
    return checked;
}

// The message boxes shown while running f, each answered with OK.
template <typename F>
QStringList BoxesDuring(F f)
{
    QStringList boxes;
    // The hook answers any dialog that passes through the seam, but only message boxes are
    // recorded. Without it a modal box would wait for a user and the test would hang.
    ModalSeam::SetHook([&boxes](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
        // Ends the dialog with the result an OK click would give, so the page code carries on as
        // after a real answer.
        dialog.done(QMessageBox::Ok);
    });
    f();
    // The hook captures the local list by reference, so it has to be removed before this function
    // returns.
    ModalSeam::SetHook({});
    return boxes;
}

// The controls that are enabled only while bit 0x40 of option byte 3 is set. 1005, which switches
// that bit, is not among them, and 1010 follows the opposite rule.
const QList<int> kRomajiControls = {1006, 1007, 1008, 1013, 1014, 1015, 1016, 1017, 1018};

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class FunctionPageTest : public QObject {
    Q_OBJECT
private slots:
    void templateControls();
    void showSettings_data();
    void showSettings();
    void clicks_data();
    void clicks();
    void judgementTime();
    void judgementTimeCheck_data();
    void judgementTimeCheck();
    void enterAndEscDoNothing();
    void rememberedControl();
    void tabOrderFollowsTheTemplate_data();
    void tabOrderFollowsTheTemplate();
    void arrowsSelectTheKeyboardType_data();
    void arrowsSelectTheKeyboardType();
    void everyOptionExplainsItself();
};

namespace {
// A window holding a line edit that stands for the controls before the page, then the page.
struct PageWindow {
    // Must be declared before the two pointers, because members are built in order and both take
    // its address as parent. As the parent it also deletes them, so the struct needs no
    // destructor.
    QWidget window;
    QLineEdit* outside = new QLineEdit(&window);
    CFunctionPage* page = new CFunctionPage(&window);
    PageWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(outside);
        layout->addWidget(page);
        // The window is still hidden here, so this only marks the page to appear together with it.
        page->show();
        window.show();
        // Only asks for activation, which may come later; tests that depend on keyboard focus wait
        // for it themselves.
        window.activateWindow();
    }
};
}  // namespace

void FunctionPageTest::templateControls()
{
    CFunctionPage page;
    // Expected rectangles are computed with the page's own unit conversion, so the test doesn't
    // depend on the pixel size of the font in use.
    const DialogUnits& u = page.Units();
    struct Item {
        int id;
        const char* caption;
        int x, y, w, h;
    };
    const Item items[] = {
        {1002, "テンキー無し", 7, 17, 51, 10},
        {1003, "拡張キー無し", 7, 46, 53, 10},
        {1004, "フルキーボード", 7, 75, 54, 10},
        {1005, "親指シフト入力ローマ字出力機能", 77, 17, 109, 10},
        {1006, "ロックモード機能", 81, 35, 59, 10},
        {1007, "センターシフト機能", 149, 35, 66, 10},
        {1008, "[F13]を\u201D全角英数\u201Dにする", 176, 77, 87, 10},
        {1009, "[SHIFT]+[0] -> [@]", 15, 129, 69, 10},
        {1010, "[親指右/左] -> [変換/無変換]", 94, 129, 100, 10},
        {1011, "[ = ]", 223, 129, 24, 10},
        {1012, "[000] ", 256, 129, 29, 10},
        {1013, "[半角/全角]を無効にする", 81, 63, 86, 10},
        {1014, "[英数]を\"半英固定\"にする", 81, 77, 90, 10},
        {1015, "ひらがな/カタカナを無効にする", 176, 63, 97, 10},
        {1016, "[無変換]を\"IMEオン\"にする", 81, 91, 90, 10},
    };
    for (const Item& item : items) {
        QAbstractButton* button = Button(page, item.id);
        QVERIFY2(button, qPrintable(QString::number(item.id)));
        QCOMPARE(button->text(), QString::fromUtf8(item.caption));
        // Checks both directions: 1002 to 1004 must be radio buttons and the rest must not be.
        QCOMPARE(qobject_cast<QRadioButton*>(button) != nullptr, item.id <= 1004);
        // Placed as the template says; a caption the font draws wider only widens its box.
        const QRect rect = u.Rect(item.x, item.y, item.w, item.h);
        QCOMPARE(button->pos(), rect.topLeft());
        QCOMPARE(button->height(), rect.height());
        QVERIFY(button->width() >= rect.width());
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        // Nothing lies over a control: a click on it reaches it.
        QCOMPARE(page.childAt(button->geometry().center()), button);
        // Tab enters the keyboard-type group at its checked radio only (here フルキーボード);
        // the other radios take the focus from a click or the arrow keys.
        QCOMPARE(bool(button->focusPolicy() & Qt::TabFocus), item.id >= 1004);
        // Holds for all the buttons, including the two radios that Tab skips.
        QVERIFY(button->focusPolicy() & Qt::ClickFocus);
    }

    // The edit field and the up-down control share the edit's template box, the up-down
    // control on its right.
    auto* edit = qobject_cast<QLineEdit*>(page.Control(1017));
    auto* spin = qobject_cast<CUpDownCtrl*>(page.Control(1018));
    QVERIFY(edit && spin);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(spin->Buddy(), edit);
    const QRect editBox = u.Rect(237, 35, 33, 14);
    QCOMPARE(edit->geometry().topLeft(), editBox.topLeft());
    // QRect::right() is the last column inside the rectangle, so equal values mean that both end
    // on the same pixel.
    QCOMPARE(spin->geometry().right(), editBox.right());
    // The two controls touch without gap or overlap: if the edit's last column is 99, the up-down
    // control begins at column 100.
    QCOMPARE(edit->geometry().right() + 1, spin->geometry().left());
    QCOMPARE(spin->height(), editBox.height());
    QCOMPARE(spin->Lower(), 5);
    QCOMPARE(spin->Upper(), 250);
    QCOMPARE(page.childAt(edit->geometry().center()), edit);
    // 1018 is the last number; asking for one beyond it gives null.
    QCOMPARE(page.Control(1019), nullptr);

    // Group boxes and static texts, with their exact captions.
    QStringList groups;
    // Only direct children are wanted, so labels or boxes inside a composite control can't enter
    // the lists. Both sides are sorted because the order of creation doesn't matter here.
    for (QGroupBox* box : page.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        groups << box->title();
    groups.sort();
    QStringList expectedGroups = {QStringLiteral("キーボード"), QStringLiteral("機能設定"),
                                  QStringLiteral("フルキー機能有効化"), QStringLiteral("テンキー 機能有効化"),
                                  QStringLiteral("IME 変更  (Microsoft IME 準拠)")};
    expectedGroups.sort();
    QCOMPARE(groups, expectedGroups);
    QStringList statics;
    for (QLabel* label : page.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        statics << label->text();
    statics.sort();
    QStringList expectedStatics = {QStringLiteral("FMT-KB202/A"), QStringLiteral("FMT-KB206"),
                                   QStringLiteral("FMT-KB207/"), QStringLiteral("2071"),
                                   QStringLiteral("同時打鍵判定")};
    expectedStatics.sort();
    QCOMPARE(statics, expectedStatics);
    QCOMPARE(page.size(), QSize(u.X(299), u.Y(150)));
}

void FunctionPageTest::showSettings_data()
{
    QTest::addColumn<QList<int>>("record");  // judgement time, option bytes 1..3, keyboard type
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<int>("radio");  // -1: none
    QTest::addColumn<QString>("shownTime");

    // The low four bits of 0x4F check 1009 to 1012. Its bit 0x40 and the 0x80 of option byte 3
    // have no control, yet both must survive in the held bytes.
    QTest::newRow("start values") << QList<int>{50, 0x4F, 0x00, 0x80, 2} << QList<int>{1009, 1010, 1011, 1012}
                                  << 1004 << "50";
    QTest::newRow("unshown bits of the first byte") << QList<int>{50, 0xF0, 0x00, 0x80, 2} << QList<int>{} << 1004
                                                    << "50";
    // Type 3 has no radio button, so none is checked, but the byte must still read back as 3.
    QTest::newRow("keyboard type 3") << QList<int>{50, 0x00, 0x00, 0x00, 3} << QList<int>{} << -1 << "50";
    QTest::newRow("type 0") << QList<int>{5, 0x00, 0x00, 0x00, 0} << QList<int>{} << 1002 << "5";
    QTest::newRow("type 1") << QList<int>{250, 0x00, 0x00, 0x00, 1} << QList<int>{} << 1003 << "250";
    // Bit 0x20 checks 1006 even though the missing 0x40 leaves that control disabled: the check
    // mark follows the bit, not the enabling.
    QTest::newRow("romaji off, lock mode bit set") << QList<int>{50, 0x00, 0x00, 0x20, 2} << QList<int>{1006}
                                                   << 1004 << "50";
    // Bit 0x08 of bytes 2 and 3 is written along with 1008 and 1005, but alone it checks nothing.
    QTest::newRow("companion bits alone") << QList<int>{50, 0x00, 0x08, 0x08, 2} << QList<int>{} << 1004 << "50";
    QTest::newRow("every bit") << QList<int>{50, 0xFF, 0xFF, 0xFF, 2}
                               << QList<int>{1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016}
                               << 1004 << "50";
    // 0x51 is 0x40 + 0x10 + 0x01, which checks 1005, 1007 and 1008. 0x33 is 0x01 + 0x02 + 0x10 +
    // 0x20, the four bits behind 1013 to 1016.
    QTest::newRow("romaji and the IME bits")
        << QList<int>{50, 0x00, 0x33, 0x51, 2} << QList<int>{1005, 1007, 1008, 1013, 1014, 1015, 1016} << 1004 << "50";
    // Out-of-range times are displayed and held as they came; neither 251 nor 3 is pulled into 5
    // to 250 by showing it.
    QTest::newRow("judgement time 251") << QList<int>{251, 0x4F, 0x00, 0xC0, 2}
                                        << QList<int>{1005, 1009, 1010, 1011, 1012} << 1004 << "251";
    QTest::newRow("judgement time 3") << QList<int>{3, 0x4F, 0x00, 0x80, 2} << QList<int>{1009, 1010, 1011, 1012}
                                      << 1004 << "3";
}

void FunctionPageTest::showSettings()
{
    QFETCH(QList<int>, record);
    QFETCH(QList<int>, checked);
    QFETCH(int, radio);
    QFETCH(QString, shownTime);

    CFunctionPage page;
    // Every control follows its own bit on every call, whatever was shown before.
    Show(page, {50, 0xFF, 0xFF, 0xFF, 0});
    Show(page, {record[0], record[1], record[2], record[3], record[4]});

    QCOMPARE(Checked(page), checked);
    QCOMPARE(CheckedRadio(page), radio);
    QCOMPARE(page.Control(1017)->property("text").toString(), shownTime);
    // Equality with the input proves that loading alters nothing, neither bits without a control
    // nor an out-of-range time or type.
    QCOMPARE(Held(page), record);
    // Loading a record is not an edit, even when it changes many controls.
    QVERIFY(!page.ChangeFlag());

    // The enabling follows the stored romaji output bit.
    const bool romaji = (record[3] & 0x40) != 0;
    for (int id : kRomajiControls)
        QCOMPARE(page.Control(id)->isEnabled(), romaji);
    // 1010 is the one option that romaji output switches off rather than on.
    QCOMPARE(page.Control(1010)->isEnabled(), !romaji);
    for (int id : {1002, 1003, 1004, 1005, 1009, 1011, 1012})
        QVERIFY(page.Control(id)->isEnabled());
}

void FunctionPageTest::clicks_data()
{
    QTest::addColumn<QList<int>>("record");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("changed");

    // One click sets two bits, 0x40 and its companion 0x08: 0x80 becomes 0xC8.
    QTest::newRow("1005 on") << QList<int>{50, 0x4F, 0x00, 0x80, 2} << QList<int>{1005}
                             << QList<int>{50, 0x4F, 0x00, 0xC8, 2} << true;
    // The bytes return to where they began, but the change flag stays set, since it records that
    // clicks happened and doesn't compare values.
    QTest::newRow("1005 on and off") << QList<int>{50, 0x4F, 0x00, 0x80, 2} << QList<int>{1005, 1005}
                                     << QList<int>{50, 0x4F, 0x00, 0x80, 2} << true;
    // Clearing removes both bits and no others: 0xFF without 0x48 is 0xB7.
    QTest::newRow("1005 off clears its companion") << QList<int>{50, 0x00, 0x00, 0xFF, 2} << QList<int>{1005}
                                                   << QList<int>{50, 0x00, 0x00, 0xB7, 2} << true;
    // This option spans two bytes: 0x01 in byte 3 and its companion 0x08 in byte 2. The row below
    // shows that a second click clears both.
    QTest::newRow("1008 on") << QList<int>{50, 0x00, 0x00, 0xC0, 2} << QList<int>{1008}
                             << QList<int>{50, 0x00, 0x08, 0xC1, 2} << true;
    QTest::newRow("1008 twice") << QList<int>{50, 0x00, 0x00, 0xC0, 2} << QList<int>{1008, 1008}
                                << QList<int>{50, 0x00, 0x00, 0xC0, 2} << true;
    // 1006 adds 0x20 and 1007 adds 0x10 to 0x40, giving 0x70.
    QTest::newRow("1006 1007") << QList<int>{50, 0x00, 0x00, 0x40, 2} << QList<int>{1006, 1007}
                               << QList<int>{50, 0x00, 0x00, 0x70, 2} << true;
    // The four switches add 0x33 and leave the other bits alone: 0xC4 becomes 0xF7. Switching off
    // takes the same mask away, so 0xFF becomes 0xCC.
    QTest::newRow("IME switches on") << QList<int>{50, 0x00, 0xC4, 0x40, 2} << QList<int>{1013, 1014, 1015, 1016}
                                     << QList<int>{50, 0x00, 0xF7, 0x40, 2} << true;
    QTest::newRow("IME switches off") << QList<int>{50, 0x00, 0xFF, 0x40, 2} << QList<int>{1013, 1014, 1015, 1016}
                                      << QList<int>{50, 0x00, 0xCC, 0x40, 2} << true;
    // Only the low four bits belong to controls, so 0xFF becomes 0xF0 and the upper half is
    // carried through.
    QTest::newRow("key switches off, unshown bits kept")
        << QList<int>{50, 0xFF, 0x00, 0x80, 2} << QList<int>{1009, 1010, 1011, 1012}
        << QList<int>{50, 0xF0, 0x00, 0x80, 2} << true;
    QTest::newRow("key switches on") << QList<int>{50, 0xF0, 0x00, 0x80, 2} << QList<int>{1009, 1010, 1011, 1012}
                                     << QList<int>{50, 0xFF, 0x00, 0x80, 2} << true;
    // With 0x40 set 1010 is disabled, so the click must alter neither the bytes nor the change
    // flag.
    QTest::newRow("1010 is off with romaji output") << QList<int>{50, 0x00, 0x00, 0x40, 2} << QList<int>{1010}
                                                    << QList<int>{50, 0x00, 0x00, 0x40, 2} << false;
    QTest::newRow("romaji controls are off without it") << QList<int>{50, 0x00, 0x00, 0x00, 2}
                                                        << QList<int>{1006, 1007, 1008, 1013, 1014, 1015, 1016}
                                                        << QList<int>{50, 0x00, 0x00, 0x00, 2} << false;
    // The second click works only if the first has enabled 1008 at once. Byte 3 goes from 0x80 to
    // 0xC8 and then to 0xC9, and byte 2 gains 0x08.
    QTest::newRow("1005 then 1008") << QList<int>{50, 0x00, 0x00, 0x80, 2} << QList<int>{1005, 1008}
                                    << QList<int>{50, 0x00, 0x08, 0xC9, 2} << true;
    // Clicking the radio that is already checked counts as an edit, although no byte changes.
    QTest::newRow("radio 1004 already checked") << QList<int>{50, 0x4F, 0x00, 0x80, 2} << QList<int>{1004}
                                                << QList<int>{50, 0x4F, 0x00, 0x80, 2} << true;
    QTest::newRow("radio 1002") << QList<int>{50, 0x4F, 0x00, 0x80, 2} << QList<int>{1002}
                                << QList<int>{50, 0x4F, 0x00, 0x80, 0} << true;
    // From a type without a radio button, a click gives a regular type again: 1003 stores 1.
    QTest::newRow("radio 1003 from type 3") << QList<int>{50, 0x4F, 0x00, 0x80, 3} << QList<int>{1003}
                                            << QList<int>{50, 0x4F, 0x00, 0x80, 1} << true;
}

void FunctionPageTest::clicks()
{
    QFETCH(QList<int>, record);
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, expected);
    QFETCH(bool, changed);

    CFunctionPage page;
    page.show();
    Show(page, {record[0], record[1], record[2], record[3], record[4]});
    for (int id : clicks) {
        QWidget* control = page.Control(id);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    }
    QCOMPARE(Held(page), expected);
    QCOMPARE(page.ChangeFlag(), changed);

    // What is shown afterwards agrees with the bytes.
    CFunctionPage fresh;
    // A second page loaded with the expected bytes serves as the reference, so check marks and
    // enabling left stale by the clicks would show up as a difference.
    Show(fresh, {expected[0], expected[1], expected[2], expected[3], expected[4]});
    QCOMPARE(Checked(page), Checked(fresh));
    for (int id = 1002; id <= 1018; ++id)
        QCOMPARE(page.Control(id)->isEnabled(), fresh.Control(id)->isEnabled());
}

void FunctionPageTest::judgementTime()
{
    CFunctionPage page;
    page.show();
    auto* edit = qobject_cast<QLineEdit*>(page.Control(1017));
    auto* spin = qobject_cast<CUpDownCtrl*>(page.Control(1018));
    // The order of the two arrow buttons is not assumed; they are told apart by the direction they
    // draw.
    const auto arrows = spin->findChildren<QToolButton*>();
    QCOMPARE(arrows.size(), 2);
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton* down = up == arrows[0] ? arrows[1] : arrows[0];

    // Without romaji output neither the arrows nor the keys step the value.
    QTest::keyClick(edit, Qt::Key_Up);
    // The page has had no record loaded, so this also relies on its start values: time 50 and
    // romaji output off.
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("50"));
    QVERIFY(!page.ChangeFlag());

    Show(page, {50, 0x4F, 0x00, 0xC0, 2});
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    // Two key steps up and one click down give 50, 51, 52, 51, so the keys and the arrows must act
    // on the same value.
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("51"));
    QVERIFY(page.ChangeFlag());
    QCOMPARE(page.JudgementTime(), 51);  // every step is an edit of the session
    // Typing does nothing: the field is read-only.
    QTest::keyClicks(edit, QStringLiteral("7"));
    QCOMPARE(edit->text(), QStringLiteral("51"));
    // The inner QVERIFY returns only from the lambda, which is why the lambda must return nothing.
    // An accepted value brings up no box.
    QVERIFY(BoxesDuring([&] { QVERIFY(page.SaveDataForWrite(false)); }).isEmpty());
    QCOMPARE(page.JudgementTime(), 51);

    // The range ends at 5 and 250.
    Show(page, {6, 0x4F, 0x00, 0xC0, 2});
    // The first click goes from 6 to 5; the other two must leave it there and not wrap round.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("5"));
    Show(page, {249, 0x4F, 0x00, 0xC0, 2});
    // Earlier steps have set the flag, so it is cleared to make sure that the check below sees the
    // effect of these key presses.
    page.SetChangeFlag(false);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("250"));
    QVERIFY(page.ChangeFlag());

    // A value from the converter outside the range is stepped into it.
    Show(page, {251, 0x4F, 0x00, 0xC0, 2});
    // Stepping up from 251 gives 250, not 252: the result is limited to the range whatever the
    // direction. Likewise a step down from 3 gives 5.
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("250"));
    QCOMPARE(page.JudgementTime(), 250);
    Show(page, {3, 0x4F, 0x00, 0xC0, 2});
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QStringLiteral("5"));
    QCOMPARE(page.JudgementTime(), 5);
}

// The rows sit on both sides of each limit, 4 and 5, 250 and 251, plus the two ends of a byte.
void FunctionPageTest::judgementTimeCheck_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("3") << 3 << false;
    QTest::newRow("4") << 4 << false;
    QTest::newRow("5") << 5 << true;
    QTest::newRow("250") << 250 << true;
    QTest::newRow("251") << 251 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("255") << 255 << false;
}

void FunctionPageTest::judgementTimeCheck()
{
    QFETCH(int, shown);
    QFETCH(bool, accepted);

    // A value the converter held, checked before a write: refused or not, it stays.
    CFunctionPage page;
    // Romaji output is off here, so the range is checked even while the field is disabled.
    Show(page, {shown, 0x4F, 0x00, 0x80, 2});
    // Starts as the wrong answer, so the comparison fails if the call inside the lambda never
    // assigns it.
    bool result = !accepted;
    const QStringList boxes = BoxesDuring([&] { result = page.SaveDataForWrite(false); });
    QCOMPARE(result, accepted);
    // A refused value is reported but not corrected, so 251 is still 251 afterwards.
    QCOMPARE(page.JudgementTime(), shown);
    if (accepted) {
        QVERIFY(boxes.isEmpty());
    } else {
        QCOMPARE(boxes.size(), 1);
        // Builds the same caption|text form that BoxesDuring records.
        QCOMPARE(boxes[0], CFunctionPage::kJudgementRangeCaption + QLatin1Char('|') +
                               CFunctionPage::kJudgementRangeText.arg(shown));
        // Needed besides the full comparison: had the message no place for the number, both sides
        // there would be the same text without it.
        QVERIFY(boxes[0].contains(QString::number(shown)));
    }
}

void FunctionPageTest::enterAndEscDoNothing()
{
    // A QDialog is used because by default it closes on Esc and lets Enter press its default
    // button; the page must keep these keys from having such an effect.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new CFunctionPage(&dialog);
    layout->addWidget(page);
    page->show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Show(*page, {50, 0x4F, 0x00, 0xC0, 2});
    // One check box, one radio button and the edit field, since the three kinds handle keys
    // differently.
    for (int id : {1005, 1002, 1017}) {
        page->Control(id)->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(page->Control(id), key);
    }
    QVERIFY(dialog.isVisible());
    QVERIFY(page->isVisible());
    // Result 0 rules out an accepted dialog. A rejected one also gives 0, so it is the visibility
    // check above that catches Esc.
    QCOMPARE(dialog.result(), 0);
    // The keys must not toggle the focused control either. The extra parentheses keep the commas
    // of the list from splitting the macro's arguments.
    QCOMPARE(Held(*page), (QList<int>{50, 0x4F, 0x00, 0xC0, 2}));
}

void FunctionPageTest::rememberedControl()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* outside = new QLineEdit(&window);  // stands for the tab control
    auto* page = new CFunctionPage(&window);
    layout->addWidget(outside);
    layout->addWidget(page);
    page->show();
    window.show();
    window.activateWindow();
    // QApplication::focusWidget() reports a control only in the active window, so the walk can't
    // start earlier.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Show(*page, {50, 0x4F, 0x00, 0xC0, 2});  // romaji output on: 1006..1017 can take the focus
    // Loading this record disables 1010, and a disabled widget can't take the focus.
    page->Control(1010)->setEnabled(true);   // so can 1010, for this walk

    // 0 means that no control of the page has had the focus yet.
    QCOMPARE(page->RememberedControl(), 0);
    outside->setFocus();
    QCOMPARE(page->RememberedControl(), 0);
    for (int id = 1002; id <= 1017; ++id) {
        page->Control(id)->setFocus();
        // Confirms that the focus really moved, so a wrong remembered number can't be blamed on a
        // refused focus.
        QCOMPARE(QApplication::focusWidget(), page->Control(id));
        QCOMPARE(page->RememberedControl(), id);
        outside->setFocus();  // a focus outside the page leaves the memory alone
        QCOMPARE(page->RememberedControl(), id);
    }
    // The up-down control hands the focus to its edit field.
    auto* spin = qobject_cast<CUpDownCtrl*>(page->Control(1018));
    QCOMPARE(spin->focusPolicy(), Qt::NoFocus);
    // The walk above ended with 1017 remembered. Moving to 1005 first makes sure that the 1017
    // expected below comes from the arrow click.
    page->Control(1005)->setFocus();
    QTest::mouseClick(spin->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    QCOMPARE(page->RememberedControl(), 1017);
    // Static texts and group boxes take no focus and so are never remembered.
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Numbered controls carry their number as object name, so an empty name picks out the
        // purely decorative children.
        if (w->objectName().isEmpty())
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }
}

void FunctionPageTest::tabOrderFollowsTheTemplate_data()
{
    QTest::addColumn<int>("option3");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("order");  // the controls Tab visits after the one before the page
    // 1017 comes between 1009 and 1011, so the order is not simply that of the numbers. 1010 is
    // missing because romaji output disables it.
    QTest::newRow("romaji output on, 拡張キー無し")
        << 0xC0 << 1 << QStringList{"1003", "1005", "1006", "1007", "1008", "1009", "1017", "1011", "1012", "1013", "1014", "1015", "1016"};
    // Without romaji output 1006 to 1008 and 1013 to 1017 are disabled, and Tab passes over them.
    QTest::newRow("romaji output off, フルキーボード")
        << 0x80 << 2 << QStringList{"1004", "1005", "1009", "1010", "1011", "1012"};
    QTest::newRow("no type checked: the group's first radio")
        << 0x80 << 3 << QStringList{"1002", "1005", "1009", "1010", "1011", "1012"};
}

// Tab walks the enabled controls in template order and enters the keyboard-type group at
// its checked radio only; Shift+Tab walks back the same way.
void FunctionPageTest::tabOrderFollowsTheTemplate()
{
    QFETCH(int, option3);
    QFETCH(int, type);
    QFETCH(QStringList, order);
    PageWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Show(*w.page, {50, 0x4F, 0x00, option3, type});
    w.outside->setFocus();
    QStringList forward;
    // One press more than there are controls, to show that Tab leaves the last one and comes back
    // to the field outside.
    for (int i = 0; i < order.size() + 1; ++i) {
        // Keys go to whichever widget has the focus now, as they would for a user; sending them to
        // a fixed widget would not follow the walk.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    // The final entry belongs to the outside field, so it is cut off before comparing.
    QCOMPARE(forward.mid(0, order.size()), order);
    QCOMPARE(QApplication::focusWidget(), w.outside);  // round to the start again
    QStringList backward;
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Names arrive last control first; prepending turns them round so the same expected list
        // serves both directions.
        backward.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(backward, order);
    // Moving the focus is not an edit. With type 3, landing on 1002 must not select it.
    QVERIFY(!w.page->ChangeFlag());
}

void FunctionPageTest::arrowsSelectTheKeyboardType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("checked");  // the radio checked and focused after each key
    QTest::newRow("up from フルキーボード") << 2 << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Down} << QList<int>{1003, 1002, 1003};
    // Tab lands on 1002 without checking it, so the first Down moves on and selects 1003, not
    // 1002.
    QTest::newRow("none checked: down selects")
        << 3 << QList<int>{Qt::Key_Down, Qt::Key_Down} << QList<int>{1003, 1004};
}

// The arrow keys move within the group and select the radio they move to; each selection
// is an edit.
void FunctionPageTest::arrowsSelectTheKeyboardType()
{
    QFETCH(int, type);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, checked);
    PageWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Show(*w.page, {50, 0x4F, 0x00, 0x80, type});
    w.outside->setFocus();
    QTest::keyClick(w.outside, Qt::Key_Tab);
    // Covers the types used in the rows: 2 enters at its own radio 1004, 3 at the first one.
    QCOMPARE(QApplication::focusWidget()->objectName(), QString::number(type == 2 ? 1004 : 1002));
    for (int i = 0; i < keys.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(keys[i]));
        QCOMPARE(QApplication::focusWidget(), w.page->Control(checked[i]));
        QCOMPARE(CheckedRadio(*w.page), checked[i]);
        // The stored type is the radio's distance from 1002, so 1003 gives 1 and 1004 gives 2.
        QCOMPARE(int(w.page->KeyboardType()), checked[i] - 1002);
        QVERIFY(w.page->ChangeFlag());
    }
    // Tab leaves the group from the radio now checked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.page->Control(1005));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Going back must return to the radio selected by the arrows, not to the one where Tab first
    // entered.
    QCOMPARE(QApplication::focusWidget(), w.page->Control(checked.last()));
}

// Every option, the keyboard types and the judgement time say in a Japanese sentence what
// they do; the judgement time gives its range.
void FunctionPageTest::everyOptionExplainsItself()
{
    CFunctionPage page;
    for (int id = 1002; id <= 1018; ++id) {
        const QString tip = page.Control(id)->toolTip();
        // A closing bracket is accepted as well as a full stop, since a text may end in a
        // bracketed remark.
        QVERIFY2(tip.endsWith(QChar(u'。')) || tip.endsWith(QChar(u'）')), qPrintable(QString::number(id)));
        QVERIFY2(tip.size() > 10, qPrintable(QString::number(id)));
    }
    // The edit field and its up-down control are separate widgets with tooltips of their own, so
    // the range has to be in both.
    QVERIFY(page.Control(1017)->toolTip().contains(u"5 から 250"_qs));
    QVERIFY(page.Control(1018)->toolTip().contains(u"5 から 250"_qs));
}

// Supplies a main function that creates the application object the widgets need and runs the
// slots. The moc output is included below because the Q_OBJECT class is defined in this source and
// not in a header.
QTEST_MAIN(FunctionPageTest)
#include "functionpage_test.moc"
