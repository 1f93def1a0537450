// SPDX-License-Identifier: GPL-2.0-or-later
// Configurations as documents in the main dialog, against an emulated converter: a file
// opened as pending edits and applied, Save as compared with the command line's save,
// factory defaults and revert, the list of changes before Apply, the backup before the
// first write, the question at close, a file edited without a converter and then written
// to one, and a broken file that changes nothing.
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/NubrelDlg.h"
#include "format/Backups.h"
#include "format/ConfigFile.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"
#include "support/RequestWords.h"

namespace {

// Drives the main dialog through opening, editing, saving, applying and closing, then compares
// what the pages hold, what the emulated converter holds and what a file on disk reads back as.
// The helpers build configurations that touch each page, write them as files and read the emulator
// directly. Each test creates its ModalRecorder before the dialog, and those with a converter wait
// for the attach before they look at its state in the pages. The files lie in one temporary folder
// shared by the whole run, so each test uses file names of its own.
CNubrelDlg::Timing Quick()
{
    CNubrelDlg::Timing timing;
    // These are milliseconds; fields not set here keep the defaults of Timing.
    timing.replyTimeoutMs = 200;
    timing.retryDelayMs = 300;
    timing.maxRetryDelayMs = 600;
    timing.safetyCheckMs = 50;
    return timing;
}

// A slot of one key page's share that the other's does not hold.
std::size_t OwnSlot(const CKeyMapPageBase& page, const CKeyMapPageBase& other)
{
    // Takes the lowest slot whose bit is set in page's share and clear in other's. The order of
    // the arguments matters: swapped, they give a slot of the other page.
    for (std::size_t d = 0; d < kKeyRemapSize; ++d)
        if (page.PageShare().test(d) && !other.PageShare().test(d))
            return d;
    // Also the result when page has no slot of its own, so callers need two pages that each hold a
    // slot the other lacks.
    return 0;
}

// The factory configuration with the emulator's kept byte: what a factory converter holds.
ConverterConfig FactoryConverter()
{
    ConverterConfig config = ConverterConfig::Factory();
    // The tests compare whole configurations, so a difference in this one byte would be enough to
    // fail them.
    FunctionSettings::At(config.record, FunctionSettings::kKeptByte) = EmulatedConverter::kFactoryKeptByte;
    return config;
}

// config with a change in the share of every page and in the romaji table, which no page shows.
ConverterConfig EditedEverywhere(ConverterConfig config, const CNubrelDlg& dlg)
{
    using namespace FunctionSettings;
    // Through this reference the key pages are only asked for their shares; the dialog keeps its
    // contents.
    CNubrelDlg& d = const_cast<CNubrelDlg&>(dlg);
    At(config.record, kJudgementTime) = 120;
    At(config.record, kLeftThumb) = 0x6A;  // F19
    // Each of the two values lands in a slot that one key page holds and the other does not, so
    // neither page's change flag can stand in for the other's.
    config.image[kKeyRemapOffset + OwnSlot(d.KeyMap1Page(), d.KeyMap2Page())] = 0x3A;
    config.image[kKeyRemapOffset + OwnSlot(d.KeyMap2Page(), d.KeyMap1Page())] = 0x3B;
    for (std::size_t map = 0; map < kThumbMapCount; ++map)
        config.image[kThumbMapOffset[map] + 0x04] = static_cast<std::uint8_t>(0x60 + map);
    // Flipping the lowest bit makes the byte differ from whatever config held before. A comparison
    // that includes it shows that the whole image is carried along and not just the parts on the
    // pages.
    config.image[kRomajiOffset + 3] ^= 0x01;
    return config;
}

// On failure QVERIFY and QCOMPARE return from this function, not from the test that called it: the
// test is marked failed, but its next lines still run. Truncating keeps the tail of a longer
// earlier file out of the new one.
void WriteText(const QString& path, const std::string& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
}

// An empty result means either an empty file or one that could not be opened, so a caller should
// look for text it expects before trusting a comparison.
std::string FileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The text without its saved-at line.
std::string WithoutSavedLine(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Moves end just past the newline, or to the end of the text when the last line has none,
        // so start always advances and the loop ends. For "a\nsaved x\nb" the lines are [0,2),
        // [2,10) and [10,11), and the result is "a\nb".
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        // A matching line goes together with its newline. The word has to stand at the start of
        // the line and be followed by a space, so other lines that merely contain it stay.
        if (!line.starts_with("saved "))
            out += line;
        start = end;
    }
    return out;
}

