// SPDX-License-Identifier: GPL-2.0-or-later
#include "ctl/WriteConfiguration.h"

#include <cstdio>
#include <optional>

#include "link/ConfigWrite.h"
#include "model/ConfigNames.h"
#include "model/FunctionSettings.h"
#include "ctl/Ctl.h"
#include "ctl/WriteInFlight.h"

namespace ctl {

// Turns a wanted configuration into a request for WriteConfig and reports the outcome as messages
// and an exit status. Both public writers fill a ConfigWriteRequest and hand it to Write, whose
// beforeWrite hook runs once the backup exists: it lists the changes, builds the note made here
// and starts catching signals. The same note ends a failed write's message and the advice given
// when a second signal stops the write. For a restore it names two files, the backup being written
// and the one just taken.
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

namespace {

// Runs the write path; listChanges: say what changes (and that the kept byte stays) once the
// backup is in place, before the first byte goes out.
int Write(ConverterSession& session, const ConverterSnapshot& snapshot, const ConfigWriteRequest& request,
          bool listChanges)
{
    using FunctionSettings::At;
    using FunctionSettings::kKeptByte;
    const BackupEntry* restoring = request.restoring ? &*request.restoring : nullptr;
    // Stays empty until the hook runs, so it also tells the code below whether a write was
    // started.
    std::optional<WriteInFlight> inFlight;
    // Declared out here because the failure messages need the text after the hook has returned.
    std::string note;
    const auto sayChanges = [&](const ConfigWriteResult& progress) {
        if (!listChanges)
            return;
        PrintChanges(progress.Changes());
        // The write leaves this byte alone, so a wanted value that differs gets a line of its own;
        // otherwise the user would expect it to change.
        if (At(request.wanted.record, kKeptByte) != At(snapshot.record, kKeptByte))
            std::printf(TrFormat("kept byte: stays the converter's own, %s\n"),
                        config_names::Hex(At(snapshot.record, kKeptByte)).c_str());
    };
    ConfigWriteHooks hooks;
    hooks.beforeWrite = [&](const ConfigWriteResult& progress) {
        sayChanges(progress);
        // A second signal can end the program through _exit, which does not flush stdio; without
        // this the list of changes could be lost.
        std::fflush(stdout);
        note = RestoreNote(*progress.backup, restoring);
        inFlight.emplace(note);
        return LinkStatus{};
    };
    Backups backups(Backups::DefaultFolder());
    const ConfigWriteResult result = WriteConfig(session, backups, snapshot, request, hooks);
    // A caught signal overrides the result, even a failure: after SIGINT (2) the status is 130
    // whatever was passed in.
    const auto finish = [&](int status) { return inFlight ? inFlight->Finish(status) : status; };
    switch (result.failure) {
    case ConfigWriteFailure::ReadFailed:
        return Failed("reading the converter failed: %s", result.readStatus);
    case ConfigWriteFailure::BackupFailed:
        Fail("nothing written to the converter: its configuration could not be backed up first: %s", result.error.Describe(UserLanguage()));
        return kExitCannotCreate;
    case ConfigWriteFailure::RecordFailed:
        Fail("nothing written to the converter: the restore could not be recorded first: %s", result.error.Describe(UserLanguage()));
        return kExitCannotCreate;
    case ConfigWriteFailure::WriteFailed:
        // Either write can be the one that failed; if it was not the settings, it was the image.
        if (result.applied.settings == WriteOutcome::Failed)
            return finish(Failed("writing the settings failed: %s", result.applied.status, note));
        return finish(Failed("writing the image failed: %s", result.applied.status, note));
    case ConfigWriteFailure::None:
        break;
    }
    if (!result.backup) {
        std::fputs(Tr("nothing to write: the converter holds this configuration already\n"), stdout);
        return kExitOk;
    }
    if (!inFlight)
        sayChanges(result);  // a restore that found nothing to write still took its backup
    // The converter already holds the configuration, so this failure is reported but does not
    // change the exit status.
    if (result.finishRecordError.Failed())
        Fail("the restore is done, but could not be recorded as done: %s",
             result.finishRecordError.Describe(UserLanguage()));
    if (result.plan.settings)
        std::fputs(Tr("settings written\n"), stdout);
    if (result.plan.image)
        std::fputs(Tr("image written and verified\n"), stdout);
    if (result.NothingToWrite())
        std::fputs(Tr("nothing to write: the converter holds this configuration already\n"), stdout);
    std::printf(TrFormat("backup of the configuration before: %s\n"), result.backup->path.c_str());
    // Puts these lines out before finish can add its own on stderr.
    std::fflush(stdout);
    return finish(kExitOk);
}

}  // namespace

int WriteConfiguration(ConverterSession& session, const ConverterSnapshot& snapshot, const ConverterConfig& wanted,
                       std::string_view before, const BackupEntry* restoring)
{
    ConfigWriteRequest request;
    request.wanted = wanted;
    request.before = std::string(before);
    if (restoring != nullptr)
        request.restoring = *restoring;
    return Write(session, snapshot, request, true);
}

int WriteWholeImage(ConverterSession& session, const ConverterSnapshot& snapshot, const ConfigImage& image)
{
    ConfigWriteRequest request;
    // Starting from the converter's own configuration keeps the settings equal, so the image is
    // the only thing left to write.
    request.wanted = snapshot.Config();
    request.wanted.image = image;
    request.before = "write-image";
    request.allImage = true;  // written and verified even when the converter holds it already
    return Write(session, snapshot, request, false);
}

}  // namespace ctl
