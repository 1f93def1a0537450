// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/UpDownCtrl.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

CUpDownCtrl::CUpDownCtrl(QWidget* parent) : QWidget(parent)
{
    // Like the control it stands for, it never takes the focus itself: the arrows work on
    // the buddy, which keeps the focus.
    setFocusPolicy(Qt::NoFocus);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    for (QToolButton* button : {m_up, m_down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRaise(false);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // A press on an arrow gives the focus to the buddy, whose number it steps.
    for (QToolButton* button : {m_up, m_down}) {
        connect(button, &QToolButton::pressed, this, [this] {
            if (m_buddy && m_buddy->isEnabled())
                m_buddy->setFocus(Qt::MouseFocusReason);
        });
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDownCtrl::SetBuddy(QLineEdit* buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (!m_buddy)
        return;
    m_buddy->installEventFilter(this);
    // Sit on the buddy's right edge, as high as the buddy, and take that much of its width.
    const QRect edit = m_buddy->geometry();
    const int width = std::min(this->width(), edit.width() / 2);
    setGeometry(edit.right() + 1 - width, edit.top(), width, edit.height());
    m_buddy->setGeometry(edit.left(), edit.top(), edit.width() - width, edit.height());
}

void CUpDownCtrl::SetRange32(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    m_position = Clamp(m_position);
}

void CUpDownCtrl::SetPos32(int position) { m_position = Clamp(position); }

int CUpDownCtrl::Clamp(int value) const
{
    return std::clamp(value, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
}

void CUpDownCtrl::Step(int delta)
{
    if (!isEnabled())
        return;
    // The step starts from the number the buddy shows; a number that lies outside the
    // range (one the buddy was given from elsewhere) is brought into it by the step.
    int current = m_position;
    if (m_buddy) {
        bool isNumber = false;
        const int shown = m_buddy->text().toInt(&isNumber);
        if (isNumber)
            current = shown;
    }
    emit DeltaPos(current, delta);
    m_position = Clamp(current + delta);
    if (m_buddy)
        m_buddy->setText(QString::number(m_position));
}

bool CUpDownCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUpDownCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

void CUpDownCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_up->setDown(false);
        m_down->setDown(false);
    }
}
