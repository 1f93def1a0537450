// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "pages/ModalSeam.h"

namespace {
const QString kLastFolderKey = QStringLiteral("files/lastFolder");
}

QString ChooseFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filters,
                       bool save, const QString& defaultSuffix)
{
    // Without a place of its own the dialog starts in the folder last used.
    QSettings settings;
    const QString start = directory.isEmpty() ? settings.value(kLastFolderKey).toString() : directory;
    QFileDialog dialog(parent, caption, start, filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // Qt's own dialog: the program's font and Japanese texts, and the same dialog everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalSeam::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    settings.setValue(kLastFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}
