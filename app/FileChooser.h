// SPDX-License-Identifier: GPL-2.0-or-later
// The file dialog of the program's commands (Open, Save as, the layout commands).
#pragma once

#include <QString>

class QWidget;

// Asks for a file in the program's own file dialog, shown through the modal seam. With save,
// any name may be given and defaultSuffix is added to a name typed without one; otherwise
// the file must exist. Without a directory the dialog starts in the folder of the file last
// chosen (kept in the program's settings). filters are separated by ";;". Empty when the dialog is cancelled.
QString ChooseFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filters,
                       bool save, const QString& defaultSuffix = QString());
