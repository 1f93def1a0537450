// SPDX-License-Identifier: GPL-2.0-or-later
// Apply against an emulated converter: which writes each change flag causes, that only the
// flagged pages store their share, the kept settings byte going back unchanged, the image
// read back and compared, the "Error" box for a refused or corrupted write with the changes
// kept pending, and the "Write" box whose Yes ends the program.
#include <QDir>
#include <QLineEdit>
#include <QtTest>
#include <csignal>
#include <vector>

#include "app/NubrelDlg.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"
#include "support/RequestWords.h"

namespace {

const QString kErrorText = QStringLiteral("通信に失敗しました。\nUSB接続や設定を見直してください。");
const QString kWriteText = QStringLiteral("書き換え終了\nプログラムを終了しますか？");

// The pages, as bits of a mask.
enum PageBit : int {
    kFunction = 1 << 0,
    kKeyMap1 = 1 << 1,
    kKeyMap2 = 1 << 2,
    kOyaNone = 1 << 3,
    kOyaLeft = 1 << 4,
    kOyaRight = 1 << 5,
    kAllPages = (1 << 6) - 1,
};

// What goes wrong in a failing Apply.
enum Fault { NackSettings, NackImage, Corrupt, Unplugged };

// First slot of a key page's share.
std::size_t FirstShareSlot(const CKeyMapPageBase& page)
{
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (page.PageShare().test(d))
            return d;
    return 0;
}

// A slot of the main block's share that the extended block's share does not hold.
std::size_t OwnSlot(const CKeyMapPageBase& page, const CKeyMapPageBase& other)
{
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (page.PageShare().test(d) && !other.PageShare().test(d))
            return d;
    return FirstShareSlot(page);
}

// A dialog attached to an emulated converter, which records every request after the attach.
struct Attached {
    Attached()
    {
        dlg.show();
        attached = WaitForAttach(dlg);
        converter->RecordRequests(true);
    }

    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg;
    bool attached = false;
};

// Edits every page's working copy (and the function page's controls), but flags only the
// pages in mask. Gives the image and record the converter must hold after a successful Apply.
struct Expected {
    ConfigImage image;
    FunctionSettings::Record record;
};

Expected EditPages(CNubrelDlg& dlg, int mask)
{
    using namespace FunctionSettings;
    Expected expected{dlg.Image(), {}};
    Record& record = expected.record;
    At(record, kKeptByte) = dlg.KeptSettingsByte();
    At(record, kJudgementTime) = dlg.FunctionPage().JudgementTime();
    At(record, kOption1) = static_cast<std::uint8_t>(dlg.FunctionPage().Option1());
    At(record, kOption2) = static_cast<std::uint8_t>(dlg.FunctionPage().Option2());
    At(record, kOption3) = static_cast<std::uint8_t>(dlg.FunctionPage().Option3());
    At(record, kRightThumb) = dlg.KeyMap1Page().RightThumb();
    At(record, kLeftThumb) = dlg.KeyMap1Page().LeftThumb();
    At(record, kKeyboardType) = dlg.FunctionPage().KeyboardType();

    // The function page: through ShowSettings, so that its controls hold the new values too.
    dlg.FunctionPage().ShowSettings(130, 0x11, 0x22, 0x44, 0);
    dlg.FunctionPage().SetChangeFlag((mask & kFunction) != 0);
    // The main key block page: a thumb output and a key of its own.
    dlg.KeyMap1Page().SetRightThumb(0x88);
    const std::size_t slot1 = OwnSlot(dlg.KeyMap1Page(), dlg.KeyMap2Page());
    dlg.KeyMap1Page().SetSlot(slot1, 0x3A);
    dlg.KeyMap1Page().SetChangeFlag((mask & kKeyMap1) != 0);
    const std::size_t slot2 = OwnSlot(dlg.KeyMap2Page(), dlg.KeyMap1Page());
    dlg.KeyMap2Page().SetSlot(slot2, 0x3B);
    dlg.KeyMap2Page().SetChangeFlag((mask & kKeyMap2) != 0);
    for (int map = 0; map < 3; ++map) {
        dlg.OyaMapPage(map).SetSlot(0x04 + static_cast<std::size_t>(map), static_cast<std::uint8_t>(0x60 + map));
        dlg.OyaMapPage(map).SetChangeFlag((mask & (kOyaNone << map)) != 0);
    }

    const bool settings = (mask & (kFunction | kKeyMap1)) != 0;
    if (settings) {
        // The function page's values travel whenever a settings write goes, as does the
        // main key block page's thumb output.
        At(record, kJudgementTime) = 130;
        At(record, kOption1) = 0x11;
        At(record, kOption2) = 0x22;
        At(record, kOption3) = 0x44;
        At(record, kKeyboardType) = 0;
        At(record, kRightThumb) = 0x88;
    }
    if (mask & kKeyMap1)
        expected.image[kKeyRemapOffset + slot1] = 0x3A;
    if (mask & kKeyMap2)
        expected.image[kKeyRemapOffset + slot2] = 0x3B;
    for (int map = 0; map < 3; ++map)
        if (mask & (kOyaNone << map))
            expected.image[kThumbMapOffset[static_cast<std::size_t>(map)] + 0x04 + static_cast<std::size_t>(map)] =
                static_cast<std::uint8_t>(0x60 + map);
    return expected;
}

void VerifyBox(const RecordedBox& box, const QString& caption, const QString& text, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons)
{
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, buttons);
}

