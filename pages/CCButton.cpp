// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/CCButton.h"

#include <QPainter>
#include <vector>

#include "pages/PageDialog.h"

namespace {
// The caption is centred horizontally and vertically, on a single line.
constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextSingleLine;

// A dotted rectangle on every other pixel of rect's outline, each dot inverting the pixel
// under it, so that it shows on any face colour and drawing it twice takes it away.
void DrawFocusRect(QPainter& painter, const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    std::vector<QPoint> dots;
    const int left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    auto dot = [&](int x, int y) {
        if ((x - left + y - top) % 2 == 0)
            dots.emplace_back(x, y);
    };
    for (int x = left; x <= right; ++x) {
        dot(x, top);
        if (bottom != top)
            dot(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        dot(left, y);
        if (right != left)
            dot(right, y);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    painter.restore();
}
}  // namespace

CCButton::CCButton(QWidget* parent) : CCButton(QString(), parent) {}

CCButton::CCButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // A key cap is never a default button: Enter on it goes to its page, which ignores it.
    setAutoDefault(false);
    setDefault(false);
}

CCButton::~CCButton() = default;

QRect CCButton::FaceRect() const { return rect().adjusted(1, 1, -1, -1); }

QRect CCButton::FocusRect() const { return rect().adjusted(3, 3, -3, -3); }

void CCButton::paintEvent(QPaintEvent*)
{
    // The whole button is painted on every paint.
    QPainter painter(this);
    DrawItem(painter, ItemState{hasFocus(), !isEnabled()});
    if (m_bEdited)
        DrawEditMark(painter, size());
}

void CCButton::DrawItem(QPainter& painter, ItemState state) const
{
    const QRect face = FaceRect();
    const QString caption = text();

    painter.fillRect(face, m_clrFace);
    if (face.width() > 0 && face.height() > 0) {
        // A one-pixel frame just inside the face.
        painter.fillRect(QRect(face.left(), face.top(), face.width(), 1), m_clrFrame);
        painter.fillRect(QRect(face.left(), face.bottom(), face.width(), 1), m_clrFrame);
        painter.fillRect(QRect(face.left(), face.top(), 1, face.height()), m_clrFrame);
        painter.fillRect(QRect(face.right(), face.top(), 1, face.height()), m_clrFrame);
    }

    painter.setPen(m_clrText);
    painter.drawText(face, kCaptionFlags, caption);

    // A focused key draws as focused even when it is also disabled.
    if (state.focus) {
        DrawFocusRect(painter, FocusRect());
        return;
    }
    if (state.disabled) {
        // A disabled key shows its caption a second time, over the first, in its own colour.
        painter.setPen(m_clrDisabledText);
        painter.drawText(face, kCaptionFlags, caption);
    }
}
