// SPDX-License-Identifier: GPL-2.0-or-later
// The file dialog of the program's commands (Open, Save as, the layout commands).
#pragma once

#include <QString>

class QWidget;

// Asks for a file in the program's own file dialog, shown through the modal seam. With save,
// any name may be given and a name typed without an extension gets one: that of the filter
// chosen ("SVG (*.svg)" gives svg), or defaultSuffix while the first filter is chosen.
// Otherwise the file must exist. Without a directory the dialog starts in the folder of the
// file last chosen (kept in the program's settings). filters are separated by ";;"; the one
// chosen is put into *chosenFilter when asked for. Empty when the dialog is cancelled.
QString ChooseFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filters,
                       bool save, const QString& defaultSuffix = QString(), QString* chosenFilter = nullptr);

// The extension of a filter's first pattern, lower case: "svg" for "SVG (*.svg)"; empty for
// a pattern without one ("*").
QString FilterSuffix(const QString& filter);
