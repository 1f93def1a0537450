// Writing to the converter: the backup that comes first, what is said when a write fails
// after it, and the one function that writes a whole configuration (load, reset, restore).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/Backups.h"
#include "link/ConverterSession.h"
#include "model/ConverterConfig.h"

namespace ctl {

// Saves the converter's configuration, as just read, as the backup taken before the write
// `before`. Gives the backup, or nothing after saying that nothing was written and why.
std::optional<BackupEntry> BackUp(const ConverterSnapshot& snapshot, std::string_view before,
                                  std::string_view restoring = {});

// Said after a write that failed once its backup was made: the converter may hold part of
// the new configuration, and how to get back. After a restore of a backup that failed,
// "nubrelctl restore" writes that backup again.
std::string RestoreNote(const BackupEntry& backup, const BackupEntry* restoring = nullptr);

// Writes wanted onto the converter read as snapshot: the settings write when record bytes
// 3..9 differ, the verified image write when the image differs, nothing else; the backup
// first. When nothing differs nothing is written and no backup made, except for a restore,
// which records its backup anyway so that the next restore steps further back. A restore
// (restoring: the backup it writes) also keeps the restore record: unfinished from before
// the write until the write succeeded. Gives the exit status.
int WriteConfiguration(ConverterSession& session, const ConverterSnapshot& snapshot, const ConverterConfig& wanted,
                       std::string_view before, const BackupEntry* restoring = nullptr);

}  // namespace ctl
