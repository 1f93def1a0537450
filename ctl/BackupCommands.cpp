// SPDX-License-Identifier: GPL-2.0-or-later
// The automatic backups: backups lists them, restore writes one back onto the converter.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ctl/Commands.h"
#include "ctl/WriteConfiguration.h"

namespace ctl {

namespace {

// The backup a restore takes: a file named on the command line (a path, or a name in the
// backup folder), or the one the backups rule picks.
std::optional<BackupEntry> RestoreSource(const std::vector<std::string>& files)
{
    Backups backups(Backups::DefaultFolder());
    if (files.empty()) {
        // With no file named, RestoreTarget picks the entry, or fills error with the reason when
        // it gives none. The message is printed here, so the caller only has to turn an empty
        // result into its exit status.
        BackupError error;
        std::optional<BackupEntry> target = backups.RestoreTarget(error);
        if (!target)
            Fail("nothing to restore: %s", error.Describe(UserLanguage()));
        return target;
    }
    const std::string& given = files[0];
    std::string path = given;
    std::error_code ec;
    // A bare name that exists in the current directory is taken from there; otherwise it is looked
    // up in the backup folder. A path with a slash is used as given. The error code overload keeps
    // exists from throwing, and a check that fails counts as not found.
    if (given.find('/') == std::string::npos && !std::filesystem::exists(given, ec))
        path = backups.Folder() + "/" + given;
    const std::string name = std::filesystem::path(path).filename().string();
    std::optional<BackupEntry> entry = Backups::ParseName(name);
    if (!entry) {
        Fail("%s is not a backup (backups are named like 2026-01-31T09-15-00.000Z_CONVERTER.nubrel; "
             "nubrelctl load takes any configuration file)",
             given);
        return std::nullopt;
    }
    // ParseName saw just the file name, so the entry is told here where the file lies.
    entry->path = path;
    return entry;
}

}  // namespace

int ListBackups(Invocation&)
{
    const Backups backups(Backups::DefaultFolder());
    const std::vector<BackupEntry> all = backups.List();
    if (all.empty()) {
        std::printf(TrFormat("no backups in %s\n"),
                    backups.Folder().empty() ? Tr("(no folder: HOME is not set)") : backups.Folder().c_str());
        return kExitOk;
    }
    // An empty result is no failure here: the list is then printed with no line marked.
    const std::optional<BackupEntry> next = backups.RestoreTarget(nullptr);
    std::printf(TrFormat("backups in %s, newest first (* is what restore without an argument takes):\n"), backups.Folder().c_str());
    for (const BackupEntry& entry : all) {
        // A file that cannot be read keeps its line in the list, with "unreadable" as its note.
        const ConfigFileResult read = ReadConfigFile(entry.path, {.anyRecordValue = true});
        std::string note = Tr("unreadable");
        if (read.ok()) {
            note = read.document->backupBefore.empty() ? "" : Format("before %s", read.document->backupBefore);
            if (!read.document->backupRestoring.empty())
                note += Format(" of %s", read.document->backupRestoring);
        }
        const bool marked = next && next->name == entry.name;
        std::printf("%s %s  %s\n", marked ? "*" : " ", entry.name.c_str(), note.c_str());
    }
    return kExitOk;
}

int Restore(Invocation& run)
{
    // The backup is found and parsed before the converter is opened, so a wrong name or an
    // unreadable file ends in kExitUsage without a transfer.
    const std::optional<BackupEntry> source = RestoreSource(run.files());
    if (!source)
        return kExitUsage;
    const std::optional<ConfigDocument> document = ReadDocument(source->path, false, true);
    if (!document)
        return kExitUsage;
    std::printf(TrFormat("restoring %s\n"), source->path.c_str());
    // This fills the snapshot handed to WriteConfiguration below; on failure the message is
    // already printed.
    if (const int status = run.ReadConverter(); status != kExitOk)
        return status;
    return WriteConfiguration(run.Session(), run.Snapshot(), document->config, "restore", &*source);
}

}  // namespace ctl