// Goes through FormatConfigFile, so the file has the format the program itself reads.
// converterVersion is the converter the file names as its origin; document fields not set here
// keep their defaults.
std::string SaveFile(const ConverterConfig& config, const std::string& converterVersion, const QString& path)
{
    ConfigDocument document;
    document.config = config;
    document.converterVersion = converterVersion;
    const std::string text = FormatConfigFile(document);
    WriteText(path, text);
    return text;
}

// Asks the emulator and not the dialog. Set against PagesConfig, this tells edits that are still
// pending from those that have been written.
ConverterConfig ConverterState(EmulatorFixture& converter) { return {converter->Settings(), converter->Image()}; }

// Stops at the first of pages 0 to 5 without its change flag. A configuration that changes only
// some pages gives false even though AnyChanged would be true.
bool AllPagesChanged(CNubrelDlg& dlg)
{
    for (int page = 0; page < 6; ++page)
        if (!dlg.Page(page).ChangeFlag())
            return false;
    return true;
}

}  // namespace

// Qt Test calls initTestCase once and init before each test and each data row. A slot ending in
// _data fills the table for the test of the same name, which then runs once per row. One object
// serves the whole run, so m_dir and its files outlive a single test.
class ConfigDocTest : public QObject {
    Q_OBJECT
private slots:
    // Both calls come before any dialog is created, so no dialog here starts out with the user's
    // own settings location.
    void initTestCase()
    {
        // The recent files and the last folder go to a settings file of the test's own.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("nubrel-test"));
    }
    // A failure here keeps the test that follows from running, since its files would have no
    // folder to go to.
    void init() { QVERIFY(m_dir.isValid()); }
    void openThenApplyWritesTheFileAfterABackup();
    void saveAsGivesWhatTheCommandLineSaves();
    void factoryDefaultsAndRevert();
    void reviewListsTheChangesAndCancelWritesNothing();
    void noBackupNoWrite();
    void closeWithPendingEdits_data();
    void closeWithPendingEdits();
    void closeWhileEditingAFileSavesIt();
    void fileEditedWithoutAConverterThenWritten_data();
    void fileEditedWithoutAConverterThenWritten();
    void brokenFileChangesNothing();
    void windowSaysWhatItHolds();
    void fileWindowTitle();

private:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Deleted with all its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

void ConfigDocTest::openThenApplyWritesTheFileAfterABackup()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    // Read before the file is opened, because this state is needed twice later: as the old side of
    // the review and as the expected content of the backup.
    const ConverterConfig before = ConverterState(converter);
    const ConverterConfig wanted = EditedEverywhere(before, dlg);
    SaveFile(wanted, "OTHER-CONVERTER Ver9.99", Path("wanted.nubrel"));

    QVERIFY(dlg.OpenFile(Path("wanted.nubrel")));
    // Pending edits on every page, nothing written yet, and a note that the file is another converter's.
    QVERIFY(AllPagesChanged(dlg));
    QCOMPARE(dlg.PagesConfig(), wanted);
    QCOMPARE(ConverterState(converter), before);
    QVERIFY(dlg.StatusText().contains(QStringLiteral("OTHER-CONVERTER Ver9.99")));
    dlg.Tick();
    QVERIFY(dlg.ApplyButton().isEnabled());

    // Recording starts after the attach, so the requests made while loading the converter do not
    // appear in the sequence compared below.
    converter->RecordRequests(true);
    QVERIFY(ApplyAndWait(dlg));
    QCOMPARE(Exchanges(converter.Host()), ApplyWords(true, true));
    QCOMPARE(ConverterState(converter), wanted);
    QCOMPARE(boxes.Reviews().size(), std::size_t{1});
    // The order of Diff's arguments gives the direction: from what the converter held to what the
    // file asks for.
    QCOMPARE(boxes.Reviews().front(), ChangeRows(Diff(before, wanted)));
    QCOMPARE(boxes.CountCaption(QStringLiteral("Write")), 1);
    QVERIFY(!dlg.AnyChanged());

