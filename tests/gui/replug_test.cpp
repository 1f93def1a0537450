// SPDX-License-Identifier: GPL-2.0-or-later
// Edits are not lost by a cable or a command without the user saying so: pending edits kept
// while the converter is unplugged and taken up again when it (or, if the user says so,
// another) comes back; the attach question that names unsaved file edits; Open with edits
// that it would replace for good.
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/NubrelDlg.h"
#include "format/ConfigFile.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"

namespace {

CNubrelDlg::Timing Quick()
{
    CNubrelDlg::Timing timing;
    timing.replyTimeoutMs = 200;
    timing.retryDelayMs = 300;
    timing.maxRetryDelayMs = 600;
    timing.safetyCheckMs = 50;
    return timing;
}

constexpr std::uint8_t kSlot = 0x04, kEditedKana = 0x55;  // the edit: left thumb map, one slot

// Edits one slot of the left thumb map, as the page does.
void EditKana(CNubrelDlg& dlg)
{
    dlg.OyaMapPage(1).SetSlot(kSlot, kEditedKana);
    dlg.OyaMapPage(1).SetChangeFlag(true);
    dlg.Tick();
}

void SaveConfig(const ConverterConfig& config, const QString& path)
{
    ConfigDocument document;
    document.config = config;
    const std::string text = FormatConfigFile(document);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
}

std::uint8_t JudgementTime(const ConverterConfig& config)
{
    return FunctionSettings::At(config.record, FunctionSettings::kJudgementTime);
}

enum class Comes { Same, ChangedSettings, Other };

}  // namespace

class ReplugTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("nubrel-test"));
    }
    void init() { QVERIFY(m_dir.isValid()); }
    void editsSurviveAReplug_data();
    void editsSurviveAReplug();
    void attachQuestionNamesUnsavedEdits_data();
    void attachQuestionNamesUnsavedEdits();
    void openWithPendingEdits_data();
    void openWithPendingEdits();
    void closeWithKeptEditsAsks();

private:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

void ReplugTest::editsSurviveAReplug_data()
{
    QTest::addColumn<int>("comes");
    QTest::addColumn<int>("answer");  // to the question; NoButton: none is asked
    QTest::addColumn<bool>("pending");
    QTest::addRow("the same converter") << int(Comes::Same) << int(QMessageBox::NoButton) << true;
    QTest::addRow("changed settings, kept") << int(Comes::ChangedSettings) << int(QMessageBox::Yes) << true;
    QTest::addRow("changed settings, dropped") << int(Comes::ChangedSettings) << int(QMessageBox::No) << false;
    QTest::addRow("another converter, kept") << int(Comes::Other) << int(QMessageBox::Yes) << true;
    QTest::addRow("another converter, dropped") << int(Comes::Other) << int(QMessageBox::No) << false;
}

void ReplugTest::editsSurviveAReplug()
{
    QFETCH(int, comes);
    QFETCH(int, answer);
    QFETCH(bool, pending);
    ModalRecorder boxes;
    EmulatorFixture first;
    std::unique_ptr<EmulatorHost> other;  // another converter beside it, outliving the dialog
    CNubrelDlg dlg(nullptr, Quick());
    QVERIFY(WaitForAttach(dlg));
    const std::uint8_t heldKana = dlg.OyaMapPage(1).Slot(kSlot);
    EditKana(dlg);
    QVERIFY(dlg.ApplyButton().isEnabled());

    // Unplugged: the edit stays, with nothing to write it to; no box, not even on a tick.
    first->Unplug();
    QVERIFY(WaitForDetach(dlg));
    QVERIFY(TickAndWait(dlg));
    QCOMPARE(dlg.StatusText(), CNubrelDlg::kRemovedKeptText);
    QVERIFY(dlg.AnyChanged());
    QVERIFY(dlg.OyaMapPage(1).ChangeFlag());
    QCOMPARE(dlg.OyaMapPage(1).Slot(kSlot), kEditedKana);
    QVERIFY(!dlg.ApplyButton().isEnabled());
    QVERIFY(dlg.isWindowModified());
    QVERIFY(boxes.Boxes().empty());

    // Back: the same converter, the same one with other settings, or another one.
    FunctionSettings::Record record = first->Settings();
    FunctionSettings::At(record, FunctionSettings::kJudgementTime) = 150;
    EmulatedConverter otherState;
    otherState.SetVersion("SECOND");
    otherState.SetSettings(record);
    if (answer != QMessageBox::NoButton)
        boxes.Answer(QMessageBox::StandardButton(answer));
    switch (Comes(comes)) {
    case Comes::Same:
        first->Plug();
        break;
    case Comes::ChangedSettings:
        first->SetSettings(record);
        first->Plug();
        break;
    case Comes::Other:
        other = std::make_unique<EmulatorHost>(first->SysfsRoot() + "/..", otherState, "hidraw1");
        break;
    }
    ServedConverter& back = other ? static_cast<ServedConverter&>(*other) : first.Host();
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(WaitForIdle(dlg));
    QVERIFY(TickAndWait(dlg));
    if (answer == QMessageBox::NoButton) {
        QVERIFY(boxes.Boxes().empty());
    } else {
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
        QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("変更の扱い"));
        QCOMPARE(boxes.Boxes().front().buttons, QMessageBox::Yes | QMessageBox::No);
    }
    QCOMPARE(dlg.AnyChanged(), pending);
    QCOMPARE(dlg.ApplyButton().isEnabled(), pending);
    QCOMPARE(dlg.OyaMapPage(1).Slot(kSlot), pending ? kEditedKana : heldKana);
    // What the converter holds now shows wherever no edit is.
    QCOMPARE(dlg.FunctionPage().JudgementTime(), FunctionSettings::At(back.Settings(), FunctionSettings::kJudgementTime));
    if (!pending)
        return;

    // Apply writes the edit on top of what this converter holds.
    QVERIFY(ApplyAndWait(dlg));
    QCOMPARE(back.Image()[kThumbMapOffset[1] + kSlot], kEditedKana);
    QVERIFY(back.Settings() == (comes == int(Comes::Same) ? first->Settings() : record));
}

