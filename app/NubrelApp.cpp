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
    // Qt has taken its own options out of the arguments by now.
    const QStringList args = arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!args.at(i).startsWith(QLatin1Char('-'))) {
            dialog.OpenFile(args.at(i));
            break;
        }
    dialog.exec();
    return 0;
}
