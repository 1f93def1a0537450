// SPDX-License-Identifier: GPL-2.0-or-later
// The two key block tabs against an emulated converter: remapped keys and thumb outputs
// arrive in the converter after Apply, exactly where they belong, and nothing else moves.
#include <QtTest>

#include "model/KeyTable.h"
#include "pages/CCButton.h"
#include "support/AttachedDialog.h"

using FunctionSettings::Record;

namespace {

constexpr int kMainTab = 1;
constexpr int kExtendedTab = 2;

ConfigImage DefaultImage()
{
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    return image;
}

std::size_t At(int slot) { return kKeyRemapOffset + static_cast<std::size_t>(slot); }

// The image bytes that differ, as "offset:old>new" texts.
QStringList Differences(const ConfigImage& before, const ConfigImage& after)
{
    QStringList out;
    for (std::size_t i = 0; i < kImageSize; ++i)
        if (before[i] != after[i])
            out << QString::asprintf("%zu:%02X>%02X", i, before[i], after[i]);
    return out;
}

QString Change(int slot, int before, int after)
{
    return QString::asprintf("%zu:%02X>%02X", At(slot), before, after);
}

}  // namespace

class KeyMapApplyTest : public QObject {
    Q_OBJECT
private slots:
    void keyEditsReachTheImage_data();
    void keyEditsReachTheImage();
    void thumbOutputsGoOutInTheRecord_data();
    void thumbOutputsGoOutInTheRecord();
    void mainPageEditSurvivesLaterExtendedStore_data();
    void mainPageEditSurvivesLaterExtendedStore();
    void converterF0IsLoadedAgainOnTheNextAttach_data();
    void converterF0IsLoadedAgainOnTheNextAttach();
    void emptyChooserAnswerChangesNothing_data();
    void emptyChooserAnswerChangesNothing();
    void editMarksLastUntilApply();
};

void KeyMapApplyTest::keyEditsReachTheImage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("start");   // the converter's byte in the slot; -1: the default one
    QTest::addColumn<QString>("pick");
    QTest::addColumn<int>("stored");

    QTest::newRow("Q back to Q") << kMainTab << 1037 << 0x11 << 0x04 << "Q" << 0x14;
    QTest::newRow("CTRL to Alt") << kMainTab << 1079 << 0x52 << -1 << "Alt" << 0xE2;
    QTest::newRow("CTRL on 0xE4 confirmed at once") << kMainTab << 1079 << 0x52 << 0xE4 << "Ctrl" << 0xE0;
    QTest::newRow("ALT to ひらがな / カタカナ") << kMainTab << 1080 << 0x5C << -1 << "ひらがな / カタカナ" << 0x88;
    QTest::newRow("英字 to Tab") << kMainTab << 1074 << 0x6A << -1 << "Tab" << 0x2B;
    QTest::newRow("英小文字 to Ctrl") << kMainTab << 1075 << 0x6F << -1 << "Ctrl" << 0xE0;
    QTest::newRow("タブ to 英数 / Caps Lock") << kMainTab << 1036 << 0x10 << -1 << "英数 / Caps Lock" << 0x39;
    QTest::newRow("取消 to 無し") << kMainTab << 1076 << 0x72 << -1 << "無し" << 0x00;
    QTest::newRow("取消 to (Cancel)") << kMainTab << 1076 << 0x72 << -1 << "(Cancel)" << 0x9B;
    QTest::newRow("left SHIFT") << kMainTab << 1077 << 0x53 << 0xE5 << "Shift" << 0xE1;
    QTest::newRow("right SHIFT") << kMainTab << 1078 << 0x53 << 0x00 << "Shift" << 0xE1;
    QTest::newRow("か漢 back to F24") << kMainTab << 1083 << 0x59 << 0x00 << "F24" << 0x73;
    QTest::newRow("PF15 to Windows") << kExtendedTab << 1035 << 0x76 << -1 << "Windows" << 0xE3;
    QTest::newRow("PF15 on F1 confirmed at once") << kExtendedTab << 1035 << 0x76 << 0x3A << "F15" << 0x6A;
    QTest::newRow("辞書 to Pause / SysReq") << kExtendedTab << 1041 << 0x6B << -1 << "Pause / SysReq" << 0x48;
    QTest::newRow("前行 to Page Down") << kExtendedTab << 1044 << 0x6E << -1 << "Page Down" << 0x4E;
    QTest::newRow("実行 to 無し") << kExtendedTab << 1072 << 0x73 << -1 << "無し" << 0x00;
    QTest::newRow("= to Num Lock") << kExtendedTab << 1064 << 0x3D << -1 << "Num Lock" << 0x53;
    QTest::newRow(". to (T000)") << kExtendedTab << 1065 << 0x47 << -1 << "(T000)" << 0xB1;
    QTest::newRow("000 to T.") << kExtendedTab << 1067 << 0x4A << -1 << "T." << 0x63;
    QTest::newRow("SYS to Num Lock") << kExtendedTab << 1073 << 0x7E << -1 << "Num Lock" << 0x53;
    QTest::newRow("SYS back to (System Request)") << kExtendedTab << 1073 << 0x7E << 0x00 << "(System Request)" << 0x9A;
    QTest::newRow("HM of the cursor block") << kExtendedTab << 1045 << 0x4E << 0x00 << "Home" << 0x4A;
    QTest::newRow("HM of the left column") << kExtendedTab << 1077 << 0x82 << 0x00 << "Home" << 0x4A;
}

