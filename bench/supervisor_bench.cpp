// SPDX-License-Identifier: GPL-2.0-or-later
// The supervisor against the emulated converter, with the program's own time bounds:
//   - how long after a converter's node appears its first request arrives (hot-plug by
//     notification), over repeated plugs;
//   - the longest the GUI thread goes without processing events while it attaches a
//     converter that answers every request after 500 ms.
// Prints one line per figure with its target. Not a test: the figures depend on the machine.
//
//   QT_QPA_PLATFORM=offscreen build/bench/supervisor_bench [PLUGS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/NubrelDlg.h"
#include "emu/EmulatorHost.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Plug-in to the first request the converter receives, in milliseconds, for each plug.
std::vector<double> PlugToFirstRequest(int plugs)
{
    testsupport::TempDir temp;
    EmulatorHost host(temp.Path() + "/emu");
    testsupport::EnvOverride env(host.SysfsRoot(), host.DevRoot());
    host.Unplug();
    std::atomic<Clock::rep> firstRequest{0};
    host.SetRequestHook([&](const EmulatedConverter::Report&, EmulatedConverter&) {
        Clock::rep none = 0;
        firstRequest.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    });
    CNubrelDlg dlg;
    RunUntil([] { return false; }, 100);  // the first tick sets up the watches

    std::vector<double> figures;
    for (int i = 0; i < plugs; ++i) {
        firstRequest = 0;
        const Clock::time_point plugged = Clock::now();
        host.Plug();  // the node is the last thing Plug makes
        if (!RunUntil([&] { return dlg.IsConnected(); }, 10000)) {
            std::fprintf(stderr, "supervisor_bench: no attach after plug %d\n", i);
            break;
        }
        figures.push_back(Ms(Clock::time_point(Clock::duration(firstRequest.load())) - plugged));
        host.Unplug();
        RunUntil([&] { return !dlg.IsConnected(); }, 10000);
    }
    return figures;
}

// The longest gap between two turns of the GUI thread's event loop while busy() holds.
class GapProbe {
public:
    explicit GapProbe(std::function<bool()> busy) : m_busy(std::move(busy))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_busy() && m_sinceLast.isValid())
                m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed() / 1e6);
            m_sinceLast.start();
        });
        m_timer.start(1);
    }
    double Longest() const { return m_longest; }

private:
    std::function<bool()> m_busy;
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longest = 0;
};

// The same probe on an event loop with nothing else to do, for as long: what the machine
// itself costs (other processes, the scheduler).
double LongestGapIdle(double ms)
{
    GapProbe probe([] { return true; });
    QElapsedTimer elapsed;
    elapsed.start();
    RunUntil([&] { return elapsed.elapsed() > ms; }, static_cast<int>(ms) + 1000);
    return probe.Longest();
}

// The longest gap between two turns of the GUI thread's event loop during a slow attach.
double LongestGapDuringSlowAttach(int replyMs, double& attachMs)
{
    testsupport::TempDir temp;
    EmulatorHost host(temp.Path() + "/emu");
    host.SetRequestHook([replyMs](const EmulatedConverter::Report&, EmulatedConverter& c) { c.ArmLate(replyMs); });
    testsupport::EnvOverride env(host.SysfsRoot(), host.DevRoot());
    CNubrelDlg dlg;
    dlg.show();
    GapProbe probe([&] { return dlg.IsBusy(); });
    QElapsedTimer attach;
    attach.start();
    RunUntil([&] { return dlg.IsConnected(); }, 60000);
    attachMs = attach.nsecsElapsed() / 1e6;
    return probe.Longest();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int plugs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    std::vector<double> figures = PlugToFirstRequest(plugs);
    if (figures.empty())
        return 1;
    std::sort(figures.begin(), figures.end());
    std::printf("plug to first request: median %.2f ms, worst %.2f ms over %zu plugs (target <= 20 ms)\n",
                figures[figures.size() / 2], figures.back(), figures.size());

    double attachMs = 0;
    const double gap = LongestGapDuringSlowAttach(500, attachMs);
    const double idleGap = LongestGapIdle(attachMs);
    std::printf("slow attach (every reply after 500 ms): %.0f ms in all, longest event-loop gap %.1f ms "
                "(target <= 50 ms); an idle event loop on this machine over as long: %.1f ms\n",
                attachMs, gap, idleGap);
    return 0;
}
