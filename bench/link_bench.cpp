// SPDX-License-Identifier: GPL-2.0-or-later
// The converter link against the emulated converter: one exchange, an attach read and a
// verified image write, each beside the floor a real full-speed converter imposes (one 1 ms
// interrupt frame out and one back per exchange); and discovery in fake sysfs trees.
//
//   build-DIR/bench/link_bench
#include <benchmark/benchmark.h>

#include "emu/EmulatorHost.h"
#include "link/ConverterSession.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"

namespace {

constexpr double kUsbFloorMsPerExchange = 2.0;  // 1 ms frame each way at full speed

// An emulated converter found and opened the way the program does it.
struct Attached {
    testsupport::TempDir temp;
    EmulatorHost host{temp.Path() + "/emu"};
    testsupport::EnvOverride env{host.SysfsRoot(), host.DevRoot()};
    ConverterSession session;

    bool Open() { return static_cast<bool>(session.OpenFirst()); }
};

void SetFloor(benchmark::State& state, int exchanges)
{
    state.counters["exchanges"] = exchanges;
    state.counters["usb_floor_ms"] = kUsbFloorMsPerExchange * exchanges;
}

void BM_Transact(benchmark::State& state)
{
    Attached a;
    if (!a.Open()) {
        state.SkipWithError("cannot open the emulated converter");
        return;
    }
    const std::uint8_t request[1] = {kCmdVersion};
    std::uint8_t reply[64];
    for (auto _ : state) {
        if (!a.session.Device().Transact(request, 1, reply)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    SetFloor(state, 1);
}
BENCHMARK(BM_Transact)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AttachRead(benchmark::State& state)
{
    Attached a;
    if (!a.Open()) {
        state.SkipWithError("cannot open the emulated converter");
        return;
    }
    ConverterSnapshot snapshot;
    for (auto _ : state) {
        if (!a.session.ReadAll(snapshot)) {
            state.SkipWithError("attach read failed");
            break;
        }
        benchmark::DoNotOptimize(snapshot);
    }
    SetFloor(state, 18);
}
BENCHMARK(BM_AttachRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageWriteVerified(benchmark::State& state)
{
    Attached a;
    if (!a.Open()) {
        state.SkipWithError("cannot open the emulated converter");
        return;
    }
    ConfigImage image = a.host.Image();
    for (auto _ : state) {
        image[static_cast<std::size_t>(state.iterations()) % kImageSize] ^= 0x01;
        if (!a.session.WriteImage(image)) {
            state.SkipWithError("image write failed");
            break;
        }
    }
    SetFloor(state, 32);
}
BENCHMARK(BM_ImageWriteVerified)->Unit(benchmark::kMillisecond)->UseRealTime();

// N hidraw entries, the converter the last of them, so every uevent is read.
void BM_FindDevice(benchmark::State& state)
{
    testsupport::TempDir temp;
    testsupport::FakeSysfs tree(temp.Path());
    const int entries = static_cast<int>(state.range(0));
    // Other devices, then the converter: its keyboard interface (when there are two entries or
    // more), then its settings interface, whose report descriptor the search reads as well.
    for (int i = 0; i < entries; ++i) {
        const std::string name = "hidraw" + std::to_string(i);
        if (i == entries - 1)
            tree.AddDevice(name, testsupport::HidId(0x0AED, 0x0011), testsupport::VendorDescriptor(64, 64));
        else if (i == entries - 2)
            tree.AddDevice(name, testsupport::HidId(0x0AED, 0x0011), testsupport::BootKeyboardDescriptor());
        else
            tree.AddDevice(name, testsupport::HidId(0x046D, 0xC52B));
    }
    testsupport::EnvOverride env(tree.Sysfs(), tree.Dev());
    CHidDevice device;
    std::string path;
    for (auto _ : state) {
        if (device.FindDevice(0x0AED, 0x0011, path) != 1) {
            state.SkipWithError("converter not found");
            break;
        }
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_FindDevice)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