// One key remapped on its tab: after Apply the converter's image differs from what it held
// in that one byte only.
void KeyMapApplyTest::keyEditsReachTheImage()
{
    QFETCH(int, tab);
    QFETCH(int, button);
    QFETCH(int, slot);
    QFETCH(int, start);
    QFETCH(QString, pick);
    QFETCH(int, stored);

    EmulatedConverter initial;
    ConfigImage image = DefaultImage();
    if (start >= 0)
        image[At(slot)] = static_cast<std::uint8_t>(start);
    initial.SetImage(image);
    const Record record = initial.Settings();
    AttachedDialog session(initial);
    QVERIFY(session.Attach());

    const ChooserSeen seen = session.Click(tab, button, pick);
    QCOMPARE(seen.opened, 1);
    QVERIFY(session.Apply());

    QCOMPARE(Differences(image, session.Converter().Image()), QStringList{Change(slot, image[At(slot)], stored)});
    QVERIFY(session.Converter().Settings() == record);
    QCOMPARE(session.Boxes().CountCaption(QStringLiteral("Write")), 1);
    QCOMPARE(session.Boxes().Boxes().size(), std::size_t{1});
}

void KeyMapApplyTest::thumbOutputsGoOutInTheRecord_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    QTest::newRow("親指右 to F14") << 1082 << "F14" << 0x69 << 0x8B;
    QTest::newRow("親指右 to F20") << 1082 << "F20" << 0x6F << 0x8B;
    QTest::newRow("親指左 to F15") << 1081 << "F15" << 0x8A << 0x6A;
    QTest::newRow("親指左 to F19") << 1081 << "F19" << 0x8A << 0x6E;
}

// A thumb output travels in record byte 7 (right) or 8 (left); the image is written too,
// with slots 0x67 and 0x68 left as they were.
void KeyMapApplyTest::thumbOutputsGoOutInTheRecord()
{
    QFETCH(int, button);
    QFETCH(QString, pick);
    QFETCH(int, right);
    QFETCH(int, left);

    const Record before{0x77, 60, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2};
    AttachedDialog session(ConverterWith(before));
    QVERIFY(session.Attach());
    // Changed behind the program's back: the image write puts the program's byte back.
    const ConfigImage image = session.Converter().Image();
    ConfigImage behind = image;
    behind[At(0x11)] = 0x04;
    session.Converter().SetImage(behind);

    const ChooserSeen seen = session.Click(kMainTab, button, pick);
    QCOMPARE(seen.preselected, button == 1082 ? QStringLiteral("変換") : QStringLiteral("無変換"));
    QVERIFY(session.Apply());

    Record after = before;
    FunctionSettings::At(after, FunctionSettings::kRightThumb) = static_cast<std::uint8_t>(right);
    FunctionSettings::At(after, FunctionSettings::kLeftThumb) = static_cast<std::uint8_t>(left);
    QVERIFY(session.Converter().Settings() == after);
    QVERIFY(session.Converter().Image() == image);
    QCOMPARE(session.Boxes().Boxes().size(), std::size_t{1});
}

