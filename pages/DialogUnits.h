// SPDX-License-Identifier: GPL-2.0-or-later
// Dialog templates are laid out in dialog units: a quarter of the dialog font's average
// character width across, an eighth of its character height down.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "chart/DialogFont.h"  // DialogFont(), which sets the units

class QWidget;

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int X(int units) const;  // horizontal units to pixels
    int Y(int units) const;  // vertical units to pixels
    QRect Rect(int x, int y, int width, int height) const;
    int BaseWidth() const { return m_baseWidth; }
    int BaseHeight() const { return m_baseHeight; }

private:
    int m_baseWidth;   // average character width in pixels
    int m_baseHeight;  // character height in pixels
};

// Gives a control its identifier (its objectName) and places it in dialog units.
void PlaceControl(QWidget* control, int id, const DialogUnits& units, int x, int y, int width, int height);
// The control with this identifier among the direct children of parent, or nullptr.
QWidget* FindControl(const QWidget* parent, int id);
