// SPDX-License-Identifier: GPL-2.0-or-later
// The one write path against the emulated converter: the plan from the difference, the
// backup before the first byte (no backup, no write), a verification failure reported with
// its backup, a restore's record, and the kept settings byte that stays the converter's.
#include <gtest/gtest.h>

#include <fstream>

#include "link/ConfigWrite.h"
#include "support/EmulatedLink.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"
#include "format/ConfigFile.h"

namespace {

using namespace FunctionSettings;
using testsupport::TempDir;
using Failure = ConfigWriteFailure;

constexpr int kBoundMs = 300;

// KeptByteOnly makes the wanted record differ from the held one in a byte that must not count as a
// difference, so its case expects the same empty plan as None.
enum class Change { None, KeptByteOnly, Settings, Image, Both };
// The faults strike at different moments. NoBackupFolder is set up before WriteConfig is called
// and Silent right before the call, while Nack, ReadBackDiffers and LineNotReady come from the
// beforeWrite hook, when the backup already exists.
enum class Fault { None, NoBackupFolder, Nack, ReadBackDiffers, Silent, LineNotReady };

struct WriteCase {
    const char* name;
    Change change;
    bool restore;
    bool readFirst;  // no snapshot handed in: the state is read
    Fault fault;
    Failure failure;
    // The plan is expected even where it is never carried out, as in NoBackupNoWrite. Only after a
    // failed read is it empty in spite of a wanted change, since there is no held state to compare
    // with.
    bool settingsPlanned;
    bool imagePlanned;
    bool backup;  // a backup was taken
};

const WriteCase kCases[] = {
    {"SettingsOnly", Change::Settings, false, false, Fault::None, Failure::None, true, false, true},
    {"ImageOnly", Change::Image, false, false, Fault::None, Failure::None, false, true, true},
    {"BothReadFirst", Change::Both, false, true, Fault::None, Failure::None, true, true, true},
    // Nothing differs: no backup, nothing sent.
    {"NothingToWrite", Change::None, false, false, Fault::None, Failure::None, false, false, false},
    {"KeptByteIsNoDifference", Change::KeptByteOnly, false, false, Fault::None, Failure::None, false, false, false},
    // A restore records its backup even then, so that the next restore steps further back.
    {"RestoreOfTheSame", Change::None, true, false, Fault::None, Failure::None, false, false, true},
    {"Restore", Change::Both, true, false, Fault::None, Failure::None, true, true, true},
    {"NoBackupNoWrite", Change::Both, false, false, Fault::NoBackupFolder, Failure::BackupFailed, true, true, false},
    {"NoBackupNoRestore", Change::Both, true, false, Fault::NoBackupFolder, Failure::BackupFailed, true, true, false},
    {"SettingsRefused", Change::Both, false, false, Fault::Nack, Failure::WriteFailed, true, true, true},
    {"VerificationFails", Change::Image, false, false, Fault::ReadBackDiffers, Failure::WriteFailed, false, true, true},
    {"RestoreVerificationFails", Change::Image, true, false, Fault::ReadBackDiffers, Failure::WriteFailed, false, true,
     true},
    // The caller could not ready the line (reopen the converter): nothing is sent.
    {"LineNotReady", Change::Both, false, false, Fault::LineNotReady, Failure::WriteFailed, true, true, true},
    {"ReadFails", Change::Both, false, true, Fault::Silent, Failure::ReadFailed, false, false, false},
};

class ConfigWriteTest : public ::testing::TestWithParam<WriteCase> {
protected:
    // What the test wants written.
    ConverterConfig Wanted(Change change, const ConverterConfig& held) const
    {
        // Starting from the held state keeps every byte equal except those the case changes on
        // purpose.
        ConverterConfig wanted = held;
        if (change == Change::KeptByteOnly)
            At(wanted.record, kKeptByte) ^= 0x01;
        // Unlike the XOR changes, which always give a new value, this one is a difference only
        // while the held value is not 99.
        if (change == Change::Settings || change == Change::Both)
            At(wanted.record, kJudgementTime) = 99;
        if (change == Change::Image || change == Change::Both)
            wanted.image[100] ^= 0xFF;
        return wanted;
    }