    // The backup holds the converter's configuration from before the write.
    const std::vector<BackupEntry> backups = Backups(converter.BackupFolder().toStdString()).List();
    // A count of one shows both that attaching and opening made no backup and that Apply made a
    // single one.
    QCOMPARE(backups.size(), std::size_t{1});
    const ConfigFileResult backup = ReadConfigFile(backups.front().path);
    QVERIFY(backup.ok());
    QCOMPARE(backup.document->config, before);
    QCOMPARE(backup.document->backupBefore, std::string("apply"));
    QCOMPARE(backup.document->converterVersion, std::string(EmulatedConverter::kFactoryVersion));
}

void ConfigDocTest::saveAsGivesWhatTheCommandLineSaves()
{
    ModalRecorder boxes;
    EmulatedConverter initial;
    FunctionSettings::Record record = initial.Settings();
    // With a value set away from the factory state, a save that wrote defaults instead of reading
    // the converter would be noticed.
    FunctionSettings::At(record, FunctionSettings::kJudgementTime) = 77;
    initial.SetSettings(record);
    EmulatorFixture converter(initial);

    // The command line first: the program holds the converter while it runs.
    QProcess nubrelctl;
    nubrelctl.start(QStringLiteral(NUBRELCTL_BINARY), {QStringLiteral("save"), Path("ctl.nubrel")});
    // Gives false if the process does not start or is still running after 30 seconds. The dialog
    // is created only after this has returned.
    QVERIFY(nubrelctl.waitForFinished(30000));
    QCOMPARE(nubrelctl.exitCode(), 0);

    CNubrelDlg dlg(nullptr, Quick());
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(dlg.SaveFile(Path("dlg.nubrel")));
    const std::string saved = FileText(Path("dlg.nubrel"));
    // Checked before the line is stripped, as a missing line would otherwise go unnoticed. It also
    // rules out an empty text from a file that could not be read.
    QVERIFY(saved.find("\nsaved ") != std::string::npos);
    QCOMPARE(WithoutSavedLine(saved), WithoutSavedLine(FileText(Path("ctl.nubrel"))));
    QCOMPARE(dlg.DocumentTitle(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));

    // With pending edits the file holds them, and they stay pending for the converter.
    const ConverterConfig wanted = EditedEverywhere(ConverterState(converter), dlg);
    dlg.LoadConfigAsEdits(wanted);
    QVERIFY(dlg.SaveFile(Path("edited.nubrel")));
    const ConfigFileResult read = ReadConfigFile(Path("edited.nubrel").toStdString());
    QVERIFY(read.ok());
    QCOMPARE(read.document->config, wanted);
    QVERIFY(AllPagesChanged(dlg));
    QVERIFY(boxes.Boxes().empty());
}

void ConfigDocTest::factoryDefaultsAndRevert()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());  // attaches once the event loop runs
    // The dialog has to exist already, because its key pages supply the slots to change. The
    // emulator must then get this state before WaitForAttach, or the attach would load the factory
    // configuration.
    const ConverterConfig custom = EditedEverywhere(FactoryConverter(), dlg);
    converter->SetSettings(custom.record);
    converter->SetImage(custom.image);
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(dlg.PagesConfig(), custom);

    dlg.OnFactoryDefaults();
    QVERIFY(AllPagesChanged(dlg));
    QCOMPARE(dlg.PagesConfig(), FactoryConverter());  // the converter keeps its own kept byte
    QVERIFY(dlg.ApplyButton().isEnabled());

    dlg.OnRevert();
    QVERIFY(!dlg.AnyChanged());
    QCOMPARE(dlg.PagesConfig(), custom);
    // Looks at the key page's own copy as well, so that a revert which restored PagesConfig but
    // left the page with the defaults would be caught.
    QCOMPARE(dlg.KeyMap1Page().WorkingCopy()[OwnSlot(dlg.KeyMap1Page(), dlg.KeyMap2Page())], std::uint8_t{0x3A});
    QVERIFY(!dlg.ApplyButton().isEnabled());

    // The defaults are loaded again and this time written, which moves the state that revert
    // returns to from custom to factory.
    dlg.OnFactoryDefaults();
    QVERIFY(ApplyAndWait(dlg));
    QCOMPARE(ConverterState(converter), FactoryConverter());
    // Revert after a write goes back to what was written.
    dlg.OnRevert();
    QCOMPARE(dlg.PagesConfig(), FactoryConverter());
    // The single box comes from the Apply; loading the defaults and reverting, twice each, raise
    // none.
    QVERIFY(boxes.Boxes().size() == 1 && boxes.Boxes().front().caption == QStringLiteral("Write"));
}

