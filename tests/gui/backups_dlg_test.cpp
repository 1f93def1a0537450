// SPDX-License-Identifier: GPL-2.0-or-later
// The backups dialog of the main window, against an emulated converter whose backups go to
// a temporary state folder: the list of this converter's backups newest first with why each
// was taken, the difference to what the converter holds, a restore that becomes pending
// edits and is written by Apply after a backup of its own, opening a backup as a document,
// and a backup file that cannot be read.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <chrono>
#include <functional>

#include "app/BackupsDlg.h"
#include "app/MainMenu.h"
#include "format/Backups.h"
#include "format/ConfigFile.h"
#include "support/AttachedDialog.h"

namespace {

const QString kVersion = QString::fromLatin1(EmulatedConverter::kFactoryVersion);

QAction* BackupsAction(CNubrelDlg& dlg)
{
    for (QAction* action : dlg.MainMenu().FileMenu()->actions())
        if (action->text() == CNubrelDlg::kBackupsItemText)
            return action;
    return nullptr;
}

// Runs the backups dialog from the file menu; `use` inspects it and must end it.
bool RunBackupsDialog(AttachedDialog& attached, const std::function<void(CBackupsDlg&)>& use)
{
    QAction* action = BackupsAction(attached.Dlg());
    if (!action || !action->isEnabled())
        return false;
    bool seen = false;
    attached.Boxes().OnOtherDialog([&](QDialog& dialog) {
        auto* backups = qobject_cast<CBackupsDlg*>(&dialog);
        if (!backups) {
            dialog.reject();
            return;
        }
        seen = true;
        use(*backups);
        if (backups->isVisible())
            backups->reject();
    });
    action->trigger();
    // The handler refers to this call's locals: it goes with them.
    attached.Boxes().OnOtherDialog([](QDialog& dialog) { dialog.reject(); });
    return seen;
}

QString Row(const BackupEntry& entry, const char* reason)
{
    return CBackupsDlg::TimeText(entry) + QLatin1Char('\t') + kVersion + QLatin1Char('\t') + QString::fromUtf8(reason);
}

std::vector<BackupEntry> BackupsNow() { return Backups(Backups::DefaultFolder()).List(); }

}  // namespace

class BackupsDlgTest : public QObject {
    Q_OBJECT
private slots:
    void restoredBackupIsWrittenByApplyAfterABackup();
    void unreadableBackupIsListedAndCannotBeRestored();
};

void BackupsDlgTest::restoredBackupIsWrittenByApplyAfterABackup()
{
    AttachedDialog attached;
    CNubrelDlg& dlg = attached.Dlg();
    // Nothing to restore to before a converter is attached.
    QVERIFY(BackupsAction(dlg));
    QVERIFY(!BackupsAction(dlg)->isEnabled());
    QVERIFY(attached.Attach());
    QVERIFY(BackupsAction(dlg)->isEnabled());

    // Two Applies: the backups hold the factory state and then the first Apply's.
    using namespace FunctionSettings;
    const ConverterConfig factory = attached.Held();
    ConverterConfig first = factory;
    At(first.record, kJudgementTime) = 120;
    ConverterConfig second = first;
    At(second.record, kJudgementTime) = 140;
    At(second.record, kLeftThumb) = 0x6A;
    for (const ConverterConfig& config : {first, second}) {
        dlg.LoadConfigAsEdits(config);
        QVERIFY(attached.Apply());
        QCOMPARE(attached.Held(), config);
    }
    const std::vector<BackupEntry> before = BackupsNow();
    QCOMPARE(before.size(), std::size_t{2});

    QStringList rows, newestDiff, olderDiff;
    QString listNote, olderNote;
    QVERIFY(RunBackupsDialog(attached, [&](CBackupsDlg& backups) {
        rows = backups.Rows();
        listNote = backups.ListNote();
        // The newest starts selected.
        QCOMPARE(backups.SelectedRow(), 0);
        newestDiff = backups.DiffRows();
        backups.Select(1);
        olderDiff = backups.DiffRows();
        olderNote = backups.DiffNote();
        QVERIFY(backups.RestoreButton().isEnabled());
        backups.RestoreButton().click();
    }));
    QCOMPARE(rows, (QStringList{Row(before[0], "適用の前"), Row(before[1], "適用の前")}));
    QCOMPARE(listNote, CBackupsDlg::kThisConverterText.arg(kVersion));
    QCOMPARE(newestDiff, ChangeRows(Diff(second, first)));
    QCOMPARE(olderDiff, ChangeRows(Diff(second, factory)));
    QCOMPARE(olderNote, CBackupsDlg::kDifferText.arg(olderDiff.size()));

    // The older backup is now pending edits; nothing written yet.
    QCOMPARE(dlg.PagesConfig(), factory);
    QVERIFY(dlg.AnyChanged());
    QCOMPARE(attached.Held(), second);
    QCOMPARE(BackupsNow().size(), std::size_t{2});

    // 適用 writes it after the review, with a backup of what it replaces taken first.
    const std::size_t reviews = attached.Boxes().Reviews().size();
    QVERIFY(attached.Apply());
    QCOMPARE(attached.Boxes().Reviews().size(), reviews + 1);
    QCOMPARE(attached.Boxes().Reviews().back(), ChangeRows(Diff(second, factory)));
    QCOMPARE(attached.Held(), factory);
    QVERIFY(!dlg.AnyChanged());
    const std::vector<BackupEntry> after = BackupsNow();
    QCOMPARE(after.size(), std::size_t{3});
    const ConfigFileResult newest = ReadConfigFile(after.front().path);
    QVERIFY(newest.ok());
    QCOMPARE(newest.document->config, second);
    QCOMPARE(newest.document->backupBefore, std::string("apply"));
}

