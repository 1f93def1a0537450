// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "pages/ModalSeam.h"

namespace {
const QString kLastFolderKey = QStringLiteral("files/lastFolder");
}

QString FilterSuffix(const QString& filter)
{
    // The patterns are in the last parentheses, separated by spaces.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    const QString first = patterns.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return first.startsWith(QLatin1String("*.")) ? first.mid(2).toLower() : QString();
}

QString ChooseFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filters,
                       bool save, const QString& defaultSuffix, QString* chosenFilter)
{
    // Without a place of its own the dialog starts in the folder last used.
    QSettings settings;
    const QString start = directory.isEmpty() ? settings.value(kLastFolderKey).toString() : directory;
    QFileDialog dialog(parent, caption, start, filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (save && !defaultSuffix.isEmpty()) {
        // The filter chosen names the format: a name typed without an extension gets the
        // filter's, so that the file written, and the one the dialog asks to replace, is
        // the one the filter shows.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, defaultSuffix](const QString& filter) {
            const QString suffix = FilterSuffix(filter);
            dialog.setDefaultSuffix(suffix.isEmpty() ? defaultSuffix : suffix);
        });
    }
    // Qt's own dialog: the program's font and Japanese texts, and the same dialog everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalSeam::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    settings.setValue(kLastFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}
