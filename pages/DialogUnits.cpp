// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

namespace {
int MulDiv(int value, int numerator, int denominator)
{
    // Rounds half away from zero, as dialog unit conversion does.
    const long long product = static_cast<long long>(value) * numerator;
    // Division truncates toward zero, so half is added or subtracted by sign: 42 / 4 gives 44 / 4
    // = 11, and -42 / 4 gives -11. The denominator must be positive.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}
}  // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages the 52 letters, rounding half up: a width of 338 gives 13, then 14 / 2 = 7.
    m_baseWidth = (width / 26 + 1) / 2;
    m_baseHeight = metrics.height();
}

int DialogUnits::X(int units) const { return MulDiv(units, m_baseWidth, 4); }
int DialogUnits::Y(int units) const { return MulDiv(units, m_baseHeight, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    // Sizes are rounded separately from positions, so edges can differ by a pixel: at base width
    // 6, X(1) + X(1) is 4 but X(2) is 3.
    return QRect(X(x), Y(y), X(width), Y(height));
}

void PlaceControl(QWidget* control, int id, const DialogUnits& units, int x, int y, int width, int height)
{
    if (id != 0)
        control->setObjectName(QString::number(id));
    control->setGeometry(units.Rect(x, y, width, height));
}

QWidget* FindControl(const QWidget* parent, int id)
{
    return parent->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}
