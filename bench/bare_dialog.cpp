// A bare Qt dialog of the main dialog's size with no link: the baseline next to which
// bench/idle_cpu.sh measures the program's idle CPU. With a number of milliseconds, it also
// runs an empty timer at that interval (the cost of waking up alone). Runs until killed.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdlib>

#include "pages/DialogUnits.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setFont(DialogFont());
    const DialogUnits units(dialog.font());
    dialog.setFixedSize(units.X(316), units.Y(200) + 24);
    dialog.show();
    QTimer timer;
    if (argc > 1) {
        QObject::connect(&timer, &QTimer::timeout, [] {});
        timer.start(std::atoi(argv[1]));
    }
    return app.exec();
}
