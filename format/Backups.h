// SPDX-License-Identifier: GPL-2.0-or-later
// Automatic backups: before anything is written to a converter, its configuration as just
// read from it is saved as a configuration file in the backup folder. The newest 50 are
// kept. No device I/O here: the caller reads the converter and hands the result in.
//
// File names: TIME[-N]_CONVERTER.nubrel, for example
//   2026-12-16T00-36-19.123Z_NUBREL-EMU-Ver1.00.nubrel
// TIME is UTC to the millisecond; -N (2, 3, ... 99999) tells apart backups that would get the
// same time (past 99999 the next millisecond is taken); a name is created only where no file
// is, so two writers never replace each other's backup; CONVERTER is the converter's version text cut to letters, digits, '.' and
// '-'. Backups are ordered by (TIME, N); a new one always sorts after every existing one,
// even when the clock has gone back. The file header records which write the backup was
// taken before, and for a restore which backup was being restored.
//
// Which backup "restore" without an argument takes: it steps back through the states the
// converter had, one write at a time.
//   - When the newest backup was taken before some other write (load, reset, write-image,
//     Apply), that write is the one to undo: take the newest backup.
//   - When the newest backup was taken before a restore of backup T, that restore already
//     brought the converter back to T; take the newest backup older than T.
//     That holds only for a restore that finished: a restore also keeps a record (the
//     restore record, below) of the backup taken before it, the backup it writes and
//     whether the write finished. After a restore of T that failed or was interrupted,
//     the converter may hold part of T: take T again.
// So restoring twice goes two writes back and never bounces to the state the first
// restore replaced. A restore records its backup even when it finds nothing to write, so
// that the next step still moves back.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/ConfigFile.h"
#include "model/ConverterConfig.h"
#include "format/SafeFile.h"

// What the last restore did: the backup taken before it, the backup it writes (its path)
// and whether that write finished.
struct RestoreRecord {
    std::string backup;     // name of the backup taken before the restore
    std::string restoring;  // path of the backup being restored
    bool finished = false;
};

struct BackupEntry {
    std::string path;  // folder + "/" + name
    std::string name;
    std::chrono::sys_time<std::chrono::milliseconds> time;
    unsigned sequence = 1;  // N of the name, 1 without one

    bool NewerThan(const BackupEntry& other) const;
};

// Why a backup could not be saved, a restore not recorded, or no backup is there to restore.
struct BackupError {
    enum class Kind {
        None,
        NoFolder,          // neither XDG_STATE_HOME nor HOME (LOCALAPPDATA) names a folder
        CannotMakeFolder,  // folder could not be created (system)
        NoFreeName,        // every name a backup could take in folder is taken
        CannotWrite,       // the file could not be written (write)
        NoBackups,         // folder holds no backup
        NewestUnreadable,  // the newest backup, name (path), cannot be read (read)
        RestoreOfNoBackup, // the newest backup, name, was taken before restoring `restoring`, no backup name
        NothingOlder,      // no backup is older than name, which the last restore brought back
    };
    Kind kind = Kind::None;
    std::string folder{};
    std::string system{};
    FileWriteError write{};
    std::string name{};
    std::string path{};
    std::string restoring{};
    ConfigFileError read{};

    bool Failed() const { return kind != Kind::None; }
    // The English is what nubrelctl has always printed.
    std::string Describe(Language language = Language::English) const;
};

class Backups {
public:
    static constexpr std::size_t kKeep = 50;

    // The backups in folder, which is created when the first backup is saved.
    explicit Backups(std::string folder);

    // ${XDG_STATE_HOME}/nubrel/backups, with XDG_STATE_HOME taken only when it is an
    // absolute path; otherwise $HOME/.local/state/nubrel/backups (on Windows
    // %LOCALAPPDATA%\nubrel\backups). Empty when none of them is set.
    static std::string DefaultFolder();

    const std::string& Folder() const { return m_folder; }

    // Saves config, read from a converter whose version text is converterVersion, as the
    // backup taken before the write `before` ("load", "reset", "restore", "write-image",
    // "apply"); restoring names the backup a restore brings back. Then removes the oldest
    // backups beyond kKeep. Gives the new backup, or nothing with the reason in *error;
    // a caller that gets nothing must not write to the converter.
    std::optional<BackupEntry> Save(const ConverterConfig& config, std::string_view converterVersion,
                                    std::string_view before, std::string_view restoring,
                                    std::chrono::system_clock::time_point now, BackupError& error);
    // As above, with *error (when given) the English description.
    std::optional<BackupEntry> Save(const ConverterConfig& config, std::string_view converterVersion,
                                    std::string_view before, std::string_view restoring,
                                    std::chrono::system_clock::time_point now, std::string* error);

    // Every backup in the folder, newest first. Files whose names are not backup names are
    // left out (and never removed).
    std::vector<BackupEntry> List() const;

    // The backup "restore" without an argument takes (rule above), or nothing with the
    // reason in *error.
    std::optional<BackupEntry> RestoreTarget(BackupError& error) const;
    std::optional<BackupEntry> RestoreTarget(std::string* error) const;

    // The restore record, FOLDER/kRestoreRecordName: written (safely) before a restore
    // writes anything, with finished false, and again once the write succeeded. Gives false
    // with the reason in *error.
    static constexpr const char* kRestoreRecordName = "last-restore";
    bool RecordRestore(const RestoreRecord& record, BackupError& error) const;
    bool RecordRestore(const RestoreRecord& record, std::string* error) const;
    // The record, or nothing when there is none or it cannot be read.
    std::optional<RestoreRecord> LastRestore() const;

    // The name a backup gets, without the folder: time, sequence and converter.
    static std::string FileName(std::chrono::sys_time<std::chrono::milliseconds> time, unsigned sequence,
                                std::string_view converterVersion);
    // Reads a backup name back; nothing for any other name.
    static std::optional<BackupEntry> ParseName(std::string_view name);

    // The largest N a name carries.
    static constexpr unsigned kMaxSequence = 99999;

private:
    // The backup an unfinished restore was writing, when newest is the backup taken before
    // that restore and the file is still there.
    std::optional<BackupEntry> UnfinishedRestore(const BackupEntry& newest) const;
    // Naming: the first name a new backup tries (sorting after every backup listed), the
    // one after it, and the creation that takes the first name no file has.
    BackupEntry FirstCandidate(std::chrono::system_clock::time_point now) const;
    static BackupEntry NextCandidate(BackupEntry entry);
    std::optional<BackupEntry> CreateNew(std::string_view content, std::string_view converterVersion,
                                         std::chrono::system_clock::time_point now, BackupError& error) const;

    std::string m_folder;
};