void ConfigDocTest::reviewListsTheChangesAndCancelWritesNothing()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    QVERIFY(WaitForAttach(dlg));
    using namespace FunctionSettings;
    ConverterConfig wanted = ConverterState(converter);
    // One setting and one thumb map byte, on two different pages, give exactly the two review rows
    // expected below.
    At(wanted.record, kJudgementTime) = 120;
    wanted.image[kThumbMapOffset[1] + 0x04] = 0x60;
    dlg.LoadConfigAsEdits(wanted);

    converter->RecordRequests(true);
    // Set before Apply, since the review is shown while Apply runs. ApplyAndWait has to return
    // true here as well, so its result does not mean that anything was written.
    boxes.AnswerReview(false);
    QVERIFY(ApplyAndWait(dlg));
    QCOMPARE(boxes.Reviews().size(), std::size_t{1});
    const QStringList rows = boxes.Reviews().front();
    QCOMPARE(rows.size(), 2);
    // The fields of a row are separated by tabs: the page comes first, the old and the new value
    // last, here 50 and 120.
    QVERIFY(rows[0].startsWith(QStringLiteral("機能設定\t")) && rows[0].endsWith(QStringLiteral("\t50\t120")));
    QVERIFY(rows[1].startsWith(QStringLiteral("親指シフト左\t")));
    QCOMPARE(rows, ChangeRows(Diff(ConverterState(converter), wanted)));
    // Nothing written, no backup, the edits still pending.
    QVERIFY(Exchanges(converter.Host()).isEmpty());
    // Not even the folder exists, so a cancelled review ends the Apply before any step of the
    // backup.
    QVERIFY(!QDir(converter.BackupFolder()).exists());
    QVERIFY(boxes.Boxes().empty());
    QVERIFY(dlg.FunctionPage().ChangeFlag() && dlg.OyaMapPage(1).ChangeFlag());
    QCOMPARE(dlg.PagesConfig(), wanted);
    dlg.Tick();
    QVERIFY(dlg.ApplyButton().isEnabled());
}

void ConfigDocTest::noBackupNoWrite()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    QVERIFY(WaitForAttach(dlg));
    // The state folder lies under a plain file: no backup can be made.
    WriteText(Path("plain"), "x");
    // No directory can be created below a regular file, so making the folder fails whatever rights
    // the user has. The variable changes only after the attach, which leaves Apply's backup to
    // meet the bad path.
    qputenv("XDG_STATE_HOME", Path("plain/state").toLocal8Bit());
    ConverterConfig wanted = ConverterState(converter);
    FunctionSettings::At(wanted.record, FunctionSettings::kJudgementTime) = 99;
    dlg.LoadConfigAsEdits(wanted);
    converter->RecordRequests(true);
    QVERIFY(ApplyAndWait(dlg));
    QVERIFY(Exchanges(converter.Host()).isEmpty());
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("バックアップ"));
    const QString text = boxes.Boxes().front().text;
    QVERIFY(text.startsWith(CNubrelDlg::kBackupFailedText.section(QLatin1Char('\n'), 0, 1)));
    // The reason is in Japanese too, naming the folder.
    QVERIFY2(text.contains(QStringLiteral("バックアップのフォルダー ")) && text.contains(QStringLiteral(" を作れません")),
             qPrintable(text));
    // The refused Apply must not lose the edits: they stay pending and can be applied again.
    QVERIFY(dlg.AnyChanged());
}

