// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/EmulatedConverter.h"

#include <QTest>

#include "app/NubrelDlg.h"

// Serves the converter from a temporary folder and waits on the dialog's state by running the
// event loop, with false on timeout.
EmulatedConverter::EmulatedConverter(const CEmulatedConverter& initial)
    : m_link(m_dir.Path() + "/converter", initial)
{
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
    // A true result means the dialog is idle again, not that the write succeeded.
    dlg.OnApply();
    return WaitForIdle(dlg, timeoutMs);
}
