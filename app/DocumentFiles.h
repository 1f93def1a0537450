// SPDX-License-Identifier: GPL-2.0-or-later
// The files of the main window: configuration files opened and saved (backups among them)
// and the list of recent files kept in the program's settings. The window's file I/O lives
// here, out of the window class.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "format/ConfigFile.h"

namespace DocumentFiles {

// Reads a configuration file, path as the user gave it. Nothing, with the reader's
// description of what is wrong (file, line, reason) in *error, when it cannot be used.
std::optional<ConfigDocument> Read(const QString& path, QString* error);
// The same for a path in the file system's own encoding (a backup's path).
std::optional<ConfigDocument> Read(const std::string& path, QString* error);
// Saves document as a configuration file, all or nothing. False with why in *error.
bool Save(const QString& path, const ConfigDocument& document, QString* error);

// The files last opened or saved, newest first, as absolute paths.
QStringList Recent();
// Puts path first in that list (which keeps the newest eight).
void Remember(const QString& path);

}  // namespace DocumentFiles
