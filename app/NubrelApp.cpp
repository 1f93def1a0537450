#include "app/NubrelApp.h"

#include "app/NubrelDlg.h"

CNubrelApp::CNubrelApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Nubrel"));
    setOrganizationName(QStringLiteral("Harnwick"));
    setApplicationVersion(QStringLiteral("1.0"));
    setDesktopFileName(QStringLiteral("nubrel"));
    setWindowIcon(ProgramIcon());
}

int CNubrelApp::Run()
{
    CNubrelDlg dialog;
    dialog.exec();
    return 0;
}