// The box after a failed Apply: the "Error" box says that the converter may hold part of
// the new configuration and names the backup; while the converter is attached it offers
// to write the backup back.
void VerifyFailedApplyBox(const RecordedBox& box, const CNubrelDlg& dlg, bool offersRestore)
{
    const QString backup = QDir::toNativeSeparators(QString::fromStdString(dlg.LastBackupPath()));
    QVERIFY(!dlg.LastBackupPath().empty());
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, (offersRestore ? CNubrelDlg::kApplyFailedText : CNubrelDlg::kApplyFailedGoneText).arg(backup));
    QVERIFY(box.text.startsWith(kErrorText));
    QCOMPARE(box.buttons, offersRestore ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok));
}

}  // namespace

class ApplyTest : public QObject {
    Q_OBJECT
private slots:
    void writesWhatTheFlagsSay_data();
    void writesWhatTheFlagsSay();
    void failedWriteKeepsChangesPending_data();
    void failedWriteKeepsChangesPending();
    void judgementTimeWrittenIsTheSessionsNotTheFields();
    void yesInTheWriteBoxEndsTheProgram();
    void aSignalDuringApplyLetsTheWriteFinishThenEnds();
    void aFailedApplyOffersToWriteTheBackupBack_data();
    void aFailedApplyOffersToWriteTheBackupBack();
};

void ApplyTest::writesWhatTheFlagsSay_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("settingsWrite");
    QTest::addColumn<bool>("imageWrite");
    QTest::addRow("function page") << int(kFunction) << true << false;
    QTest::addRow("main key block") << int(kKeyMap1) << true << true;
    QTest::addRow("extended key block") << int(kKeyMap2) << false << true;
    QTest::addRow("no thumb kana") << int(kOyaNone) << false << true;
    QTest::addRow("left thumb kana") << int(kOyaLeft) << false << true;
    QTest::addRow("right thumb kana") << int(kOyaRight) << false << true;
    QTest::addRow("function page and left thumb") << int(kFunction | kOyaLeft) << true << true;
    QTest::addRow("every page") << int(kAllPages) << true << true;
}

void ApplyTest::writesWhatTheFlagsSay()
{
    QFETCH(int, mask);
    QFETCH(bool, settingsWrite);
    QFETCH(bool, imageWrite);
    Attached a;
    QVERIFY(a.attached);
    const FunctionSettings::Record before = a.converter->Settings();
    const ConfigImage imageBefore = a.converter->Image();

    const Expected expected = EditPages(a.dlg, mask);
    a.dlg.Tick();
    QVERIFY(a.dlg.IsApplyEnabled());
    QVERIFY(a.dlg.ApplyButton().isEnabled());

    QVERIFY(ApplyAndWait(a.dlg));

    QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
    VerifyBox(a.boxes.Boxes().front(), QStringLiteral("Write"), kWriteText, QMessageBox::Information,
              QMessageBox::Yes | QMessageBox::No);
    const std::vector<EmulatedConverter::Report> requests = a.converter->TakeRequests();
    QCOMPARE(Words(requests), ApplyWords(settingsWrite, imageWrite));
    if (settingsWrite) {
        // Byte 2 goes back as the converter gave it at the attach; bytes 3..9 are the record.
        const EmulatedConverter::Report& request = requests.front();
        QCOMPARE(request[FunctionSettings::kKeptByte], EmulatedConverter::kFactoryKeptByte);
        for (std::size_t i = FunctionSettings::kJudgementTime; i <= FunctionSettings::kKeyboardType; ++i)
            QCOMPARE(request[i], FunctionSettings::At(expected.record, i));
    }
    QCOMPARE(a.converter->Settings(), settingsWrite ? expected.record : before);
    QVERIFY(a.converter->Image() == (imageWrite ? expected.image : imageBefore));
    if (imageWrite)
        QVERIFY(a.dlg.Image() == expected.image);

    // No: the program goes on, with nothing pending and Apply disabled.
    QVERIFY(a.dlg.isVisible());
    QVERIFY(!a.dlg.AnyChanged());
    QVERIFY(!a.dlg.IsApplyEnabled());
    QVERIFY(!a.dlg.ApplyButton().isEnabled());
    a.dlg.Tick();
    QVERIFY(!a.dlg.ApplyButton().isEnabled());
    QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
}

