// SPDX-License-Identifier: GPL-2.0-or-later
// The nubrel-emu program: the lines it prints, its control commands and its clean-up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emu/EmulatedConverter.h"
#include "format/ConfigFile.h"
#include "link/HidDevice.h"
#include "link/KeyboardReader.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

// nubrel-emu started with pipes on stdin, stdout and stderr.
class EmulatorProcess {
public:
    // A pipe2 failure returns early with m_pid still -1, so Started() is false. Tests check
    // Started() because a constructor cannot use ASSERT.
    explicit EmulatorProcess(const std::vector<std::string>& args)
    {
        int in[2], out[2], err[2];
        // Close-on-exec drops the original descriptors at execv, while the dup2 copies on 0, 1 and
        // 2 stay open. Without the flag the child would inherit the write end of its own stdin and
        // CloseInput would not give it an end of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        // In the child, a failed execv ends in _exit(127), which skips the test program's own exit
        // handlers and buffers; Wait then reports 127.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            // The array holds pointers into args rather than copies, which is enough because args
            // outlives the execv call.
            std::vector<char*> argv{const_cast<char*>(NUBREL_EMU_BINARY)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(NUBREL_EMU_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        // The parent has just closed the child's ends. Were out[1] or err[1] still open here,
        // reads of stdout and stderr would not meet end of file after the child exits.
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
    }
    // A test that stops at a failed ASSERT leaves the child running, so it is killed and reaped
    // here. m_exited guards against signalling a process number that Wait has already given back
    // to the system.
    ~EmulatorProcess()
    {
        CloseInput();
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_out, m_err})
            if (fd >= 0)
                ::close(fd);
    }