void KeyMapApplyTest::mainPageEditSurvivesLaterExtendedStore_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("start");  // the converter's byte in the slot
    QTest::addColumn<QString>("pick");
    QTest::addColumn<int>("stored");
    QTest::newRow("CTRL 0x52") << 1079 << 0x52 << 0xE0 << "Alt" << 0xE2;
    QTest::newRow("SHIFT 0x53") << 1077 << 0x53 << 0x00 << "Shift" << 0xE1;
    QTest::newRow("ALT 0x5C") << 1080 << 0x5C << 0xE2 << "Ctrl" << 0xE0;
    QTest::newRow("英字 0x6A") << 1074 << 0x6A << 0x39 << "Tab" << 0x2B;
}

// The four slots that the main key block page edits but that also lie in the extended
// block: an edit made on the main page is never undone by a store of the extended page,
// whether the extended page is applied later or both are applied together.
void KeyMapApplyTest::mainPageEditSurvivesLaterExtendedStore()
{
    QFETCH(int, button);
    QFETCH(int, slot);
    QFETCH(int, start);
    QFETCH(QString, pick);
    QFETCH(int, stored);

    EmulatedConverter initial;
    ConfigImage image = DefaultImage();
    image[At(slot)] = static_cast<std::uint8_t>(start);
    initial.SetImage(image);
    AttachedDialog session(initial);
    QVERIFY(session.Attach());

    // The main page applied, then the extended page applied alone.
    session.Click(kMainTab, button, pick);
    QVERIFY(session.Apply());
    QCOMPARE(session.Converter().Image()[At(slot)], stored);
    session.Click(kExtendedTab, 1036, QStringLiteral("End"));  // PF16
    QVERIFY(!session.Dlg().KeyMap1Page().ChangeFlag() && session.Dlg().KeyMap2Page().ChangeFlag());
    QVERIFY(session.Apply());
    QCOMPARE(session.Converter().Image()[At(slot)], stored);
    QCOMPARE(session.Converter().Image()[At(0x77)], 0x4D);

    // The converter as it was, plugged in again: both pages changed and applied together.
    session.Converter().Unplug();
    QVERIFY(WaitForDetach(session.Dlg()));
    session.Converter().SetImage(image);
    session.Converter().Plug();
    QVERIFY(session.Attach());
    session.Click(kMainTab, button, pick);
    session.Click(kExtendedTab, 1035, QStringLiteral("Windows"));  // PF15
    QVERIFY(session.Dlg().KeyMap1Page().ChangeFlag() && session.Dlg().KeyMap2Page().ChangeFlag());
    QVERIFY(session.Apply());
    ConfigImage expected = image;
    expected[At(slot)] = static_cast<std::uint8_t>(stored);
    expected[At(0x76)] = 0xE3;
    QCOMPARE(Differences(expected, session.Converter().Image()), QStringList{});
    QCOMPARE(session.Boxes().CountCaption(QStringLiteral("Write")), 3);
    QCOMPARE(session.Boxes().Boxes().size(), std::size_t{3});
}

void KeyMapApplyTest::converterF0IsLoadedAgainOnTheNextAttach_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("next");  // the converter's byte at the next attach
    QTest::newRow("Q") << kMainTab << 1037 << 0x11 << 0x14;
    QTest::newRow("CTRL") << kMainTab << 1079 << 0x52 << 0xE4;
    QTest::newRow("取消") << kMainTab << 1076 << 0x72 << 0x9B;
    QTest::newRow("ten-key *") << kExtendedTab << 1060 << 0x36 << 0x55;
    QTest::newRow("PF15") << kExtendedTab << 1035 << 0x76 << 0x6A;
}

