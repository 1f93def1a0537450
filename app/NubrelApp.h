// The application object: names the program and its maker, runs the main dialog, and
// ends when the dialog closes. Nothing is stored.
#pragma once

#include <QApplication>

class CNubrelApp : public QApplication {
    Q_OBJECT
public:
    CNubrelApp(int& argc, char** argv);
    // Runs the main dialog modally; the program ends when it closes.
    int Run();
};
