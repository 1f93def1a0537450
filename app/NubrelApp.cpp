#include "app/NubrelApp.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "app/NubrelDlg.h"
#include "pages/DialogUnits.h"
#include "pages/ModalSeam.h"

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
    // Qt's translation is for its own dialogs and menus, none of which the first frame
    // shows: it is loaded right after that frame, or before a dialog that comes sooner.
    ModalSeam::SetBeforeFirstDialog([this] { LoadQtTranslation(); });
    UseDialogFontThroughout();
}

void CNubrelApp::LoadQtTranslation()
{
    if (!std::exchange(m_qtTranslationLoaded, true))
        InstallJapaneseQtTranslation(*this);
}

namespace {
// Runs a function once the widget's first frame is painted (from the event loop, after the
// paint has finished).
class CAfterFirstPaint : public QObject {
public:
    CAfterFirstPaint(QWidget& widget, std::function<void()> then) : m_then(std::move(then))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, m_then);
        }
        return false;
    }

private:
    std::function<void()> m_then;
};
}  // namespace

int CNubrelApp::Run()
{
    CNubrelDlg dialog;
    // With NUBREL_EXIT_AFTER_FIRST_FRAME=1 the process ends right after the first frame,
    // skipping the teardown: bench/startup.sh measures the start-up this way, next to a bare
    // dialog that does the same.
    const bool exitAfterFirstFrame = qEnvironmentVariableIntValue("NUBREL_EXIT_AFTER_FIRST_FRAME") == 1;
    CAfterFirstPaint afterFirstPaint(dialog, [this, exitAfterFirstFrame] {
        if (exitAfterFirstFrame) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        LoadQtTranslation();
    });
    // Qt has taken its own options out of the arguments by now.
    const QStringList args = arguments();
    // The file opens once the window is up, so that a box about it lies over the window.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!args.at(i).startsWith(QLatin1Char('-'))) {
            const QString path = args.at(i);
            QTimer::singleShot(0, &dialog, [&dialog, path] { dialog.OpenFile(path); });
            break;
        }
    dialog.exec();
    return 0;
}