void ConfigDocTest::closeWithPendingEdits_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("how");  // 0 Esc, 1 Exit button, 2 close box
    // Each answer is paired with a different way of closing. Three rows thus cover all answers and
    // all ways, though not the nine combinations.
    QTest::addRow("yes writes, then ends (Esc)") << int(QMessageBox::Yes) << 0;
    QTest::addRow("no drops the edits and ends (Exit)") << int(QMessageBox::No) << 1;
    QTest::addRow("cancel goes back (close box)") << int(QMessageBox::Cancel) << 2;
}

void ConfigDocTest::closeWithPendingEdits()
{
    QFETCH(int, answer);
    QFETCH(int, how);
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    const ConverterConfig before = ConverterState(converter);
    ConverterConfig wanted = before;
    FunctionSettings::At(wanted.record, FunctionSettings::kJudgementTime) = 99;
    dlg.LoadConfigAsEdits(wanted);

    // Has to be set before exec, because the question comes up inside its event loop.
    boxes.Answer(static_cast<QMessageBox::StandardButton>(answer));
    // A zero timer waits for the event loop, so the dialog is closed from within exec, as a user
    // would do it.
    QTimer::singleShot(0, &dlg, [&dlg, how, answer] {
        if (how == 0)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else if (how == 1)
            dlg.findChild<QPushButton*>(QStringLiteral("2"))->click();
        else
            dlg.close();
        // The question has been answered by now; after Cancel the dialog is still open.
        if (answer == QMessageBox::Cancel && dlg.isVisible())
            dlg.done(42);
    });
    // Ends a dialog that would otherwise keep exec running for ever. The value 42 is neither
    // Accepted nor Rejected, so the Yes and No rows fail if it comes to this.
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.done(42); });
    const int result = dlg.exec();

    // Makes sure there is a box before front() is called, which is undefined on an empty list.
    QVERIFY(boxes.Boxes().size() >= 1);
    const RecordedBox& question = boxes.Boxes().front();
    QCOMPARE(question.caption, QStringLiteral("終了の確認"));
    QCOMPARE(question.text, CNubrelDlg::kCloseQuestionText);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});  // no "Write" box on the way out
    if (answer == QMessageBox::Yes) {
        // Yes ends with the same result as No; only the converter's state tells whether the edits
        // were written first.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(ConverterState(converter), wanted);
    } else if (answer == QMessageBox::No) {
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(ConverterState(converter), before);
    } else {
        QCOMPARE(result, 42);  // still open after the question: ended by the test
        QCOMPARE(ConverterState(converter), before);
        QVERIFY(dlg.AnyChanged());
    }
}

void ConfigDocTest::closeWhileEditingAFileSavesIt()
{
    ModalRecorder boxes;
    CNubrelDlg dlg(nullptr, Quick());
    dlg.show();
    ConverterConfig file = FactoryConverter();
    SaveFile(file, {}, Path("close.nubrel"));
    QVERIFY(dlg.OpenFile(Path("close.nubrel")));
    // Changed after the file was written, so the disk holds the old value until the answer Yes
    // saves the new one.
    FunctionSettings::At(file.record, FunctionSettings::kJudgementTime) = 99;
    dlg.LoadConfigAsEdits(file);
    QVERIFY(dlg.AnyChanged());

    boxes.Answer(QMessageBox::Yes);
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.reject(); });
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.done(42); });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    // With no converter to write to, the dialog asks about saving the file instead of applying the
    // edits.
    QCOMPARE(boxes.Boxes().front().text, CNubrelDlg::kCloseSaveQuestionText);
    const ConfigFileResult saved = ReadConfigFile(Path("close.nubrel").toStdString());
    QVERIFY(saved.ok());
    QCOMPARE(saved.document->config, file);
}

void ConfigDocTest::fileEditedWithoutAConverterThenWritten_data()
{
    QTest::addColumn<bool>("write");
    QTest::addRow("the open configuration goes to the converter") << true;
    QTest::addRow("the converter's own is loaded") << false;
}