void ReplugTest::attachQuestionNamesUnsavedEdits_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addRow("saved file") << false;
    QTest::addRow("unsaved edits") << true;
}

void ReplugTest::attachQuestionNamesUnsavedEdits()
{
    QFETCH(bool, unsaved);
    ModalRecorder boxes;
    CNubrelDlg dlg(nullptr, Quick());
    SaveConfig(ConverterConfig::Factory(), Path("file.nubrel"));
    QVERIFY(dlg.OpenFile(Path("file.nubrel")));
    if (unsaved)
        EditKana(dlg);
    QVERIFY(boxes.Boxes().empty());

    boxes.Answer(QMessageBox::No);
    EmulatorFixture converter;
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(WaitForIdle(dlg));
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, CNubrelDlg::kAttachCaption);
    QCOMPARE(boxes.Boxes().front().text, unsaved ? CNubrelDlg::kAttachQuestionText + CNubrelDlg::kAttachDiscardText
                                                 : CNubrelDlg::kAttachQuestionText);
    QVERIFY(!dlg.AnyChanged());
}

void ReplugTest::openWithPendingEdits_data()
{
    QTest::addColumn<QString>("holds");  // "file": a file edited; "kept": edits of a lost converter; "converter"
    QTest::addColumn<int>("answer");     // to the question; NoButton: none is asked
    QTest::addColumn<bool>("opened");
    QTest::addRow("file, cancelled") << "file" << int(QMessageBox::Cancel) << false;
    QTest::addRow("file, discarded") << "file" << int(QMessageBox::Discard) << true;
    QTest::addRow("file, saved first") << "file" << int(QMessageBox::Save) << true;
    QTest::addRow("kept edits, cancelled") << "kept" << int(QMessageBox::Cancel) << false;
    QTest::addRow("kept edits, discarded") << "kept" << int(QMessageBox::Discard) << true;
    QTest::addRow("converter: an undoable step") << "converter" << int(QMessageBox::NoButton) << true;
}

void ReplugTest::openWithPendingEdits()
{
    QFETCH(QString, holds);
    QFETCH(int, answer);
    QFETCH(bool, opened);
    ModalRecorder boxes;
    std::unique_ptr<EmulatorFixture> converter;
    CNubrelDlg dlg(nullptr, Quick());
    ConverterConfig next = ConverterConfig::Factory();
    FunctionSettings::At(next.record, FunctionSettings::kJudgementTime) = 111;
    SaveConfig(next, Path("next.nubrel"));
    if (holds == QLatin1String("file")) {
        SaveConfig(ConverterConfig::Factory(), Path("first.nubrel"));
        QVERIFY(dlg.OpenFile(Path("first.nubrel")));
    } else {
        converter = std::make_unique<EmulatorFixture>();
        QVERIFY(WaitForAttach(dlg));
    }
    EditKana(dlg);
    if (holds == QLatin1String("kept")) {
        (*converter)->Unplug();
        QVERIFY(WaitForDetach(dlg));
    }
    QVERIFY(dlg.AnyChanged());
    QVERIFY(boxes.Boxes().empty());

    if (answer != QMessageBox::NoButton)
        boxes.Answer(QMessageBox::StandardButton(answer));
    QCOMPARE(dlg.OpenFile(Path("next.nubrel")), opened);
    if (answer == QMessageBox::NoButton) {
        QVERIFY(boxes.Boxes().empty());
    } else {
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
        QCOMPARE(boxes.Boxes().front().caption, CNubrelDlg::kOpenCaption);
        QCOMPARE(boxes.Boxes().front().text, CNubrelDlg::kOpenQuestionText);
        QCOMPARE(boxes.Boxes().front().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    }
    QCOMPARE(JudgementTime(dlg.PagesConfig()) == 111, opened);
    QCOMPARE(dlg.OyaMapPage(1).Slot(kSlot) == kEditedKana, !opened);
    QCOMPARE(dlg.AnyChanged(), !opened || holds == QLatin1String("converter"));
    if (answer == QMessageBox::Save) {
        // The edit went to the first file before the next one was opened.
        const ConfigFileResult saved = ReadConfigFile(Path("first.nubrel").toStdString());
        QVERIFY(saved.ok());
        QCOMPARE(saved.document->config.image[kThumbMapOffset[1] + kSlot], kEditedKana);
    }
    if (holds == QLatin1String("converter")) {
        // With a converter the opened file is one edit step: Undo brings the edit back.
        dlg.OnUndo();
        QCOMPARE(dlg.OyaMapPage(1).Slot(kSlot), kEditedKana);
        QVERIFY(JudgementTime(dlg.PagesConfig()) != 111);
    }
}

void ReplugTest::closeWithKeptEditsAsks()
{
    // Edits kept for a converter that went away are pending too: closing asks about them
    // (キャンセル stays), as it does for a file's.
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    EditKana(dlg);
    converter->Unplug();
    QVERIFY(WaitForDetach(dlg));
    boxes.Answer(QMessageBox::Cancel);
    dlg.reject();
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().text, CNubrelDlg::kCloseSaveQuestionText);
    QVERIFY(dlg.AnyChanged());
    QVERIFY(dlg.isVisible());  // not ended
}

QTEST_MAIN(ReplugTest)
#include "replug_test.moc"
