// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/EmulatorFixture.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "app/NubrelDlg.h"

EmulatorFixture::EmulatorFixture(const EmulatedConverter& initial)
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

bool TickAndWait(CNubrelDlg& dlg, int timeoutMs)
{
    dlg.Tick();
    const QDeadlineTimer deadline(timeoutMs);
    // The loop ends in the very turn that acts on the answer, before any answer of the
    // attach it may have started can come in (that is posted later, to a later turn).
    while (dlg.Supervisor().IsFinding()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QObject::connect(&dlg.Supervisor(), &ConnectionSupervisor::FindAnswered, &loop, &QEventLoop::quit);
        QTimer::singleShot(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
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
