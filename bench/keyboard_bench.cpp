// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's keyboard reports, from their arrival to the key events and kana a tester
// shows: parsing a report, the presses and releases, the romaji decoder; and the same from
// the emulated converter's keyboard node, the read included. A report has to be on the
// screen within one frame (16 ms) of its arrival; these parts should take microseconds of it.
//
//   build-DIR/bench/keyboard_bench
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <vector>

#include "emu/EmulatedKeyboard.h"
#include "emu/EmulatorHost.h"
#include "link/KeyboardReader.h"
#include "link/KeyboardReport.h"
#include "model/ConverterConfig.h"
#include "model/TypingChain.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"

namespace {

// What the converter sends for か, っ and ？ with romaji output on: press and release.
std::vector<emukeyboard::Report> RomajiReports()
{
    std::vector<emukeyboard::Report> reports;
    for (const std::array<std::uint8_t, 2>& key : std::vector<std::array<std::uint8_t, 2>>{
             {0, 0x0E}, {0, 0x04}, {0, 0x0F}, {0, 0x17}, {0, 0x18}, {0x02, 0x38}}) {
        reports.push_back({key[0], 0, key[1], 0, 0, 0, 0, 0});
        reports.push_back({});
    }
    return reports;
}

// The time per report, to set against the 16 ms of a frame.
void SetPerReport(benchmark::State& state)
{
    state.counters["per_report"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Parse, presses and releases, and the decoder's kana, per report.
void BM_ReportToKeysAndKana(benchmark::State& state)
{
    const std::vector<std::uint8_t>& descriptor = emukeyboard::ReportDescriptor();
    const KeyboardLayout layout = ParseKeyboardDescriptor(descriptor.data(), descriptor.size()).layout;
    const std::vector<emukeyboard::Report> reports = RomajiReports();
    KeyTracker tracker;
    RomajiDecoder decoder(ConverterConfig::Factory().image);
    std::size_t next = 0;
    for (auto _ : state) {
        const emukeyboard::Report& report = reports[next];
        next = (next + 1) % reports.size();
        const KeyboardReportResult result = ParseKeyboardReport(layout, report.data(), report.size());
        for (const KeyEvent& event : tracker.Update(result.state)) {
            if (event.pressed && !IsModifierUsage(event.usage))
                benchmark::DoNotOptimize(decoder.Take({event.usage, (event.modifiers & kShiftBits) != 0}));
        }
    }
    SetPerReport(state);
}
BENCHMARK(BM_ReportToKeysAndKana);

// From a report written to the emulated converter's keyboard node to its key events in the
// reader: the node, the wake-up and the read, as a tester's worker thread sees them.
void BM_ReportThroughTheNode(benchmark::State& state)
{
    testsupport::TempDir temp;
    EmulatorHost host(temp.Path() + "/emu", EmulatedConverter(), EmulatorHost::kNodeName,
                      KeyboardInterface::AfterSettings);
    testsupport::EnvOverride env(host.SysfsRoot(), host.DevRoot());
    KeyboardReader reader;
    if (!reader.OpenFirst()) {
        state.SkipWithError("cannot open the emulated keyboard interface");
        return;
    }
    const std::vector<std::vector<std::uint8_t>> press = {{0, 0, 0x04, 0, 0, 0, 0, 0}};
    const std::vector<std::vector<std::uint8_t>> release = {{0, 0, 0, 0, 0, 0, 0, 0}};
    bool down = false;
    for (auto _ : state) {
        down = !down;
        host.SendKeyboardReports(down ? press : release);
        const KeyboardReader::Batch batch = reader.Read(std::chrono::milliseconds(1000));
        if (batch.events.size() != 1) {
            state.SkipWithError("a report did not arrive");
            break;
        }
    }
    SetPerReport(state);
}
BENCHMARK(BM_ReportThroughTheNode)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
