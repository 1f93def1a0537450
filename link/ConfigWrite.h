// SPDX-License-Identifier: GPL-2.0-or-later
// Writing a configuration to a converter, the one way every writer does it:
//   1. the converter's state: read now, or the snapshot the caller read at attach and kept
//      up to date with its own writes;
//   2. the plan from the difference: the settings write when the record differs apart from
//      the kept settings byte (which stays the converter's own), the image write (verified
//      by reading back) when the image differs;
//   3. the backup of the state in the backup folder; no backup, no write. A restore also
//      keeps its restore record, unfinished before the write and finished after it;
//   4. the writes (ConverterSession::Apply), and a result that says what was planned,
//      which backup was taken, what each write did and what failed.
// Runs on whatever thread drives the session; no Qt.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/Backups.h"
#include "link/ConverterSession.h"
#include "model/ConverterConfig.h"

// The writes that take a converter holding state to target. target's kept settings byte
// never counts: a settings write keeps the converter's own. A part asked for always
// (allSettings, allImage) is written whatever differs.
ApplyPlan PlanWrite(const ConverterConfig& state, const ConverterConfig& target, bool allSettings = false,
                    bool allImage = false);

struct ConfigWriteRequest {
    ConverterConfig wanted;
    // Which write the backup is taken before: "apply", "load", "reset", "restore", ...
    std::string before;
    // A restore: the backup it writes back. Its restore record is kept, and its backup is
    // taken even when nothing differs, so that the next restore steps further back.
    std::optional<BackupEntry> restoring;
    // Parts written whatever differs: a restore over a write that may have left part of
    // anything, or the parts a caller's own edits touched.
    bool allSettings = false;
    bool allImage = false;
    // The time the backup is named by.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

enum class ConfigWriteFailure {
    None,
    ReadFailed,    // the converter's state could not be read: no backup, nothing written
    BackupFailed,  // no backup: nothing written
    RecordFailed,  // a restore could not record itself first: nothing written
    WriteFailed,   // a write failed after the backup: the converter may hold part of target
};

struct ConfigWriteResult {
    ConfigWriteFailure failure = ConfigWriteFailure::None;
    ConverterSnapshot state;         // what the converter held before the write
    ConverterConfig target;          // the wanted configuration with the converter's kept byte
    ApplyPlan plan;
    std::optional<BackupEntry> backup;
    ApplyResult applied;             // the writes; NotSent both when nothing was written
    LinkStatus readStatus;           // ReadFailed: why
    BackupError error;               // BackupFailed, RecordFailed: why
    // The restore went through but could not be recorded as finished (the write stands).
    BackupError finishRecordError;

    bool Succeeded() const { return failure == ConfigWriteFailure::None; }
    // The converter held the target already: nothing was sent.
    bool NothingToWrite() const { return !plan.settings && !plan.image; }
    // What the write changes, item by item.
    std::vector<ConfigChange> Changes() const { return Diff(state.Config(), target); }
};

struct ConfigWriteHooks {
    // Called once the backup (and a restore's record) is in place, just before the first
    // byte goes to the converter; not called when nothing is written. It may ready the line
    // (open the converter again): a failed status stops the write before anything is sent,
    // reported as the first planned write failing with that status.
    std::function<LinkStatus(const ConfigWriteResult&)> beforeWrite;
};

// Writes request.wanted to the converter open in session. state: what the converter holds
// (read at attach); nothing: it is read first. When nothing differs and the write is no
// restore, nothing is backed up or written (NothingToWrite).
ConfigWriteResult WriteConfig(ConverterSession& session, Backups& backups,
                              const std::optional<ConverterSnapshot>& state, const ConfigWriteRequest& request,
                              const ConfigWriteHooks& hooks = {});