void BackupsDlgTest::unreadableBackupIsListedAndCannotBeRestored()
{
    AttachedDialog attached;
    CNubrelDlg& dlg = attached.Dlg();
    QVERIFY(attached.Attach());
    const ConverterConfig held = attached.Held();

    // A backup of what the converter holds, one of another converter, and a broken file
    // named as this converter's newest backup.
    Backups folder(Backups::DefaultFolder());
    const auto now = std::chrono::system_clock::now();
    std::string error;
    QVERIFY(folder.Save(held, "OTHER-CONVERTER Ver9.99", "load", "", now, &error));
    const std::optional<BackupEntry> same = folder.Save(held, kVersion.toStdString(), "reset", "", now, &error);
    QVERIFY(same);
    const auto later = std::chrono::floor<std::chrono::milliseconds>(now + std::chrono::hours(1));
    const QString broken =
        QString::fromStdString(folder.Folder() + "/" + Backups::FileName(later, 1, kVersion.toStdString()));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("format = \"nubrel-configuration\"\nversion = 1\n[function\n");
    }

    QStringList rows;
    QString unreadableNote, sameNote;
    QStringList sameDiff;
    bool restoreEnabled = true, openEnabled = true, stillOpen = false;
    QVERIFY(RunBackupsDialog(attached, [&](CBackupsDlg& backups) {
        rows = backups.Rows();
        backups.Select(0);
        unreadableNote = backups.DiffNote();
        restoreEnabled = backups.RestoreButton().isEnabled();
        openEnabled = backups.OpenButton().isEnabled();
        backups.RestoreButton().click();  // disabled: nothing happens
        stillOpen = backups.isVisible();
        backups.Select(1);
        sameNote = backups.DiffNote();
        sameDiff = backups.DiffRows();
        backups.OpenButton().click();
    }));
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[0].endsWith(QLatin1Char('\t') + CBackupsDlg::kUnreadableText), qPrintable(rows[0]));
    QCOMPARE(rows[1], Row(*same, "工場出荷時に戻す (reset) の前"));
    QVERIFY2(unreadableNote.startsWith(CBackupsDlg::kUnreadableNoteText.arg(QString())), qPrintable(unreadableNote));
    QVERIFY2(unreadableNote.size() > CBackupsDlg::kUnreadableNoteText.arg(QString()).size(), qPrintable(unreadableNote));
    QVERIFY(!restoreEnabled);
    QVERIFY(!openEnabled);
    QVERIFY(stillOpen);
    QCOMPARE(sameNote, CBackupsDlg::kSameText);
    QVERIFY(sameDiff.isEmpty());

    // Opened as a document: the file named, its configuration (the converter's own) in the pages.
    QCOMPARE(QDir::cleanPath(dlg.FilePath()), QDir::cleanPath(QString::fromStdString(same->path)));
    QCOMPARE(dlg.PagesConfig(), held);
    QVERIFY(!dlg.AnyChanged());
    QCOMPARE(attached.Held(), held);
}

QTEST_MAIN(BackupsDlgTest)
#include "backups_dlg_test.moc"
