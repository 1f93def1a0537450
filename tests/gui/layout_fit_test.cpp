// SPDX-License-Identifier: GPL-2.0-or-later
// Every caption has its room: the main dialog on each tab, its file menu's boxes, the key
// code chooser, the list of changes before 適用, the backups dialog, the About box and the
// help page. CTest
// runs this under ja_JP.UTF-8 and C.UTF-8, with all fonts and with Noto CJK alone, at
// scale factors 1, 1.5 and 2: the dialog font, and with it the dialog units, differ in each.
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <chrono>
#include <QtTest>

#include "app/AboutDlg.h"
#include "app/BackupsDlg.h"
#include "app/HelpDlg.h"
#include "app/NubrelApp.h"
#include "app/NubrelDlg.h"
#include "app/ReviewDlg.h"
#include "format/Backups.h"
#include "model/ConverterConfig.h"
#include "pages/CCButton.h"
#include "pages/DialogUnits.h"
#include "pages/KeyMapPages.h"
#include "pages/KeyModifyDlg.h"
#include "pages/ModalSeam.h"
#include "support/LayoutFit.h"

class LayoutFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { ModalSeam::SetHook({}); }
    void dialogFontIsTheResolvedJapaneseGothic();
    void everyTabFits();
    void keyTextsClearTheEditMark();
    void boxesFit();
    void chooserFits();
    void reviewListFits();
    void backupsDialogFits();
    void aboutAndHelpFit();
};

void LayoutFitTest::initTestCase()
{
    InstallJapaneseQtTranslation(*QCoreApplication::instance());
    UseDialogFontThroughout();
    qInfo("LANG=%s, dialog font %s", qgetenv("LANG").constData(), qPrintable(QFontInfo(DialogFont()).family()));
}

void LayoutFitTest::dialogFontIsTheResolvedJapaneseGothic()
{
    // The first candidate the font system knows, by whichever name it lists it under in
    // this locale, is the one the dialogs use.
    QString expected;
    for (const QString& candidate : DialogFamilyCandidates())
        if (QFontDatabase::hasFamily(candidate)) {
            expected = QFontInfo(QFont(candidate)).family();
            break;
        }
    if (expected.isEmpty())
        QSKIP("no Japanese Gothic installed");
    QCOMPARE(QFontInfo(DialogFont()).family(), expected);
    QCOMPARE(QFontInfo(DialogFont()).pointSize(), 9);
}

