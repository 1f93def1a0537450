// SPDX-License-Identifier: GPL-2.0-or-later
// Running nubrelctl as a user runs it, against an emulated converter (with its keyboard
// interface beside its settings interface): a temporary folder, the converter served where
// the link looks, a short reply bound, and the backup folder (XDG_STATE_HOME) inside the
// temporary folder, never the user's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/EmulatedLink.h"
#include "support/EnvVar.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace testsupport {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class NubrelctlTest : public ::testing::Test {
protected:
    // Runs nubrelctl with the arguments in the temporary folder (FILE names relative to it).
    RunResult Nubrelctl(const std::vector<std::string>& args, const std::string& name = "nubrelctl")
    {
        testsupport::ChildProcess process = Start(args, name);
        return Finish(process, name);
    }
    // Starts nubrelctl; its output goes to NAME.out and NAME.err in the temporary folder.
    testsupport::ChildProcess Start(const std::vector<std::string>& args, const std::string& name)
    {
        return testsupport::ChildProcess(NUBRELCTL_BINARY, args, m_temp.Path(), m_temp.Path() + "/" + name + ".out",
                                         m_temp.Path() + "/" + name + ".err");
    }
    RunResult Finish(testsupport::ChildProcess& process, const std::string& name)
    {
        RunResult run;
        run.status = process.Wait();
        run.out = ReadOutputText(m_temp.Path() + "/" + name + ".out");
        run.err = ReadOutputText(m_temp.Path() + "/" + name + ".err");
        return run;
    }
    void WriteFile(const std::string& name, const std::string& bytes) { WriteText(m_temp.Path() + "/" + name, bytes); }
    std::string ReadFile(const std::string& name) const { return testsupport::ReadFileText(m_temp.Path() + "/" + name); }
    static void ExpectOneErrorLine(const RunResult& run)
    {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.empty() ? '\0' : run.err.back(), '\n');
    }
    std::string StateHome() const { return m_temp.Path() + "/state"; }
    std::string BackupFolder() const { return StateHome() + "/nubrel/backups"; }

    // A short reply bound, so that a silent converter costs little; the emulator's replies
    // still come far within it.
    testsupport::EnvVar m_bound{"NUBREL_REPLY_TIMEOUT_MS", "300"};
    TempDir m_temp;
    testsupport::EnvVar m_stateHome{"XDG_STATE_HOME", StateHome()};
    // The converter as it is: its settings interface and its keyboard interface.
    EmulatedLink m_link{m_temp.Path() + "/emu", EmulatedConverter(), KeyboardInterface::AfterSettings};
    ServedHost& m_host = m_link.Host();
};

}  // namespace testsupport
