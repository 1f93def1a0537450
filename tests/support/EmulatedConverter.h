// An emulated converter for GUI tests: a CEmulatorHost under a temporary folder, with
// NUBREL_SYSFS and NUBREL_DEVDIR pointing at it while the object lives. The program finds
// it through the same sysfs walk and device node it uses for a real converter. XDG_STATE_HOME
// points into the folder too, so that the backups an Apply takes land there.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "emu/EmulatorHost.h"

class CNubrelDlg;

class EmulatedConverter {
public:
    explicit EmulatedConverter(const CEmulatedConverter& initial = CEmulatedConverter());
    // Points the environment back at folders that do not exist: no converter.
    ~EmulatedConverter();
    EmulatedConverter(const EmulatedConverter&) = delete;
    EmulatedConverter& operator=(const EmulatedConverter&) = delete;

    CEmulatorHost& Host() { return *m_host; }
    CEmulatorHost* operator->() { return m_host.get(); }
    // Where the backups go while the object lives.
    QString BackupFolder() const { return m_dir.path() + QStringLiteral("/state/nubrel/backups"); }

private:
    QTemporaryDir m_dir;
    std::optional<std::string> m_oldStateHome;
    std::unique_ptr<CEmulatorHost> m_host;
};

// Runs poll ticks (through the event loop) until the dialog is attached; false after a
// generous limit.
bool WaitForAttach(CNubrelDlg& dlg, int timeoutMs = 10000);
// Runs poll ticks until the dialog has let the converter go.
bool WaitForDetach(CNubrelDlg& dlg, int timeoutMs = 10000);
// Runs the event loop until the attach or Apply the dialog started has come back (with any
// box it showed answered).
bool WaitForIdle(CNubrelDlg& dlg, int timeoutMs = 10000);
// Presses Apply (the handler itself) and waits for the writes and their box.
bool ApplyAndWait(CNubrelDlg& dlg, int timeoutMs = 10000);