void ConfigDocTest::fileEditedWithoutAConverterThenWritten()
{
    QFETCH(bool, write);
    ModalRecorder boxes;
    CNubrelDlg dlg(nullptr, Quick());
    ConverterConfig file = EditedEverywhere(FactoryConverter(), dlg);
    SaveFile(file, EmulatedConverter::kFactoryVersion, Path("offline.nubrel"));
    QVERIFY(dlg.OpenFile(Path("offline.nubrel")));
    QVERIFY(dlg.IsEditingFile());
    QCOMPARE(dlg.PagesConfig(), file);
    QCOMPARE(dlg.DocumentTitle(), QStringLiteral("offline.nubrel"));
    // Without a converter the opened file is itself the state that edits are measured against, so
    // nothing is pending. With one attached, opening the same file would mark each page that
    // differs from the converter.
    QVERIFY(!dlg.AnyChanged());

    // An edit: no "Warning" box, Apply stays disabled.
    {
        using namespace FunctionSettings;
        CFunctionPage& page = dlg.FunctionPage();
        // The other four values are passed on from the file, so the judgement time alone changes,
        // from 120 to 121.
        page.ShowSettings(121, At(file.record, kOption1), At(file.record, kOption2), At(file.record, kOption3),
                          At(file.record, kKeyboardType));
        page.SetChangeFlag(true);
    }
    dlg.Tick();
    QVERIFY(boxes.Boxes().empty());
    QVERIFY(!dlg.ApplyButton().isEnabled());
    // Brings the expected configuration in line with the edit; it is compared with the pages here
    // and with the saved file below.
    FunctionSettings::At(file.record, FunctionSettings::kJudgementTime) = 121;
    QCOMPARE(dlg.PagesConfig(), file);

    // Save writes the file; the edits are then no longer pending.
    QVERIFY(dlg.SaveFile(Path("offline.nubrel")));
    const ConfigFileResult saved = ReadConfigFile(Path("offline.nubrel").toStdString());
    QVERIFY(saved.ok());
    QCOMPARE(saved.document->config, file);
    QVERIFY(!dlg.AnyChanged());

    // A converter arrives: the program asks which configuration it is to hold.
    boxes.Answer(write ? QMessageBox::Yes : QMessageBox::No);
    EmulatorFixture converter;
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(WaitForIdle(dlg));
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("変換器の接続"));
    // Whichever answer was given, the dialog now works on the converter and no longer on the file.
    QVERIFY(!dlg.IsEditingFile());
    if (!write) {
        QVERIFY(!dlg.AnyChanged());
        // The new emulator is in its factory state, so a leftover of the file's configuration
        // would show here.
        QCOMPARE(dlg.PagesConfig(), FactoryConverter());
        return;
    }
    // Nothing was pending after the save above. The flags are set again because the pages are now
    // measured against the converter, from which this configuration differs on each page.
    QVERIFY(AllPagesChanged(dlg));
    dlg.Tick();
    QVERIFY(dlg.ApplyButton().isEnabled());
    QVERIFY(ApplyAndWait(dlg));
    QCOMPARE(ConverterState(converter), file);
}

void ConfigDocTest::brokenFileChangesNothing()
{
    // The header and the section name are well formed; the fault is a quoted text as the value of
    // a setting that is a number elsewhere in these tests.
    const std::string broken = "format = \"nubrel-configuration\"\nversion = 1\n[function]\njudgement-time = \"fast\"\n";
    WriteText(Path("broken.nubrel"), broken);
    // The parser supplies the expected message for the same path and language, so its wording is
    // not repeated here.
    const std::string expected =
        ParseConfigFile(broken).error.Describe(Path("broken.nubrel").toStdString(), Language::Japanese);
    // Every string contains the empty one, so without this check an empty description would let
    // the comparison of the box text pass.
    QVERIFY(!expected.empty());
    for (bool attached : {false, true}) {
        ModalRecorder boxes;
        // Stays null in the pass without a converter. Being declared before the dialog, it is
        // destroyed after it, so the dialog never outlives its emulator.
        std::unique_ptr<EmulatorFixture> converter;
        if (attached)
            converter = std::make_unique<EmulatorFixture>();
        CNubrelDlg dlg(nullptr, Quick());
        if (attached)
            QVERIFY(WaitForAttach(dlg));
        const ConverterConfig before = dlg.PagesConfig();
        QVERIFY(!dlg.OpenFile(Path("broken.nubrel")));
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
        QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("開く"));
        QVERIFY(boxes.Boxes().front().text.contains(QString::fromStdString(expected)));
        QCOMPARE(dlg.PagesConfig(), before);
        QVERIFY(!dlg.AnyChanged());
        QVERIFY(!dlg.IsEditingFile());
        // The path must not be taken over from a file that failed to open, or the dialog would
        // name a document it does not hold.
        QVERIFY(dlg.FilePath().isEmpty());
    }
}

