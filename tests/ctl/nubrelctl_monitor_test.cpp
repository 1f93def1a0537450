// SPDX-License-Identifier: GPL-2.0-or-later
// nubrelctl monitor against the emulated converter typing, and nubrelctl's commands on a
// converter whose keyboard interface is listed before its settings interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/EmulatedKeyboard.h"
#include "support/NubrelctlTest.h"
#include "support/WaitFor.h"

namespace {

using testsupport::RunResult;

// The line goes on after "on", so the tests look for this beginning and leave the rest uncompared.
constexpr const char* kReadingLine = "nubrelctl: reading the keys the converter sends on ";

class NubrelctlMonitorTest : public testsupport::NubrelctlTest {
protected:
    // Waits until the monitor started as "monitor" reads the keyboard interface (it says so
    // on stderr): what is typed from then on reaches it.
    void WaitUntilReading()
    {
        // Reads the captured stderr again until the line shows up. If it never does, the failure
        // prints what the monitor said instead.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile("monitor.err").find(kReadingLine) != std::string::npos; }))
            << ReadFile("monitor.err");
    }
    // Takes key names separated by spaces, with + joining keys struck together. A failed ASSERT
    // leaves this helper but not the test that called it.
    void Type(const std::string& words)
    {
        std::string error;
        const auto strokes = emukeyboard::ParseStrokes(words, error);
        ASSERT_TRUE(strokes) << error;
        ASSERT_TRUE(m_host.Type(*strokes));
    }
    void RomajiOutput(bool on)
    {
        FunctionSettings::Record record = m_host.Settings();
        std::uint8_t& third = FunctionSettings::At(record, FunctionSettings::kOption3);
        // Sets or clears the one bit and keeps the rest of the byte. As the record was read from
        // the converter first, its other settings go back unchanged.
        third = on ? third | FunctionSettings::kRomajiOutputMask : third & ~FunctionSettings::kRomajiOutputMask;
        m_host.SetSettings(record);
    }

    // Held as a member so that it covers each program a test starts. LC_ALL outranks LANG, so a
    // Japanese desktop cannot translate the line WaitUntilReading looks for or the errors compared
    // below.
    testsupport::EnvVar m_english{"LC_ALL", "C"};
};

TEST_F(NubrelctlMonitorTest, PrintsEachKeyPressAndTheKanaItsRomajiSpellsUntilTheCount)
{
    RomajiOutput(true);
    testsupport::ChildProcess monitor = Start({"monitor", "--count", "6"}, "monitor");
    WaitUntilReading();
    Type("L+W R+; Q 1 L+1");  // え, っ, 。, the key's own 1, ？ (Shift and /): the count ends in ？
    const RunResult run = Finish(monitor, "monitor");
    EXPECT_EQ(run.status, 0) << run.err;
    // L+W sends E, R+; sends L, T and U, Q sends the full stop and 1 itself: six presses. A kana
    // stands on the line of the press that completes it, so L and T have none and U carries っ. The
    // keys of ？ come after the sixth press and are not printed.
    EXPECT_EQ(run.out, "E\t0x08\tえ\n"
                       "L\t0x0F\n"
                       "T\t0x17\n"
                       "U\t0x18\tっ\n"
                       ".\t0x37\t。\n"
                       "1\t0x1E\n");
    // Position 0 means nothing, such as a warning, came before the line.
    EXPECT_EQ(run.err.find(kReadingLine), 0u);
}

TEST_F(NubrelctlMonitorTest, WithRomajiOutputOffTheKeysAreTheRemappedOnesAndNoKana)
{
    testsupport::ChildProcess monitor = Start({"monitor", "--count", "4"}, "monitor");
    WaitUntilReading();
    Type("L+W K 親指左 CTRL");
    const RunResult run = Finish(monitor, "monitor");
    EXPECT_EQ(run.status, 0) << run.err;
    // Four strokes give four lines: a thumb key or Ctrl struck alone counts as a press, while L+W
    // counts once, as W.
    EXPECT_EQ(run.out, "W\t0x1A\nK\t0x0E\n無変換\t0x8B\nCtrl\t0xE0\n");
}

#ifndef _WIN32
TEST_F(NubrelctlMonitorTest, CtrlCEndsItWithStatusZero)
{
    testsupport::ChildProcess monitor = Start({"monitor"}, "monitor");
    WaitUntilReading();
    Type("W");
    // The line has to arrive while the monitor still runs, which shows that output is not held
    // back until exit. Signalling earlier could end the program before W was printed.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile("monitor.out") == "W\t0x1A\n"; }));
    monitor.Signal(SIGINT);
    const RunResult run = Finish(monitor, "monitor");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "W\t0x1A\n");
}
#endif

TEST_F(NubrelctlMonitorTest, NoKeyboardInterfaceToReadIsToldAndExitsOne)
{
    m_host.Unplug();
    RunResult run = Nubrelctl({"monitor", "--count", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "nubrelctl: no keyboard to read: no converter found (vendor 0aed, product 0011)\n");

    // A converter without its keyboard interface.
    testsupport::EmulatedLink bare(m_temp.Path() + "/bare", EmulatedConverter(), KeyboardInterface::None);
    // The fixture's own converter is still unplugged, so the bare one is what the command finds.
    run = Nubrelctl({"monitor", "--count", "1"});
    EXPECT_EQ(run.status, 1);
#ifdef _WIN32
    ExpectOneErrorLine(run);
#else
    EXPECT_EQ(run.err, "nubrelctl: the converter shows no keyboard interface\n");
#endif
}

TEST_F(NubrelctlMonitorTest, ACountIsAWholeNumberFromOne)
{
    // In turn: no value, zero, not a number, negative, given twice, a stray argument, and --count
    // on a command that takes none.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"monitor", "--count"}, {"monitor", "--count", "0"}, {"monitor", "--count", "x"},
          {"monitor", "--count", "-1"}, {"monitor", "--count", "1", "--count", "2"}, {"monitor", "extra"},
          {"info", "--count", "1"}}) {
        const RunResult run = Nubrelctl(args);
        EXPECT_EQ(run.status, 64) << args.back();
        EXPECT_EQ(run.err.rfind("usage: nubrelctl ", 0), 0u) << run.err;
    }
}

// The keyboard interface listed before the settings interface (a lower hidrawN): every
// command still talks to the settings interface, and monitor reads the keyboard.
TEST_F(NubrelctlMonitorTest, TheKeyboardInterfaceListedFirstIsNeverTakenForSettings)
{
    // Leaves the converter made next as the one to be found.
    m_host.Unplug();
    testsupport::EmulatedLink first(m_temp.Path() + "/first", EmulatedConverter(), KeyboardInterface::BeforeSettings);
    RunResult run = Nubrelctl({"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("version:             NUBREL-EMU Ver1.00\n", 0), 0u) << run.out;
    run = Nubrelctl({"read-image", "image.bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile("image.bin").size(), kImageSize);

    testsupport::ChildProcess monitor = Start({"monitor", "--count", "1"}, "monitor");
    WaitUntilReading();
    std::string error;
    // Typed through this link's own host, since the fixture's Type goes to the unplugged one.
    ASSERT_TRUE(first.Host().Type(*emukeyboard::ParseStrokes("Q", error)));
    run = Finish(monitor, "monitor");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Q\t0x14\n");
}

}  // namespace
