// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/KeyNavigation.h"

#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>
#include <limits>

namespace {
// Two keys lie in one row when each one's middle is within the other's height.
bool SameRow(const QRect& a, const QRect& b)
{
    // Either test alone is enough, so a key two rows high shares a row with the single-height keys
    // of both. With a tall key at y 0 to 47 and a small one at 24 to 47, the small one's middle,
    // 35, decides it.
    return (a.center().y() >= b.top() && a.center().y() <= b.bottom()) ||
           (b.center().y() >= a.top() && b.center().y() <= a.bottom());
}
}  // namespace

// Nothing here takes a key out of the list again, and it holds plain pointers, so a key must live
// for as long as arrow presses can reach the filter.
void KeyNavigation::Add(QWidget* key)
{
    m_keys.push_back(key);
    key->installEventFilter(this);
}

QWidget* KeyNavigation::Neighbour(const std::vector<QWidget*>& keys, const QWidget* from, int arrow)
{
    const QRect origin = from->geometry();
    const QPoint middle = origin.center();
    std::vector<QWidget*> reachable;
    // isHidden() asks about the key itself, so keys on a page that is not on screen still count.
    for (QWidget* key : keys)
        if (key != from && key->isEnabled() && !key->isHidden())
            reachable.push_back(key);

    QWidget* best = nullptr;
    if (arrow == Qt::Key_Left || arrow == Qt::Key_Right) {
        // The sign makes distances in the arrow's direction positive: going left from x 100, a key
        // at 60 gives 40 and one at 140 gives -40, which is passed over.
        const int sign = arrow == Qt::Key_Right ? 1 : -1;
        int bestDistance = std::numeric_limits<int>::max();
        for (QWidget* key : reachable) {
            const int distance = sign * (key->geometry().center().x() - middle.x());
            if (distance > 0 && SameRow(origin, key->geometry()) && distance < bestDistance) {
                best = key;
                bestDistance = distance;
            }
        }
        return best;
    }
    if (arrow != Qt::Key_Up && arrow != Qt::Key_Down)
        return nullptr;
    // The next row that way: the nearest key beyond this one's row sets it.
    const int sign = arrow == Qt::Key_Down ? 1 : -1;
    const QWidget* rowKey = nullptr;
    int rowDistance = std::numeric_limits<int>::max();
    for (QWidget* key : reachable) {
        const int distance = sign * (key->geometry().center().y() - middle.y());
        if (distance > 0 && !SameRow(origin, key->geometry()) && distance < rowDistance) {
            rowKey = key;
            rowDistance = distance;
        }
    }
    if (!rowKey)
        return nullptr;
    // In that row, the key nearest across; of two as near, the left one.
    int bestDistance = std::numeric_limits<int>::max();
    for (QWidget* key : reachable) {
        // The row key passes both tests itself, so best is set by the end. The second test drops a
        // key of that row whose middle is level with the origin or behind it.
        if (!SameRow(rowKey->geometry(), key->geometry()) || sign * (key->geometry().center().y() - middle.y()) <= 0)
            continue;
        const int distance = std::abs(key->geometry().center().x() - middle.x());
        if (distance < bestDistance ||
            (distance == bestDistance && key->geometry().center().x() < best->geometry().center().x())) {
            best = key;
            bestDistance = distance;
        }
    }
    return best;
}

bool KeyNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* press = static_cast<QKeyEvent*>(event);
    const int arrow = press->key();
    // Qt marks arrow presses as keypad keys on macOS, so that modifier is ignored; with Shift,
    // Ctrl or Alt the press goes on to the key.
    if ((arrow != Qt::Key_Left && arrow != Qt::Key_Right && arrow != Qt::Key_Up && arrow != Qt::Key_Down) ||
        (press->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // At the keyboard's edge the focus stays where it is.
    if (QWidget* next = Neighbour(m_keys, static_cast<QWidget*>(watched), arrow))
        next->setFocus(Qt::OtherFocusReason);
    // The press is swallowed even without a neighbour, or a button would apply its own arrow key
    // handling.
    return true;
}
