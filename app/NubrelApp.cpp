// SPDX-License-Identifier: GPL-2.0-or-later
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

#ifndef _WIN32
#include <QSocketNotifier>
#include <cerrno>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "NubrelVersion.h"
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

#ifndef _WIN32
namespace {

// SIGINT, SIGTERM and SIGHUP reach the dialog through the event loop: the handler only
// writes the signal's number into a socket the loop watches.
int g_signalSocket[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int saved = errno;
    // Nothing to do if the socket is full: a signal is already waiting to be handled.
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[0], &byte, 1);
    errno = saved;
}

void WatchTerminationSignals(CNubrelDlg& dialog)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalSocket) != 0)
        return;  // the signals keep their default action
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, &dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, &dialog, [&dialog] {
        unsigned char byte = 0;
        while (::read(g_signalSocket[1], &byte, 1) == 1)
            dialog.OnTerminationSignal(byte);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace
#endif

CNubrelApp::CNubrelApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Nubrel"));
    setOrganizationName(QStringLiteral("Harnwick"));
    setApplicationVersion(QStringLiteral(NUBREL_VERSION));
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
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget& widget, std::function<void()> then) : m_then(std::move(then))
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
    AfterFirstPaint afterFirstPaint(dialog, [this, exitAfterFirstFrame] {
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
#ifndef _WIN32
    WatchTerminationSignals(dialog);
#endif
    dialog.exec();
    // Ended by a signal: the status the signal's default action would have given a shell.
    return dialog.TerminationSignal() != 0 ? 128 + dialog.TerminationSignal() : 0;
}
