// SPDX-License-Identifier: GPL-2.0-or-later
// Checks that every visible caption in a window has the room its text needs: a label, check
// box, radio button, push button or group title is at least as wide as its text (as the
// font and the style measure it) and as high as a line of it, does not run under a neighbour it lies beside, and a tab
// bar shows all its tabs without scroll arrows.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// One finding per cramped or overlapping control, naming the window, the control and the
// widths ("機能設定: QCheckBox 1013 \"…\" needs 130 px, has 121"). Empty when all fits.
// Hidden controls and key buttons (which shrink their own captions) are not checked.
QStringList LayoutFindings(const QWidget& window, const QString& where);
