// SPDX-License-Identifier: GPL-2.0-or-later
// An emulated converter for GUI tests: the emulator hook (EmulatedLink) under a temporary
// folder of its own, so that the program finds the converter through the same walk and
// device node it uses for a real one. XDG_STATE_HOME points into the folder too, so that the
// backups an Apply takes land there. The environment is put back when the object goes.
#pragma once

#include <QString>
#include <string>

#include "support/EmulatedLink.h"
#include "support/EnvVar.h"
#include "support/TempDir.h"

class CNubrelDlg;

class EmulatorFixture {
public:
    explicit EmulatorFixture(const EmulatedConverter& initial = EmulatedConverter());
    EmulatorFixture(const EmulatorFixture&) = delete;
    EmulatorFixture& operator=(const EmulatorFixture&) = delete;

    testsupport::ServedHost& Host() { return m_link.Host(); }
    testsupport::ServedHost* operator->() { return &m_link.Host(); }
    // Where the backups go while the object lives.
    QString BackupFolder() const { return QString::fromStdString(m_dir.Path() + "/state/nubrel/backups"); }

private:
    testsupport::TempDir m_dir{"nubrel-gui-test"};
    testsupport::EnvVar m_stateHome{"XDG_STATE_HOME", m_dir.Path() + "/state"};
    testsupport::EmulatedLink m_link;
};

// Runs poll ticks (through the event loop) until the dialog is attached; false after a
// generous limit.
bool WaitForAttach(CNubrelDlg& dlg, int timeoutMs = 10000);
// Runs poll ticks until the dialog has let the converter go.
bool WaitForDetach(CNubrelDlg& dlg, int timeoutMs = 10000);
// Runs one tick and the event loop until the search for the converter that it asked the
// worker for has been answered and acted on: an attach that the answer started is running
// when it returns. A tick that starts no search (busy dialog) returns at once.
bool TickAndWait(CNubrelDlg& dlg, int timeoutMs = 10000);
// Runs the event loop until the attach or Apply the dialog started has come back (with any
// box it showed answered).
bool WaitForIdle(CNubrelDlg& dlg, int timeoutMs = 10000);
// Presses Apply (the handler itself) and waits for the writes and their box.
bool ApplyAndWait(CNubrelDlg& dlg, int timeoutMs = 10000);