void ApplyTest::failedWriteKeepsChangesPending_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("mask");
    QTest::addRow("settings write not acknowledged") << int(NackSettings) << int(kFunction);
    QTest::addRow("image write not acknowledged") << int(NackImage) << int(kOyaRight);
    QTest::addRow("image read back differs") << int(Corrupt) << int(kKeyMap2 | kOyaNone);
    QTest::addRow("converter gone before the click") << int(Unplugged) << int(kFunction | kKeyMap1);
}

void ApplyTest::failedWriteKeepsChangesPending()
{
    QFETCH(int, fault);
    QFETCH(int, mask);
    Attached a;
    QVERIFY(a.attached);
    const Expected expected = EditPages(a.dlg, mask);
    a.dlg.Tick();
    QVERIFY(a.dlg.ApplyButton().isEnabled());
    switch (fault) {
    case NackSettings:
    case NackImage:
        a.converter->Nack();
        break;
    case Corrupt:
        a.converter->Corrupt();
        break;
    case Unplugged:
        a.converter->Unplug();
        break;
    }

    QVERIFY(ApplyAndWait(a.dlg));

    QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
    if (fault != Unplugged)
        VerifyFailedApplyBox(a.boxes.Boxes().front(), a.dlg, true);
    else
        QCOMPARE(a.boxes.Boxes().front().caption, QStringLiteral("Error"));
    if (fault == Unplugged) {
        // A tick, perhaps one inside the box already, notices the removal; the changes are
        // kept for the converter to come back.
        QVERIFY(WaitForDetach(a.dlg));
        QVERIFY(a.dlg.AnyChanged());
        QVERIFY(!a.dlg.ApplyButton().isEnabled());
        QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
        return;
    }
    // Nothing is undone or forgotten: Apply can be pressed again.
    QVERIFY(a.dlg.AnyChanged());
    QVERIFY(a.dlg.IsApplyEnabled());
    QVERIFY(a.dlg.ApplyButton().isEnabled());
    a.dlg.Tick();
    QVERIFY(a.dlg.ApplyButton().isEnabled());

    // The fault has passed: pressing Apply again repeats the whole sequence and succeeds.
    a.boxes.Clear();
    a.converter->TakeRequests();
    QVERIFY(ApplyAndWait(a.dlg));
    QCOMPARE(Words(a.converter->TakeRequests()),
             ApplyWords((mask & (kFunction | kKeyMap1)) != 0, (mask & ~kFunction) != 0));
    QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(a.boxes.Boxes().front().caption, QStringLiteral("Write"));
    QVERIFY(a.converter->Image() == expected.image);
    QCOMPARE(a.converter->Settings(), expected.record);
    QVERIFY(!a.dlg.ApplyButton().isEnabled());
}

void ApplyTest::judgementTimeWrittenIsTheSessionsNotTheFields()
{
    // The field only shows the session's time: a number put into it otherwise than by a step
    // (it is read-only) is not taken. The settings write goes with the time the session holds,
    // with no word about the field.
    Attached a;
    QVERIFY(a.attached);
    const std::uint8_t held = a.dlg.FunctionPage().JudgementTime();
    auto* edit = a.dlg.FunctionPage().findChild<QLineEdit*>(QStringLiteral("1017"));
    QVERIFY(edit);
    edit->setText(QStringLiteral("300"));
    a.dlg.FunctionPage().SetChangeFlag(true);
    a.dlg.Tick();
    QVERIFY(ApplyAndWait(a.dlg));
    QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(a.boxes.Boxes()[0].caption, QStringLiteral("Write"));
    QCOMPARE(Words(a.converter->TakeRequests()), QStringList{QStringLiteral("s")});
    QCOMPARE(FunctionSettings::At(a.converter->Settings(), FunctionSettings::kJudgementTime), held);
}

void ApplyTest::yesInTheWriteBoxEndsTheProgram()
{
    // The dialog runs modally, as the program runs it; Apply is clicked inside that run.
    Attached a;
    QVERIFY(a.attached);
    a.dlg.hide();
    a.dlg.OyaMapPage(1).SetSlot(0x10, 0x21);
    a.dlg.OyaMapPage(1).SetChangeFlag(true);
    a.boxes.Answer(QMessageBox::Yes);
    QTimer::singleShot(0, &a.dlg, [&a] {
        QTRY_VERIFY(a.dlg.ApplyButton().isEnabled());
        a.dlg.ApplyButton().click();
    });
    // Should the dialog survive the Yes, this ends it with a result the test does not expect.
    QTimer::singleShot(10000, &a.dlg, [&a] { a.dlg.done(42); });
    const int result = a.dlg.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(a.boxes.Boxes().front().caption, QStringLiteral("Write"));
    QCOMPARE(a.converter->Image()[kThumbMapOffset[1] + 0x10], std::uint8_t{0x21});
}

