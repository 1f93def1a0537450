// SPDX-License-Identifier: GPL-2.0-or-later
// The handlers of nubrelctl's commands, by group; main.cpp holds the table that names them.
// Each gets its invocation (the arguments after the command's name, already checked against
// the command's counts) and gives the exit status.
#pragma once

#include "ctl/Ctl.h"

namespace ctl {

// Reading the converter (DeviceCommands.cpp).
int Info(Invocation& run);
int Save(Invocation& run);
int ReadImage(Invocation& run);

// What the converter types, read from its keyboard interface (MonitorCommand.cpp).
int Monitor(Invocation& run);

// Writing the converter, a backup first (WriteCommands.cpp).
int Load(Invocation& run);
int Reset(Invocation& run);
int WriteImage(Invocation& run);

// The automatic backups (BackupCommands.cpp).
int ListBackups(Invocation& run);
int Restore(Invocation& run);

// Configuration files and images (FileCommands.cpp).
int DiffCommand(Invocation& run);
int Show(Invocation& run);
int DefaultImage(Invocation& run);

// The kana layout: charts and yab layout files (LayoutCommands.cpp).
int Chart(Invocation& run);
int ExportYab(Invocation& run);
int ImportYab(Invocation& run);

}  // namespace ctl
