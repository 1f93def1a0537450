// SPDX-License-Identifier: GPL-2.0-or-later
// Writing to the converter through the program's one write path (link/ConfigWrite): the
// backup first, then the writes; what nubrelctl says on the way and when a write fails
// after the backup.
#pragma once

#include <string>
#include <string_view>

#include "format/Backups.h"
#include "link/ConverterSession.h"
#include "model/ConfigImage.h"
#include "model/ConverterConfig.h"

namespace ctl {

// Said after a write that failed once its backup was made: the converter may hold part of
// the new configuration, and how to get back. After a restore of a backup that failed,
// "nubrelctl restore" writes that backup again.
std::string RestoreNote(const BackupEntry& backup, const BackupEntry* restoring = nullptr);

// Writes wanted onto the converter read as snapshot: the settings write when record bytes
// 3..9 differ, the verified image write when the image differs, nothing else; the backup
// first. When nothing differs nothing is written and no backup made, except for a restore,
// which records its backup anyway so that the next restore steps further back. A restore
// (restoring: the backup it writes) also keeps the restore record: unfinished from before
// the write until the write succeeded. Lists the changes before writing. Gives the exit
// status.
int WriteConfiguration(ConverterSession& session, const ConverterSnapshot& snapshot, const ConverterConfig& wanted,
                       std::string_view before, const BackupEntry* restoring = nullptr);

// Writes image, whole and verified, onto the converter read as snapshot, the backup first.
int WriteWholeImage(ConverterSession& session, const ConverterSnapshot& snapshot, const ConfigImage& image);

}  // namespace ctl
