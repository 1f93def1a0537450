// SPDX-License-Identifier: GPL-2.0-or-later
// A bare Qt dialog of the main dialog's size with no link: the baseline next to which the
// benchmarks measure the program.
//
//   bare_dialog [MS]      in the dialog font; with a number of milliseconds it also runs an
//                         empty timer at that interval (the cost of waking up alone). Runs
//                         until killed (bench/idle_cpu.sh).
//   bare_dialog --tabs    Qt's default font, six empty tabs captioned as the program's, and
//                         the process ends as soon as the first frame is painted, as nubrel
//                         does with NUBREL_EXIT_AFTER_FIRST_FRAME=1 (bench/startup.sh).
//   bare_dialog --tabs --dialog-font   the same in the dialog font: what choosing it costs.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages/DialogUnits.h"

namespace {
// Ends the process right after the widget's first paint, skipping the teardown.
class ExitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};
}  // namespace

int main(int argc, char** argv)
{
    bool tabs = false;
    bool dialogFont = false;
    int tickMs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tabs") == 0)
            tabs = true;
        else if (std::strcmp(argv[i], "--dialog-font") == 0)
            dialogFont = true;
        else
            tickMs = std::atoi(argv[i]);
    }
    QApplication app(argc, argv);
    QDialog dialog;
    if (!tabs || dialogFont) {
        dialog.setFont(DialogFont());
    } else {
        QFont font = dialog.font();
        font.setPointSize(9);
        dialog.setFont(font);
    }
    const DialogUnits units(dialog.font());
    dialog.setFixedSize(units.X(316), units.Y(200) + 24);
    ExitAfterFirstPaint exitAfterFirstPaint;
    if (tabs) {
        auto* tabWidget = new QTabWidget(&dialog);
        tabWidget->setGeometry(units.Rect(7, 7, 302, 165));
        for (const char* text : {"機能設定", "キー設定1", "キー設定2", "親指シフト無し", "親指シフト左", "親指シフト右"})
            tabWidget->addTab(new QWidget, QString::fromUtf8(text));
        dialog.installEventFilter(&exitAfterFirstPaint);
    }
    dialog.show();
    QTimer timer;
    if (tickMs > 0) {
        QObject::connect(&timer, &QTimer::timeout, [] {});
        timer.start(tickMs);
    }
    return app.exec();
}
