/*
 * Writes a whole configuration to the converter and keeps a way back in case the transfer fails.
 * WriteConfiguration compares what is wanted with the snapshot, plans the parts that differ, saves
 * a backup and hands the plan to the session. A restore is also recorded, once before the transfer
 * and once after it. RestoreNote's text is built before the transfer, because the in-flight guard
 * needs it as well as the failure messages.
 */
#include "tools/ctl/WriteConfiguration.h"

#include <chrono>
#include <cstdio>

#include "link/TextCodec.h"
#include "model/ConfigNames.h"
#include "model/FunctionSettings.h"
#include "model/Utf8.h"
#include "tools/ctl/Ctl.h"
#include "tools/ctl/WriteInFlight.h"

namespace ctl {

std::optional<BackupEntry> BackUp(const ConverterSnapshot& snapshot, std::string_view before, std::string_view restoring)
{
    Backups backups(Backups::DefaultFolder());
    std::string error;
    std::optional<BackupEntry> saved = backups.Save(ConfigOf(snapshot), ToUtf8(snapshot.version), before, restoring,
                                                    std::chrono::system_clock::now(), &error);
    if (!saved)
        Fail("nothing written to the converter: its configuration could not be backed up first: %s", error);
    return saved;
}

std::string RestoreNote(const BackupEntry& backup, const BackupEntry* restoring)
{
    if (restoring != nullptr)
        return Format("; the converter may hold part of %s: nubrelctl restore writes it again (the configuration "
                      "from before this restore is in %s)",
                      restoring->path, backup.path);
    return Format("; the converter may hold part of the new configuration; the configuration from before is in %s "
                  "(nubrelctl restore writes it back)",
                  backup.path);
}

int WriteConfiguration(ConverterSession& session, const ConverterSnapshot& snapshot, const ConverterConfig& wanted,
                       std::string_view before, const BackupEntry* restoring)
{
    using FunctionSettings::At;
    using FunctionSettings::kKeptByte;
    // This comes before the comparisons: when the kept byte is the one difference, target.record
    // equals snapshot.record and no settings write is planned.
    const ConverterConfig target = WithConvertersKeptByte(wanted, snapshot);
    ApplyPlan plan;
    if (target.record != snapshot.record)
        plan.settings = target.record;
    if (target.image != snapshot.image)
        plan.image = target.image;
    // In a restore both parts may be unset: a source equal to what the converter holds still gets
    // a new backup, an Apply with an empty plan and both restore records.
    const bool written = plan.settings || plan.image;
    if (!written && restoring == nullptr) {
        std::fputs(Tr("nothing to write: the converter holds this configuration already\n"), stdout);
        return kExitOk;
    }
    const std::optional<BackupEntry> backup =
        BackUp(snapshot, before, restoring != nullptr ? std::string_view(restoring->name) : std::string_view());
    if (!backup)
        return kExitCannotCreate;
    Backups backups(Backups::DefaultFolder());
    // The record names the new backup, so it can be made only after BackUp; false marks the
    // restore as unfinished, and that stands if the transfer is cut off.
    if (restoring != nullptr) {
        std::string error;
        if (!backups.RecordRestore({backup->name, restoring->path, false}, &error)) {
            Fail("nothing written to the converter: the restore could not be recorded first: %s", error);
            return kExitCannotCreate;
        }
    }
    PrintChanges(Diff(ConfigOf(snapshot), target));
    if (At(wanted.record, kKeptByte) != At(snapshot.record, kKeptByte))
        std::printf(TrFormat("kept byte: stays the converter's own, %s\n"), config_names::Hex(At(snapshot.record, kKeptByte)).c_str());
    // Puts the list of changes out before the transfer starts, so it is not lost in the buffer if
    // the process ends abruptly during the write.
    std::fflush(stdout);
    const std::string note = RestoreNote(*backup, restoring);
    // Each return from here on goes through Finish, so the guard can change the exit status.
    const WriteInFlight inFlight(note);
    const ApplyResult result = session.Apply(plan);
    if (result.settings == WriteOutcome::Failed)
        return inFlight.Finish(Failed("writing the settings failed: %s", result.status, note));
    if (result.image == WriteOutcome::Failed)
        return inFlight.Finish(Failed("writing the image failed: %s", result.status, note));
    // Reached when neither part failed. A record that cannot be made is reported, but the status
    // stays kExitOk because the write itself is done.
    if (restoring != nullptr) {
        std::string error;
        if (!backups.RecordRestore({backup->name, restoring->path, true}, &error))
            Fail("the restore is done, but could not be recorded as done: %s", error);
    }
    if (plan.settings)
        std::fputs(Tr("settings written\n"), stdout);
    if (plan.image)
        std::fputs(Tr("image written and verified\n"), stdout);
    if (!written)
        std::fputs(Tr("nothing to write: the converter holds this configuration already\n"), stdout);
    std::printf(TrFormat("backup of the configuration before: %s\n"), backup->path.c_str());
    std::fflush(stdout);
    return inFlight.Finish(kExitOk);
}

}  // namespace ctl