    // The order of these members matters: the link and the backup folder take their paths from
    // m_temp, and m_host refers into m_link. Destruction runs in reverse, so the session goes
    // before the link it talks to, and the directory goes last.
    TempDir m_temp;
    testsupport::EmulatedLink m_link{m_temp.Path() + "/emu"};
    testsupport::ServedHost& m_host = m_link.Host();
    ConverterSession m_session{kBoundMs};
    std::string m_folder = m_temp.Path() + "/backups";
};

TEST_P(ConfigWriteTest, BacksUpFirstThenWritesThePlan)
{
    const WriteCase& c = GetParam();
    ASSERT_TRUE(m_session.OpenFirst());
    ConverterSnapshot attached;
    // Read before a fault is set, so that held is a sound baseline for every later comparison,
    // including the cases that hand no snapshot to WriteConfig.
    ASSERT_TRUE(m_session.ReadAll(attached));
    const ConverterConfig held = attached.Config();

    ConfigWriteRequest request;
    request.wanted = Wanted(c.change, held);
    request.before = c.restore ? "restore" : "apply";
    if (c.restore) {
        // The backup being restored: any earlier backup will do.
        Backups earlier(m_temp.Path() + "/earlier");
        std::string error;
        request.restoring = earlier.Save(request.wanted, "V", "apply", {}, request.now, &error);
        ASSERT_TRUE(request.restoring) << error;
    }
    // A plain file at that path keeps a directory from being created there, so the backup cannot
    // be saved. The temporary stream is closed at the end of the statement, before Backups gets
    // the path.
    if (c.fault == Fault::NoBackupFolder)
        std::ofstream(m_folder) << "a file where the folder goes";
    Backups backups(m_folder);

    bool hooked = false;
    ConfigWriteHooks hooks;
    // Runs inside WriteConfig, between the backup and the first byte, which makes it the one place
    // where that order can be observed. It also arms the faults that must hit the write and not
    // the backup.
    hooks.beforeWrite = [&](const ConfigWriteResult& planned) {
        hooked = true;
        // The backup is there and the converter untouched when the first byte goes out.
        EXPECT_TRUE(planned.backup);
        if (planned.backup) {
            const ConfigFileResult read = ReadConfigFile(planned.backup->path);
            EXPECT_TRUE(read.ok());
            if (read.ok()) {
                EXPECT_EQ(read.document->config, held);
            }
        }
        EXPECT_EQ(m_host.Image(), held.image);
        EXPECT_EQ(m_host.Settings(), held.record);
        switch (c.fault) {
        case Fault::Nack: m_host.Nack(); break;
        case Fault::ReadBackDiffers: m_host.Corrupt(); break;
        case Fault::LineNotReady: return LinkStatus{LinkError::Gone, 0};
        default: break;
        }
        return LinkStatus{};
    };
    // Set only after the snapshot above was read. In the ReadFails case no snapshot is passed, so
    // WriteConfig has to read for itself and meets the silence.
    if (c.fault == Fault::Silent)
        m_host.Silent();

    const ConfigWriteResult result =
        WriteConfig(m_session, backups, c.readFirst ? std::nullopt : std::optional(attached), request, hooks);

    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.plan.settings.has_value(), c.settingsPlanned);
    EXPECT_EQ(result.plan.image.has_value(), c.imagePlanned);
    EXPECT_EQ(result.backup.has_value(), c.backup);
    EXPECT_EQ(backups.List().size(), c.backup ? 1U : 0U);
    // The hook needs both a backup and something to send. RestoreOfTheSame has a backup but an
    // empty plan, and NoBackupNoWrite has a plan but no backup, so in neither is it called.
    EXPECT_EQ(hooked, c.backup && (c.settingsPlanned || c.imagePlanned));
    // The converter keeps its own kept byte, whatever was wanted.
    if (c.failure != Failure::ReadFailed) {
        EXPECT_EQ(At(result.target.record, kKeptByte), At(held.record, kKeptByte));
    }

