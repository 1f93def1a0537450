// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/DocumentFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "format/SafeFile.h"

namespace {
// The recent files, newest first, as the settings keep them.
const QString kRecentFilesKey = QStringLiteral("files/recent");
constexpr int kMaxRecentFiles = 8;
}  // namespace

namespace DocumentFiles {

std::optional<ConfigDocument> Read(const std::string& path, QString* error)
{
    // ok() decides before the document is touched; *error is written only on failure, so the
    // caller must go by the empty result and not by the text.
    ConfigFileResult read = ReadConfigFile(path);
    if (!read.ok()) {
        *error = QString::fromStdString(read.error.Describe(path, Language::Japanese));
        return std::nullopt;
    }
    return std::move(read.document);
}

std::optional<ConfigDocument> Read(const QString& path, QString* error)
{
    // encodeName gives the bytes the file system uses, which the overload above expects.
    return Read(QFile::encodeName(path).toStdString(), error);
}

bool Save(const QString& path, const ConfigDocument& document, QString* error)
{
    FileWriteError why;
    if (WriteFileSafely(QFile::encodeName(path).toStdString(), FormatConfigFile(document), why))
        return true;
    *error = QString::fromStdString(why.Describe(Language::Japanese));
    return false;
}

QStringList Recent() { return QSettings().value(kRecentFilesKey).toStringList(); }

void Remember(const QString& path)
{
    QSettings settings;
    QStringList recent = settings.value(kRecentFilesKey).toStringList();
    // A relative path would mean another file once the working directory changes. Links are not
    // resolved, so a link and its target are two entries.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing before prepending keeps a path from appearing twice: with eight entries, reopening
    // the third goes to seven and back to eight, while a new file makes nine and the oldest drops
    // out.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kMaxRecentFiles)
        recent.removeLast();
    settings.setValue(kRecentFilesKey, recent);
}

}  // namespace DocumentFiles