void ConfigDocTest::windowSaysWhatItHolds()
{
    // The title names the converter and marks pending edits; the status line keeps to one
    // line of what the window holds, without a stale note.
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    const QString version = QString::fromLatin1(EmulatedConverter::kFactoryVersion);
    // Qt shows [*] as an asterisk while the window is modified and as nothing otherwise.
    // windowTitle returns the placeholder itself, so the text is the same in both states and
    // isWindowModified is checked separately.
    QCOMPARE(dlg.windowTitle(), version + QStringLiteral("[*] - 親指シフト変換器 設定"));
    QVERIFY(!dlg.isWindowModified());

    SaveFile(EditedEverywhere(ConverterState(converter), dlg), "OTHER-CONVERTER Ver9.99", Path("other.nubrel"));
    QVERIFY(dlg.OpenFile(Path("other.nubrel")));
    QVERIFY(dlg.isWindowModified());
    QVERIFY(dlg.StatusText().contains(QStringLiteral("OTHER-CONVERTER Ver9.99")));
    QCOMPARE(CNubrelDlg::RecentFiles().value(0), QFileInfo(Path("other.nubrel")).absoluteFilePath());

    QVERIFY(ApplyAndWait(dlg));
    QVERIFY(!dlg.isWindowModified());
    // The note about the other converter must be gone once its configuration has been written.
    QCOMPARE(dlg.StatusText(), version);

    dlg.OnFactoryDefaults();
    QVERIFY(dlg.isWindowModified());
    QVERIFY(dlg.SaveFile(Path("a-rather-long-file-name-for-the-status-line-to-shorten.nubrel")));
    QVERIFY(dlg.StatusText().startsWith(QStringLiteral("保存しました: ")));
    auto* status = dlg.findChild<QLabel*>(QStringLiteral("1001"));
    QVERIFY(status);
    // Measures the text in the label's own font. The long file name has to be shortened for the
    // note to fit on the line.
    QVERIFY(status->fontMetrics().horizontalAdvance(dlg.StatusText()) <= status->contentsRect().width());
    QVERIFY(dlg.isWindowModified());  // saved to a file, still pending for the converter
    dlg.OnRevert();
    QVERIFY(!dlg.isWindowModified());
    QCOMPARE(dlg.StatusText(), version);
}

void ConfigDocTest::fileWindowTitle()
{
    // Without a converter the title names the file being edited.
    ModalRecorder boxes;
    SaveFile(FactoryConverter(), "", Path("plain.nubrel"));
    CNubrelDlg dlg(nullptr, Quick());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("親指シフト変換器 設定"));
    QVERIFY(dlg.OpenFile(Path("plain.nubrel")));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("plain.nubrel[*] - 親指シフト変換器 設定"));
    QVERIFY(!dlg.isWindowModified());
    dlg.OnFactoryDefaults();
    // Flipping the lowest bit gives a value that differs from the present one whatever it is, so
    // the page holds a real change.
    dlg.KeyMap2Page().SetSlot(0x76, dlg.KeyMap2Page().Slot(0x76) ^ 1);
    dlg.KeyMap2Page().SetChangeFlag(true);
    dlg.Tick();
    QVERIFY(dlg.isWindowModified());
    QVERIFY(dlg.SaveFile(Path("plain.nubrel")));
    // With no converter attached, saving settles the edits; with one, the same save leaves the
    // window marked as modified.
    QVERIFY(!dlg.isWindowModified());
    QVERIFY(boxes.Boxes().empty());
}

QTEST_MAIN(ConfigDocTest)
#include "configdoc_test.moc"