    // True once fork has worked, which says nothing about execv: a program that could not be run
    // shows up as exit status 127.
    bool Started() const { return m_pid > 0; }
    // Needs Started() to hold and Wait not to have reaped the child, since kill with -1 addresses
    // every process the user may signal.
    void Signal(int sig) { ::kill(m_pid, sig); }
    // A failed ASSERT_EQ returns from Send only; the calling test goes on, marked as failed.
    void Send(const std::string& text) { ASSERT_EQ(::write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    // May be called more than once: m_in becomes -1, so the destructor's call after a test's own
    // does not close a descriptor number that has been reused.
    void CloseInput()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }
    // Reads stdout until it holds `lines` lines or the wait ends.
    std::string ReadLines(int lines)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + testsupport::kWaitBound;
        while (std::count(text.begin(), text.end(), '\n') < lines && std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 100 ms lets the loop look at the deadline again even when the
            // child prints nothing.
            pollfd pfd{m_out, POLLIN, 0};
            if (::poll(&pfd, 1, 100) != 1)
                continue;
            char chunk[256];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            // When the child has closed stdout, poll still returns 1 and read gives 0, so the loop
            // ends at once instead of spinning until the deadline.
            if (n <= 0)
                break;
            text.append(chunk, static_cast<std::size_t>(n));
        }
        // The text may be short after a timeout, or hold more than was asked for if a chunk
        // brought extra lines, so callers compare it or count its lines.
        return text;
    }
    // Waits (bounded) for the exit; gives the exit status or -1.
    int Wait(std::chrono::milliseconds bound = testsupport::kWaitBound)
    {
        int status = 0;
        // WNOHANG makes each try return at once. The try that succeeds also reaps the child, and
        // status is filled in by that same call.
        m_exited = testsupport::WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, bound);
        if (!m_exited)
            return -1;
        // Death by a signal gives -1, just as a timeout does, so a caller expecting a real exit
        // status fails in both cases.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reads up to end of file, so it blocks while the child holds stderr open: call it after Wait
    // has seen the exit. The text is consumed, and a second call returns an empty string.
    std::string ErrorText()
    {
        std::string text;
        char chunk[256];
        ssize_t n;
        while ((n = ::read(m_err, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
};

class EmuBinaryTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir{"nubrel-emu-bin"};
    // Initialised from m_dir, so it has to stay declared after it.
    const std::string m_temp = m_dir.Path();
};

TEST_F(EmuBinaryTest, PrintsTheFoldersTakesCommandsAndCleansUpOnQuit)
{
    const std::string root = m_temp + "/converter";
    EmulatorProcess emu({root});
    ASSERT_TRUE(emu.Started());
    // The whole text is compared, so another line ahead of these two, or a different order, fails
    // as well.
    EXPECT_EQ(emu.ReadLines(2), "NUBREL_SYSFS=" + root + "/sys\nNUBREL_DEVDIR=" + root + "/dev\n");
    EXPECT_TRUE(fs::exists(root + "/sys/class/hidraw/hidraw0/device/uevent"));
    EXPECT_TRUE(fs::is_symlink(root + "/dev/hidraw0"));

    // One write carries all four lines. The exit status 0 below shows that the unknown word in the
    // middle did not keep the later quit from being read.
    emu.Send("unplug\nbogus\nplug\nquit\n");
    EXPECT_EQ(emu.Wait(), 0);
    EXPECT_NE(emu.ErrorText().find("unknown command \"bogus\""), std::string::npos);
    EXPECT_FALSE(fs::exists(root));
}

// The converter's keyboard interface listed after its settings interface, or before it with
// --keyboard-first: the link finds each where it is, and a type line sends the keys the
// stored configuration gives; a word that names no key types nothing of its line.
TEST_F(EmuBinaryTest, TypesOnItsKeyboardInterfaceListedAfterOrBeforeTheSettingsOne)
{
    // Both passes use the same root, so the first emulator must have quit and removed its tree
    // before the second one starts.
    for (const bool keyboardFirst : {false, true}) {
        SCOPED_TRACE(keyboardFirst);
        const std::string root = m_temp + "/converter";
        std::vector<std::string> args{root};
        if (keyboardFirst)
            args.push_back("--keyboard-first");
        EmulatorProcess emu(args);
        ASSERT_TRUE(emu.Started());
        const std::string lines = emu.ReadLines(2);
        ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
        // CHidDevice and KeyboardReader are given no folder below; this override, in force until
        // the end of the pass, points them at the emulator's tree.
        testsupport::EnvOverride env(root + "/sys", root + "/dev");
        std::string settings;
        EXPECT_EQ(CHidDevice().FindDevice(0x0AED, 0x0011, settings), 1);
        // The interface listed first takes hidraw0: by default that is the settings one, and with
        // --keyboard-first it moves to hidraw1.
        EXPECT_EQ(settings, root + (keyboardFirst ? "/dev/hidraw1" : "/dev/hidraw0"));
        KeyboardReader reader;
        ASSERT_TRUE(reader.OpenFirst());
        EXPECT_EQ(reader.Path(), root + (keyboardFirst ? "/dev/hidraw0" : "/dev/hidraw1"));

        // The first line names two good keys before Bogus and must still type nothing. Had its W
        // gone out, the list below would begin with 0x1A and then another letter instead of 0x1A,
        // 0x2C, the HID usages of W and the space bar.
        emu.Send("type W \"T ENTER\" Bogus\ntype W 空白\n");
        std::vector<std::uint8_t> pressed;
        testsupport::WaitUntil([&] {
            // Events arrive over several reads, so presses are gathered across them; releases are
            // skipped because only the order of the presses matters.
            for (const KeyEvent& event : reader.Read(std::chrono::milliseconds(20)).events) {
                if (event.pressed)
                    pressed.push_back(event.usage);
            }
            return pressed.size() >= 2;
        });
        EXPECT_EQ(pressed, (std::vector<std::uint8_t>{0x1A, 0x2C}));
        emu.Send("quit\n");
        EXPECT_EQ(emu.Wait(), 0);
        EXPECT_NE(emu.ErrorText().find("type: no key is labelled Bogus; nothing typed"), std::string::npos);
    }
}

TEST_F(EmuBinaryTest, TerminationSignalsCleanUpToo)
{
    for (int sig : {SIGTERM, SIGINT}) {
        const std::string root = m_temp + "/converter";
        EmulatorProcess emu({root});
        ASSERT_TRUE(emu.Started());
        const std::string lines = emu.ReadLines(2);  // the tree is complete once these are out
        ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
        emu.Signal(sig);
        // The emulator has to catch the signal and exit by itself with 143 for SIGTERM (15) or 130
        // for SIGINT (2). If the signal killed it outright, Wait would give -1.
        EXPECT_EQ(emu.Wait(), 128 + sig);
        EXPECT_FALSE(fs::exists(root));
    }
}

TEST_F(EmuBinaryTest, UsageErrorsExit64)
{
    // In order: no root, an option without its value, a second folder argument, an unknown option,
    // and an option given twice.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {m_temp, "--state"}, {m_temp, "extra"}, {m_temp, "--bogus"},
          {m_temp, "--config", "a", "--config", "b"}}) {
        EmulatorProcess emu(args);
        ASSERT_TRUE(emu.Started());
        EXPECT_EQ(emu.Wait(), 64);
        EXPECT_NE(emu.ErrorText().find("usage: nubrel-emu ROOT [--state FILE]"), std::string::npos);
    }
}

TEST_F(EmuBinaryTest, DamagedStateFileIsKeptAsideAndFactoryStateSavedAtExit)
{
    // Each damaged file is kept beside those kept before: .damaged, then .damaged.1.
    const std::string state = m_temp + "/converter.state";
    // The first text has two record bytes where a record holds eight; the second has no record
    // line and a single image byte.
    const std::string damaged[] = {"NUBREL-EMU-STATE 1\nrecord 5A 32\n", "NUBREL-EMU-STATE 1\nimage 00\n"};
    const std::string asides[] = {state + ".damaged", state + ".damaged.1"};
    for (const std::string& content : damaged) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the emulator starts. In the second pass it overwrites the state saved by the
        // first emulator's exit.
        std::ofstream(state) << content;
        EmulatorProcess emu({m_temp + "/converter", "--state", state});
        ASSERT_TRUE(emu.Started());
        // The text is not needed; the call waits until the emulator is up before its input ends.
        emu.ReadLines(2);
        emu.CloseInput();  // end of input quits
        EXPECT_EQ(emu.Wait(), 0);
        EXPECT_NE(emu.ErrorText().find("damaged"), std::string::npos);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        std::ifstream aside(asides[i]);
        std::stringstream kept;
        kept << aside.rdbuf();
        // Checked after both runs, so the first file is also shown to have survived the second one
        // being set aside.
        EXPECT_EQ(kept.str(), damaged[i]) << asides[i];
    }
    EmulatedConverter saved;
    // Makes the image differ from the factory one, so that the comparison below can hold only
    // through what was loaded.
    saved.SetImage({});
    EXPECT_EQ(saved.LoadStateFile(state), EmulatedConverter::LoadResult::Loaded);
    EXPECT_EQ(saved.Image(), EmulatedConverter().Image());
    EXPECT_EQ(saved.Settings(), EmulatedConverter().Settings());
}