// A converter byte 0xF0 is an ordinary code without a name: the chooser opens on nothing,
// an Apply writes it back as it was, and after the converter is unplugged and plugged in
// again the slot takes whatever the converter then holds.
void KeyMapApplyTest::converterF0IsLoadedAgainOnTheNextAttach()
{
    QFETCH(int, tab);
    QFETCH(int, button);
    QFETCH(int, slot);
    QFETCH(int, next);

    EmulatedConverter initial;
    ConfigImage image = DefaultImage();
    image[At(slot)] = 0xF0;
    initial.SetImage(image);
    AttachedDialog session(initial);
    QVERIFY(session.Attach());
    CKeyMapPageBase& page = tab == kMainTab ? static_cast<CKeyMapPageBase&>(session.Dlg().KeyMap1Page())
                                            : static_cast<CKeyMapPageBase&>(session.Dlg().KeyMap2Page());
    QCOMPARE(page.WorkingCopy()[static_cast<std::size_t>(slot)], 0xF0);
    QCOMPARE(session.Click(tab, button).preselected, QString());

    // Another key of the same page changed and applied: 0xF0 goes back as it was.
    session.Click(tab, tab == kMainTab ? 1082 : 1072, tab == kMainTab ? QStringLiteral("F14") : QStringLiteral("Enter"));
    QVERIFY(session.Apply());
    QCOMPARE(session.Converter().Image()[At(slot)], 0xF0);

    session.Converter().Unplug();
    QVERIFY(WaitForDetach(session.Dlg()));
    ConfigImage replaced = session.Converter().Image();
    replaced[At(slot)] = static_cast<std::uint8_t>(next);
    session.Converter().SetImage(replaced);
    session.Converter().Plug();
    QVERIFY(session.Attach());
    QCOMPARE(page.WorkingCopy()[static_cast<std::size_t>(slot)], next);
    QVERIFY(session.Dlg().Image() == replaced);

    // And the next byte 0xF0 is loaded just the same.
    session.Converter().Unplug();
    QVERIFY(WaitForDetach(session.Dlg()));
    session.Converter().SetImage(image);
    session.Converter().Plug();
    QVERIFY(session.Attach());
    QCOMPARE(page.WorkingCopy()[static_cast<std::size_t>(slot)], 0xF0);
}

void KeyMapApplyTest::emptyChooserAnswerChangesNothing_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("slot");  // -1 / -2: the left / right thumb output
    QTest::addColumn<int>("code");  // a code the key's list cannot show
    QTest::addColumn<int>("other");  // another key of the page, changed afterwards
    QTest::addColumn<QString>("otherPick");
    QTest::addColumn<int>("otherSlot");
    QTest::addColumn<int>("otherCode");
    QTest::newRow("Q sending A") << kMainTab << 1037 << 0x11 << 0x04 << 1076 << "(Cancel)" << 0x72 << 0x9B;
    QTest::newRow("CTRL sending 0xF0") << kMainTab << 1079 << 0x52 << 0xF0 << 1076 << "無し" << 0x72 << 0x00;
    QTest::newRow("取消 sending Enter") << kMainTab << 1076 << 0x72 << 0x28 << 1080 << "Tab" << 0x5C << 0x2B;
    QTest::newRow("left thumb 0xFF") << kMainTab << 1081 << -1 << 0xFF << 1079 << "Alt" << 0x52 << 0xE2;
    QTest::newRow("right thumb 0x00") << kMainTab << 1082 << -2 << 0x00 << 1079 << "Alt" << 0x52 << 0xE2;
    QTest::newRow("実行 sending 0x99") << kExtendedTab << 1072 << 0x73 << 0x99 << 1036 << "End" << 0x77 << 0x4D;
    QTest::newRow("PF15 sending 0xF0") << kExtendedTab << 1035 << 0x76 << 0xF0 << 1072 << "無し" << 0x73 << 0x00;
}

