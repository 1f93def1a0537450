#include "gui/support/EmulatedConverter.h"

#include <QTest>
#include <cstdlib>

#include "app/NubrelDlg.h"

namespace {

void PointAtNothing()
{
    ::setenv("NUBREL_SYSFS", "/nonexistent-nubrel-sysfs", 1);
    ::setenv("NUBREL_DEVDIR", "/nonexistent-nubrel-dev", 1);
}

}  // namespace

EmulatedConverter::EmulatedConverter(const CEmulatedConverter& initial)
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder for the emulated converter");
    m_host = std::make_unique<CEmulatorHost>(m_dir.path().toStdString() + "/converter", initial);
    ::setenv("NUBREL_SYSFS", m_host->SysfsRoot().c_str(), 1);
    ::setenv("NUBREL_DEVDIR", m_host->DevRoot().c_str(), 1);
    // The backups taken before each Apply go to the temporary folder, never to the home of
    // whoever runs the tests.
    if (const char* state = std::getenv("XDG_STATE_HOME"))
        m_oldStateHome = state;
    ::setenv("XDG_STATE_HOME", (m_dir.path().toStdString() + "/state").c_str(), 1);
}

EmulatedConverter::~EmulatedConverter()
{
    PointAtNothing();
    if (m_oldStateHome)
        ::setenv("XDG_STATE_HOME", m_oldStateHome->c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    m_host.reset();
}

bool WaitForAttach(CNubrelDlg& dlg, int timeoutMs)
{
    return QTest::qWaitFor([&] { return dlg.IsConnected(); }, timeoutMs);
}

bool WaitForDetach(CNubrelDlg& dlg, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !dlg.IsConnected(); }, timeoutMs);
}

bool WaitForIdle(CNubrelDlg& dlg, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !dlg.IsBusy(); }, timeoutMs);
}

bool ApplyAndWait(CNubrelDlg& dlg, int timeoutMs)
{
    dlg.OnApply();
    return WaitForIdle(dlg, timeoutMs);
}
