// SPDX-License-Identifier: GPL-2.0-or-later
// Renders the main dialog before the converter is attached, then attached with each tab
// selected, its file menu open, the list of changes shown before an Apply, and the About
// box and the help page, to PNG files, and reports how long the
// attach and an Apply of every page took. Before the tab shots a few keys are remapped, as a
// user would, so that the shots show the remapped keys and the marks of edits not applied. Run by tools/screenshots.sh, which starts an emulated converter for
// it; without one the dialog is shown unattached.
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "app/AboutDlg.h"
#include "app/HelpDlg.h"
#include "app/MainMenu.h"
#include "app/NubrelApp.h"
#include "app/NubrelDlg.h"
#include "app/ReviewDlg.h"
#include "pages/ModalSeam.h"

namespace {
QElapsedTimer g_apply;     // runs during the Apply
qint64 g_applyUs = -1;     // the Apply's transfers, up to its closing box, in microseconds

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

bool Save(QWidget& widget, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}
}  // namespace

int main(int argc, char** argv)
{
    CNubrelApp app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots"));
    QDir().mkpath(dir.path());

    // Message boxes are answered at once: No to the question after a write. The list of
    // changes before an Apply is confirmed; the Apply's time runs from there.
    ModalSeam::SetHook([](QDialog& dialog) {
        if (auto* review = qobject_cast<CReviewDlg*>(&dialog)) {
            g_apply.start();
            review->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            if (g_apply.isValid() && g_applyUs < 0)
                g_applyUs = g_apply.nsecsElapsed() / 1000;
            std::printf("box \"%s\": %s\n", qPrintable(box->windowTitle()), qPrintable(box->text().replace('\n', ' ')));
            box->done(box->standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
        } else {
            dialog.reject();
        }
    });

    CNubrelDlg dialog;
    dialog.show();
    // Before the first tick: the connect prompt, the pages' own defaults.
    bool ok = Save(dialog, dir, QStringLiteral("before.png"));
    // The attach runs on the worker: timed from the tick that starts it to its result. The
    // emulator may still be setting up, on a busy machine for a while: tick for up to thirty
    // seconds.
    QElapsedTimer attach;
    qint64 attachUs = -1;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        attach.start();
        dialog.Tick();
        while (dialog.IsBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (dialog.IsConnected()) {
            attachUs = attach.nsecsElapsed() / 1000;
            break;
        }
        if (waited.elapsed() > 30000)
            break;
        // The search runs on the worker and reports through the event loop: run it meanwhile.
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // A user's edits, not applied yet: CTRL sends Alt, 英字 Tab, PF15 Num Lock, the right
    // thumb key F14, and ";" on the left-thumb map gives ヶ.
    CKeyMap1Page& keys1 = dialog.KeyMap1Page();
    keys1.SetSlot(0x52, 0xE2);
    keys1.SetSlot(0x6A, 0x2B);
    keys1.SetRightThumb(0x69);
    CKeyMap2Page& keys2 = dialog.KeyMap2Page();
    keys2.SetSlot(0x76, 0x53);
    COyaMapPage& left = dialog.OyaMapPage(1);
    left.SetSlot(0x33, 101);
    if (dialog.IsConnected()) {
        for (CPageDialog* page : {static_cast<CPageDialog*>(&keys1), static_cast<CPageDialog*>(&keys2),
                                  static_cast<CPageDialog*>(&left)})
            page->SetChangeFlag(true);
        dialog.Tick();
    }
    // One picture per tab, named for the page (docs/screenshots/ keeps these names).
    const char* const tabNames[] = {"function", "keys", "keys2", "kana-none", "kana-left", "kana-right"};
    for (int tab = 0; tab < 6; ++tab) {
        dialog.TabControl().setCurrentIndex(tab);
        Settle();
        ok = Save(dialog, dir, QString::fromLatin1(tabNames[tab]) + QStringLiteral(".png")) && ok;
    }
    // The file menu open over the dialog: the menu is a window of its own, so it is painted
    // onto the dialog's picture where it lies.
    dialog.TabControl().setCurrentIndex(0);
    Settle();
    QMenu* fileMenu = dialog.MainMenu().FileMenu();
    dialog.MainMenu().setActiveAction(fileMenu->menuAction());
    Settle();
    {
        QPixmap shot = dialog.grab();
        QPainter painter(&shot);
        painter.drawPixmap(fileMenu->pos() - dialog.mapToGlobal(QPoint(0, 0)), fileMenu->grab());
        painter.end();
        const QString path = dir.filePath(QStringLiteral("file-menu.png"));
        const bool saved = shot.save(path);
        std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        ok = saved && ok;
    }
    fileMenu->hide();
    dialog.MainMenu().setActiveAction(nullptr);
    // The list of changes the edits above would write.
    if (dialog.IsConnected()) {
        CReviewDlg review(Diff(dialog.BaseConfig(), dialog.PagesConfig()), &dialog);
        review.show();
        Settle();
        ok = Save(review, dir, QStringLiteral("review.png")) && ok;
        review.hide();
    }
    CAboutDlg about(&dialog);
    about.show();
    Settle();
    ok = Save(about, dir, QStringLiteral("about.png")) && ok;
    about.hide();
    CHelpDlg help(&dialog);
    help.show();
    Settle();
    ok = Save(help, dir, QStringLiteral("help.png")) && ok;
    help.hide();

    std::printf("status line: %s\n", qPrintable(dialog.StatusText()));
    if (attachUs >= 0) {
        std::printf("attach: %.1f ms (version, settings and 16 block reads)\n", attachUs / 1000.0);
        // Apply with every page marked changed: the settings write, 16 block writes and 16 block reads.
        for (int i = 0; i < 6; ++i)
            dialog.Page(i).SetChangeFlag(true);
        dialog.Tick();
        g_apply.start();
        dialog.OnApply();
        while (dialog.IsBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("apply: %.1f ms (settings write, 16 block writes, 16 block reads)\n", g_applyUs / 1000.0);
    } else {
        std::printf("no converter attached\n");
    }
    return ok ? 0 : 1;
}