// Closing the chooser with nothing selected, where the key holds a code its list cannot
// show, leaves the code and the change flag alone, so Apply stays disabled; a later Apply
// of another change on the same page writes the code back as it was read.
void KeyMapApplyTest::emptyChooserAnswerChangesNothing()
{
    QFETCH(int, tab);
    QFETCH(int, button);
    QFETCH(int, slot);
    QFETCH(int, code);
    QFETCH(int, other);
    QFETCH(QString, otherPick);
    QFETCH(int, otherSlot);
    QFETCH(int, otherCode);

    EmulatedConverter initial;
    ConfigImage image = DefaultImage();
    Record record = initial.Settings();
    if (slot >= 0)
        image[At(slot)] = static_cast<std::uint8_t>(code);
    else
        FunctionSettings::At(record, slot == -1 ? FunctionSettings::kLeftThumb : FunctionSettings::kRightThumb) =
            static_cast<std::uint8_t>(code);
    initial.SetImage(image);
    initial.SetSettings(record);
    AttachedDialog session(initial);
    QVERIFY(session.Attach());

    const ChooserSeen seen = session.Click(tab, button);
    QCOMPARE(seen.opened, 1);
    QCOMPARE(seen.preselected, QString());
    QVERIFY(!session.Dlg().AnyChanged());
    for (int tick = 0; tick < 3; ++tick)  // a few poll ticks, run here rather than waited for
        session.Dlg().Tick();
    QVERIFY(!session.Dlg().ApplyButton().isEnabled());

    session.Click(tab, other, otherPick);
    QVERIFY(session.Apply());
    ConfigImage expected = image;
    expected[At(otherSlot)] = static_cast<std::uint8_t>(otherCode);
    QCOMPARE(Differences(expected, session.Converter().Image()), QStringList{});
    QVERIFY(session.Converter().Settings() == record);
    QCOMPARE(session.Boxes().Boxes().size(), std::size_t{1});
}

// The keys edited on the key and kana tabs are marked until Apply has written them; a key
// that sends another code than its factory one still shows it afterwards.
void KeyMapApplyTest::editMarksLastUntilApply()
{
    AttachedDialog session;
    QVERIFY(session.Attach());
    CKeyButton* ctrl = session.Dlg().KeyMap1Page().KeyButtonById(1079);
    CKeyButton* pf15 = session.Dlg().KeyMap2Page().KeyButtonById(1035);
    CCButton* semicolon = session.Dlg().OyaMapPage(1).KeyButton(1059);
    session.Click(kMainTab, 1079, QStringLiteral("Alt"));
    session.Click(kExtendedTab, 1035, QStringLiteral("Num Lock"));
    session.Click(4, 1059, QStringLiteral("ヶ"));
    QVERIFY(ctrl->IsEdited() && pf15->IsEdited() && semicolon->m_bEdited);
    QCOMPARE(ctrl->RemapText(), QStringLiteral("Alt"));

    QVERIFY(session.Apply());
    QVERIFY(!ctrl->IsEdited() && !pf15->IsEdited() && !semicolon->m_bEdited);
    QCOMPARE(ctrl->RemapText(), QStringLiteral("Alt"));
    QCOMPARE(ctrl->toolTip(), QStringLiteral("CTRL → Alt"));
    QCOMPARE(pf15->RemapText(), QStringLiteral("Num Lock"));

    // Loaded again from the converter: what it holds is no edit.
    session.Converter().Unplug();
    QVERIFY(WaitForDetach(session.Dlg()));
    session.Converter().Plug();
    QVERIFY(WaitForAttach(session.Dlg()));
    QVERIFY(!ctrl->IsEdited());
    QCOMPARE(ctrl->RemapText(), QStringLiteral("Alt"));
}

QTEST_MAIN(KeyMapApplyTest)
#include "keymap_apply_test.moc"