    m_host.Answer();
    switch (c.failure) {
    case Failure::None:
        EXPECT_EQ(m_host.Settings(), result.target.record);
        EXPECT_EQ(m_host.Image(), result.target.image);
        EXPECT_TRUE(result.applied.Succeeded());
        break;
    // What the converter holds after a refused or failed write is left unchecked here, because the
    // fault may strike once bytes have gone out. Only LineNotReady can promise an untouched image.
    case Failure::WriteFailed:
        EXPECT_FALSE(result.applied.Succeeded());
        EXPECT_NE(result.applied.status.error, LinkError::None);
        if (c.fault == Fault::LineNotReady) {
            // The settings count as Failed and not as NotSent, although the hook stopped the write
            // before anything was sent.
            EXPECT_EQ(result.applied.settings, WriteOutcome::Failed);
            EXPECT_EQ(m_host.Image(), held.image);
        }
        break;
    case Failure::ReadFailed:
        EXPECT_FALSE(result.readStatus);
        // A failed read then shares the checks of a failed backup: both end before the hook, so
        // the converter must be unchanged and both outcomes NotSent.
        [[fallthrough]];
    default:
        // Nothing written.
        EXPECT_EQ(m_host.Settings(), held.record);
        EXPECT_EQ(m_host.Image(), held.image);
        EXPECT_EQ(result.applied.settings, WriteOutcome::NotSent);
        EXPECT_EQ(result.applied.image, WriteOutcome::NotSent);
        break;
    }

    // NoBackupNoRestore is left out, as it has no backup to name in a record.
    if (c.restore && result.backup) {
        const std::optional<RestoreRecord> record = backups.LastRestore();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->backup, result.backup->name);
        EXPECT_EQ(record->restoring, request.restoring->path);
        // A restore with nothing to send still counts as finished, as in RestoreOfTheSame.
        // RestoreVerificationFails leaves a record too, but an unfinished one.
        EXPECT_EQ(record->finished, c.failure == Failure::None);
    }
}

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigWriteTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlanWrite, SettingsOnlyWhenTheRecordDiffersApartFromTheKeptByte)
{
    const ConverterConfig held = ConverterConfig::Factory();
    ConverterConfig target = held;
    // The target keeps this value to the end of the test, so each planned record below shows
    // whether the held byte replaced it.
    At(target.record, kKeptByte) = 0x77;
    EXPECT_FALSE(PlanWrite(held, target).settings);
    EXPECT_FALSE(PlanWrite(held, target).image);
    // The two flags ask for the settings and the image even when nothing differs. The forced
    // record must still carry the held kept byte and not 0x77.
    const ApplyPlan whole = PlanWrite(held, target, true, true);
    ASSERT_TRUE(whole.settings);
    EXPECT_EQ(At(*whole.settings, kKeptByte), At(held.record, kKeptByte));
    ASSERT_TRUE(whole.image);
    // Each flag acts on its own part: with false and true, the image is planned and the settings
    // are not.
    EXPECT_FALSE(PlanWrite(held, target, false, true).settings);
    EXPECT_TRUE(PlanWrite(held, target, false, true).image);
    // One flipped bit outside the kept byte is enough to plan the settings without a flag. The
    // record now differs in two places, yet only the option may reach the converter.
    At(target.record, kOption2) ^= 0x01;
    ASSERT_TRUE(PlanWrite(held, target).settings);
    EXPECT_EQ(At(*PlanWrite(held, target).settings, kKeptByte), At(held.record, kKeptByte));
}

}  // namespace
