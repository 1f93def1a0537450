// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/ConfigWrite.h"

#include "model/Utf8.h"

// Planning compares records only after the converter's kept byte is put into the target, so a
// difference in that byte alone plans nothing. Writing then runs in a fixed order: state, plan,
// backup, restore record, hook, writes. Each stage that fails returns at once with its own failure
// code, so later stages can rely on the earlier ones.
ApplyPlan PlanWrite(const ConverterConfig& state, const ConverterConfig& target, bool allSettings, bool allImage)
{
    const ConverterConfig kept = WithKeptByteOf(target, state.record);
    ApplyPlan plan;
    if (allSettings || kept.record != state.record)
        plan.settings = kept.record;
    if (allImage || kept.image != state.image)
        plan.image = kept.image;
    return plan;
}

ConfigWriteResult WriteConfig(ConverterSession& session, Backups& backups,
                              const std::optional<ConverterSnapshot>& state, const ConfigWriteRequest& request,
                              const ConfigWriteHooks& hooks)
{
    ConfigWriteResult result;
    if (state) {
        // A supplied snapshot is used as it stands, with no read to confirm it, so a stale one
        // would skew both plan and backup.
        result.state = *state;
    } else if (result.readStatus = session.ReadAll(result.state); !result.readStatus) {
        result.failure = ConfigWriteFailure::ReadFailed;
        return result;
    }
    const ConverterConfig before = result.state.Config();
    result.target = WithKeptByteOf(request.wanted, before.record);
    result.plan = PlanWrite(before, result.target, request.allSettings, request.allImage);
    const bool restore = request.restoring.has_value();
    if (result.NothingToWrite() && !restore)
        return result;

    // The converter's configuration goes to the backups before anything is written.
    result.backup = backups.Save(before, ToUtf8(result.state.version), request.before,
                                 restore ? std::string_view(request.restoring->name) : std::string_view(),
                                 request.now, result.error);
    if (!result.backup) {
        result.failure = ConfigWriteFailure::BackupFailed;
        return result;
    }
    // This must follow the save, because the record refers to the new backup by name.
    if (restore && !backups.RecordRestore({result.backup->name, request.restoring->path, false}, result.error)) {
        result.failure = ConfigWriteFailure::RecordFailed;
        return result;
    }
    if (!result.NothingToWrite()) {
        const LinkStatus ready = hooks.beforeWrite ? hooks.beforeWrite(result) : LinkStatus{};
        if (ready) {
            result.applied = session.Apply(result.plan);
        } else {
            // Apply never ran, so its result is filled in here: settings takes the failure if
            // planned, since Apply sends it first, otherwise image does.
            result.applied.status = ready;
            (result.plan.settings ? result.applied.settings : result.applied.image) = WriteOutcome::Failed;
        }
        if (!result.applied.Succeeded()) {
            result.failure = ConfigWriteFailure::WriteFailed;
            return result;
        }
    }
    // A failed write has already returned, leaving the record unfinished; a restore with nothing
    // to write still gets here.
    if (restore)
        backups.RecordRestore({result.backup->name, request.restoring->path, true}, result.finishRecordError);
    return result;
}
