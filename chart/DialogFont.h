// SPDX-License-Identifier: GPL-2.0-or-later
// The dialog font: the font the pages are laid out in, and the layout chart is set in.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The families the dialog font is taken from, in order of preference: "MS UI Gothic",
// then proportional Japanese Gothics, then the fixed-pitch ones.
QStringList DialogFamilyCandidates();
// The family the font system resolves from that list (the default family if it has none).
QString ResolveDialogFamily();
// The dialog font: the resolved family at 9 pt, resolved once per process.
QFont DialogFont();