void ApplyTest::aSignalDuringApplyLetsTheWriteFinishThenEnds()
{
    // SIGTERM arrives (through the event loop) while the image is half written: the write
    // goes on to its end and is verified, then the dialog ends without a box, and the
    // program would exit with 128 + 15.
    Attached a;
    QVERIFY(a.attached);
    a.dlg.hide();
    a.dlg.OyaMapPage(2).SetSlot(0x12, 0x24);
    a.dlg.OyaMapPage(2).SetChangeFlag(true);
    CNubrelDlg* dlg = &a.dlg;
    a.converter->SetRequestHook([dlg, writes = 0](const EmulatedConverter::Report& request, EmulatedConverter&) mutable {
        if (request[0] == 'w' && ++writes == 8)
            QMetaObject::invokeMethod(dlg, [dlg] { dlg->OnTerminationSignal(SIGTERM); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(0, &a.dlg, [&a] {
        QTRY_VERIFY(a.dlg.ApplyButton().isEnabled());
        a.dlg.ApplyButton().click();
    });
    QTimer::singleShot(10000, &a.dlg, [&a] { a.dlg.done(42); });
    const int result = a.dlg.exec();
    a.converter->SetRequestHook(nullptr);
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(a.dlg.TerminationSignal(), SIGTERM);
    QVERIFY(a.boxes.Boxes().empty());
    QCOMPARE(Words(a.converter->TakeRequests()), ApplyWords(false, true));
    QCOMPARE(a.converter->Image()[kThumbMapOffset[2] + 0x12], std::uint8_t{0x24});
}

void ApplyTest::aFailedApplyOffersToWriteTheBackupBack_data()
{
    QTest::addColumn<bool>("writeBack");
    QTest::addColumn<bool>("confirm");  // the list of changes before the write back
    QTest::addRow("yes") << true << true;
    QTest::addRow("yes, then cancel the list") << true << false;
    QTest::addRow("no") << false << false;
}

void ApplyTest::aFailedApplyOffersToWriteTheBackupBack()
{
    QFETCH(bool, writeBack);
    QFETCH(bool, confirm);
    Attached a;
    QVERIFY(a.attached);
    const ConfigImage before = a.converter->Image();
    const FunctionSettings::Record beforeRecord = a.converter->Settings();
    const Expected expected = EditPages(a.dlg, kOyaLeft);
    a.dlg.Tick();
    // The image write goes through but is not acknowledged: the converter holds the new
    // image and the program cannot know it.
    a.converter->Nack();
    a.boxes.AnswerReview(true);
    a.boxes.Answer(writeBack ? QMessageBox::Yes : QMessageBox::No);
    if (writeBack)
        a.boxes.AnswerReview(confirm);
    QVERIFY(ApplyAndWait(a.dlg));
    QVERIFY(WaitForIdle(a.dlg));
    VerifyFailedApplyBox(a.boxes.Boxes().front(), a.dlg, true);

    if (writeBack && confirm) {
        // The list showed what the write back changes from the configuration that failed.
        QCOMPARE(a.boxes.Reviews().size(), std::size_t{2});
        QVERIFY(!a.boxes.Reviews().back().isEmpty());
        QCOMPARE(a.boxes.Boxes().size(), std::size_t{2});
        QCOMPARE(a.boxes.Boxes().back().caption, QStringLiteral("Write"));
        QCOMPARE(a.boxes.Boxes().back().text, CNubrelDlg::kRestoredText);
        QVERIFY(a.converter->Image() == before);
        QCOMPARE(a.converter->Settings(), beforeRecord);
    } else {
        QCOMPARE(a.boxes.Boxes().size(), std::size_t{1});
        QVERIFY(a.converter->Image() == expected.image);  // nack'd, but stored
    }
    // Either way the edits are still pending, and Apply writes them.
    QVERIFY(a.dlg.AnyChanged());
    a.dlg.Tick();
    QVERIFY(a.dlg.ApplyButton().isEnabled());
    a.boxes.Clear();
    QVERIFY(ApplyAndWait(a.dlg));
    QCOMPARE(a.boxes.Boxes().back().caption, QStringLiteral("Write"));
    QVERIFY(a.converter->Image() == expected.image);
    QCOMPARE(a.converter->Settings(), expected.record);
}

QTEST_MAIN(ApplyTest)
#include "apply_test.moc"