// The converter starts from a configuration file, kept byte included, and a state file
// given beside it receives that configuration; a file that does not read whole stops the
// emulator before it starts and leaves the state file alone.
TEST_F(EmuBinaryTest, StartsFromAConfigurationFile)
{
    ConfigDocument document;
    document.config.record = {0xC3, 120, 0x0F, 0x08, 0x81, 0xE4, 0x2C, 1};
    // Values wrap at 256: byte 36 is 252 and byte 37 is 259 - 256 = 3. Neighbouring bytes differ,
    // so a shifted image would not match.
    for (std::size_t i = 0; i < kImageSize; ++i)
        document.config.image[i] = static_cast<std::uint8_t>(i * 7);
    const std::string config = m_temp + "/mine.nubrel";
    std::ofstream(config) << FormatConfigFile(document);
    const std::string state = m_temp + "/converter.state";
    {
        // A valid state file with another image is already there, so the checks below show that
        // the configuration wins over the stored state.
        EmulatedConverter other;
        other.SetImage({});
        ASSERT_TRUE(other.SaveStateFile(state));
    }

    EmulatorProcess emu({m_temp + "/converter", "--state", state, "--config", config});
    ASSERT_TRUE(emu.Started());
    emu.ReadLines(2);
    emu.CloseInput();
    EXPECT_EQ(emu.Wait(), 0) << emu.ErrorText();
    EmulatedConverter saved;
    ASSERT_EQ(saved.LoadStateFile(state), EmulatedConverter::LoadResult::Loaded);
    EXPECT_EQ(saved.Settings(), document.config.record);
    EXPECT_EQ(saved.Image(), document.config.image);

    // Overwrites the good configuration. The unknown name stands on the fourth line, which is
    // where the :4: in the expected message comes from.
    std::ofstream(config) << "format = \"nubrel-configuration\"\nversion = 1\n[keys]\n\"ESC\" = \"Escape\"\n";
    // Keeps the raw text rather than a loaded state, so even a rewrite with the same meaning but
    // other characters would be noticed.
    const std::string before = [&] {
        std::ifstream in(state);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    EmulatorProcess bad({m_temp + "/converter", "--state", state, "--config", config});
    ASSERT_TRUE(bad.Started());
    // Its input is still open and no quit was sent, so the emulator must end by itself because of
    // the bad file.
    EXPECT_EQ(bad.Wait(), 65);
    EXPECT_NE(bad.ErrorText().find(config + ":4: unknown key name \"Escape\""), std::string::npos);
    EXPECT_FALSE(fs::exists(m_temp + "/converter"));
    std::ifstream in(state);
    std::stringstream after;
    after << in.rdbuf();
    EXPECT_EQ(after.str(), before);
}

}  // namespace