void LayoutFitTest::everyTabFits()
{
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QStringList findings;
    for (int tab = 0; tab < dlg.TabControl().count(); ++tab) {
        dlg.TabControl().setCurrentIndex(tab);
        QCoreApplication::processEvents();
        findings << LayoutFindings(dlg, dlg.TabControl().tabText(tab));
    }
    findings.removeDuplicates();  // the dialog's own controls are seen on every tab
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

// On every key of both key pages, remapped and edited: the second line at least two points
// smaller than the dialog font, no more; the caption and the second line inside the key,
// apart from each other and from the edit mark's corner.
void LayoutFitTest::keyTextsClearTheEditMark()
{
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QStringList findings;
    for (int tab : {1, 2}) {
        dlg.TabControl().setCurrentIndex(tab);  // a page makes its keys when first shown
        QCoreApplication::processEvents();
        const QList<CKeyButton*> keys = dlg.Page(tab).findChildren<CKeyButton*>();
        QVERIFY(keys.size() > 40);
        for (CKeyButton* key : keys) {
            const QRegion mark(EditMarkOf(key->size()));
            for (const QString& remap : {u"英数 / Caps Lock"_qs, u"ひらがな / カタカナ"_qs, u"Alt"_qs, u"Num Lock"_qs}) {
                key->SetRemapText(remap);
                key->SetEdited(true);
                const QString where = QStringLiteral("%1 \"%2\" (%3)").arg(key->objectName(), key->text(), remap);
                if (key->RemapFont().pointSizeF() < key->font().pointSizeF() - 2)
                    findings << where + QStringLiteral(": second line at %1 pt").arg(key->RemapFont().pointSizeF());
                const QRect caption = QFontMetrics(key->CaptionFont()).boundingRect(key->CaptionRect(), key->CaptionFlags(), key->text());
                const QRect line = QFontMetrics(key->RemapFont())
                                       .boundingRect(key->RemapRect(), Qt::AlignHCenter | Qt::AlignTop, key->ShownRemapText());
                if (mark.intersects(caption) || mark.intersects(line))
                    findings << where + QStringLiteral(": under the edit mark");
                if (caption.intersects(line))
                    findings << where + QStringLiteral(": caption and second line overlap");
                if (!key->rect().contains(line))
                    findings << where + QStringLiteral(": second line outside the key");
            }
        }
    }
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

void LayoutFitTest::boxesFit()
{
    // A box of each kind the program shows: the longest question, a warning, an error.
    QStringList findings;
    ModalSeam::SetHook([&](QDialog& dialog) {
        findings << LayoutFindings(dialog, dialog.windowTitle());
        dialog.reject();
    });
    const QString texts[] = {CNubrelDlg::kCloseQuestionText, CNubrelDlg::kAttachQuestionText,
                             CNubrelDlg::kAttachQuestionText + CNubrelDlg::kAttachDiscardText,
                             CNubrelDlg::kKeepEditsQuestionText.arg(QStringLiteral("NUBREL-EMU Ver1.00")),
                             CNubrelDlg::kOpenQuestionText,
                             CNubrelDlg::kWarningText, CNubrelDlg::kErrorText,
                             CNubrelDlg::kOpenFailedText.arg(QStringLiteral("x.nubrel: 3 行目: 不明な項目です"))};
    for (const QString& text : texts)
        ModalSeam::MessageBox(nullptr, text, QStringLiteral("Warning"), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

void LayoutFitTest::chooserFits()
{
    // The chooser as every key of every page opens it, with that key's label and list.
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QStringList findings;
    int opened = 0;
    ModalSeam::SetHook([&](QDialog& dialog) {
        ++opened;
        findings << LayoutFindings(dialog, dialog.windowTitle());
        dialog.reject();
    });
    for (int tab = 1; tab < dlg.TabControl().count(); ++tab) {
        dlg.TabControl().setCurrentIndex(tab);
        for (QPushButton* key : dlg.Page(tab).findChildren<QPushButton*>())
            if ((qobject_cast<CKeyButton*>(key) || qobject_cast<CCButton*>(key)) && key->isEnabled())
                key->click();
    }
    QVERIFY(opened > 200);
    findings.removeDuplicates();
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

void LayoutFitTest::reviewListFits()
{
    const ConverterConfig before = ConverterConfig::Factory();
    ConverterConfig after = before;
    for (std::size_t i = 0; i < after.record.size(); ++i)
        after.record[i] ^= 0xFF;
    for (std::size_t i = 0; i < after.image.bytes.size(); i += 7)
        after.image[i] ^= 0x01;
    CReviewDlg review(Diff(before, after));
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    const QStringList findings = LayoutFindings(review, review.windowTitle());
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

void LayoutFitTest::backupsDialogFits()
{
    // One backup that differs from the converter and is selected, so that every text shows.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ConverterConfig before = ConverterConfig::Factory();
    ConverterConfig after = before;
    for (std::size_t i = 0; i < after.image.bytes.size(); i += 7)
        after.image[i] ^= 0x01;
    std::string error;
    QVERIFY(Backups(folder.path().toStdString())
                .Save(before, "NUBREL-EMU Ver1.00", "write-image", "", std::chrono::system_clock::now(), &error));
    CBackupsDlg backups(folder.path().toStdString(), QStringLiteral("NUBREL-EMU Ver1.00"), after);
    QCOMPARE(backups.SelectedRow(), 0);
    backups.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backups));
    const QStringList findings = LayoutFindings(backups, backups.windowTitle());
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

void LayoutFitTest::aboutAndHelpFit()
{
    CAboutDlg about;
    about.show();
    CHelpDlg help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QStringList findings = LayoutFindings(about, about.windowTitle()) + LayoutFindings(help, help.windowTitle());
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(LayoutFitTest)
#include "layout_fit_test.moc"
