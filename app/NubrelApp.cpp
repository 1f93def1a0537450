#include "app/NubrelApp.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/NubrelDlg.h"
#include "pages/DialogUnits.h"

bool InstallJapaneseQtTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void UseDialogFontThroughout()
{
    // Without a class name this also drops the per-class fonts a desktop theme gives to
    // menus, message boxes and tooltips.
    QApplication::setFont(DialogFont());
}

CNubrelApp::CNubrelApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Nubrel"));
    setOrganizationName(QStringLiteral("Harnwick"));
    setApplicationVersion(QStringLiteral("1.0"));
    setDesktopFileName(QStringLiteral("nubrel"));
    setWindowIcon(ProgramIcon());
    InstallJapaneseQtTranslation(*this);
    UseDialogFontThroughout();
}

int CNubrelApp::Run()
{
    CNubrelDlg dialog;
    const QStringList args = arguments();
    if (args.size() > 1)
        dialog.OpenFile(args.at(1));
    dialog.exec();
    return 0;
}
