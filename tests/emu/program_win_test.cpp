// SPDX-License-Identifier: GPL-2.0-or-later
// The nubrel-emu.exe program: the pipe line it prints, nubrelctl.exe pointed at that pipe,
// the state it saves on quit, its usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emu/EmulatedConverter.h"
#include "emu/EmulatorPipeHost.h"
#include "format/ConfigFile.h"
#include "support/ChildProcess.h"
#include "support/EnvVar.h"
#include "support/FileText.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace {

class EmuProgramWinTest : public ::testing::Test {
protected:
    testsupport::ChildProcess Start(const std::vector<std::string>& args, const std::string& name,
                                    testsupport::ChildProcess::Input input = testsupport::ChildProcess::Input::Empty)
    {
        return testsupport::ChildProcess(NUBREL_EMU_BINARY, args, m_temp.Path(), Path(name + ".out"),
                                         Path(name + ".err"), input);
    }
    std::string Path(const std::string& name) const { return m_temp.Path() + "\\" + name; }

    testsupport::TempDir m_temp{"nubrel-emu-exe"};
};

// Started from a configuration with a state file that is not there yet, on a pipe it is
// told to use: it names that pipe and its keyboard pipe, nubrelctl reads the configuration's
// image through it, and quit saves the state.
TEST_F(EmuProgramWinTest, ServesItsPipeToNubrelctlAndSavesTheStateOnQuit)
{
    ConfigDocument document;
    document.config.record = {0xC3, 120, 0x0F, 0x08, 0x81, 0xE4, 0x2C, 1};
    for (std::size_t i = 0; i < kImageSize; ++i)
        document.config.image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    testsupport::WriteText(Path("mine.nubrel"), FormatConfigFile(document));
    const std::string pipe = "nubrel-emu-exe-test-" + std::to_string(::GetCurrentProcessId());

    testsupport::ChildProcess emu = Start({"--pipe", pipe, "--state", "converter.state", "--config", "mine.nubrel"},
                                          "emu", testsupport::ChildProcess::Input::Pipe);
    const std::string pipePath = "\\\\.\\pipe\\" + pipe;
    std::string out;
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        out = testsupport::ReadOutputText(Path("emu.out"));
        return std::count(out.begin(), out.end(), '\n') == 2;
    })) << testsupport::ReadFileText(Path("emu.err"));
    // Both pipes, the settings one listed first, and which is the keyboard's.
    ASSERT_EQ(out, std::string(EmulatorPipeHost::kEnvironmentVariable) + "=" + pipePath + ";" + pipePath +
                       "-keyboard\n" + EmulatorPipeHost::kKeyboardVariable + "=" + pipePath + "-keyboard\n");

    {
        testsupport::EnvVar device(EmulatorPipeHost::kEnvironmentVariable, pipePath);
        testsupport::ChildProcess ctl(NUBRELCTL_BINARY, {"read-image", "image.bin"}, m_temp.Path(), Path("ctl.out"),
                                      Path("ctl.err"));
        ASSERT_EQ(ctl.Wait(), 0) << testsupport::ReadFileText(Path("ctl.err"));
    }
    const std::string image = testsupport::ReadFileText(Path("image.bin"));
    EXPECT_EQ(image, std::string(document.config.image.bytes.begin(), document.config.image.bytes.end()));

    ASSERT_TRUE(emu.Send("silent\r\nanswer\r\nquit\r\n"));  // Windows line ends too
    EXPECT_EQ(emu.Wait(), 0) << testsupport::ReadFileText(Path("emu.err"));
    EXPECT_EQ(testsupport::ReadFileText(Path("emu.err")), "");
    EmulatedConverter saved;
    ASSERT_EQ(saved.LoadStateFile(Path("converter.state")), EmulatedConverter::LoadResult::Loaded);
    EXPECT_EQ(saved.Settings(), document.config.record);
    EXPECT_EQ(saved.Image(), document.config.image);
}

// The place is --pipe NAME: a folder argument, a --pipe without a name, an option given
// twice and an unknown one are usage errors.
TEST_F(EmuProgramWinTest, UsageErrorsExit64)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"C:\\converter"}, {"--pipe"}, {"--pipe", ""}, {"--pipe", "a", "--pipe", "b"},
          {"--bogus"}}) {
        testsupport::ChildProcess emu = Start(args, "emu");
        EXPECT_EQ(emu.Wait(), 64) << args[0];
        EXPECT_EQ(testsupport::ReadOutputText(Path("emu.err")),
                  "usage: nubrel-emu [--pipe NAME] [--state FILE] [--config FILE] [--keyboard-first]\n");
    }
}

}  // namespace
