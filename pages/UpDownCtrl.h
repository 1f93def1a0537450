// SPDX-License-Identifier: GPL-2.0-or-later
// An up-down control: two small arrow buttons that step an integer within a range and
// write it into a buddy edit field, which they sit against on its right. The up and down
// arrow keys step it too while the buddy has the focus.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class CUpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownCtrl(QWidget* parent = nullptr);

    // Takes the buddy and moves itself to the buddy's right edge; the buddy gives up
    // the width it covers.
    void SetBuddy(QLineEdit* buddy);
    QLineEdit* Buddy() const { return m_buddy; }

    void SetRange32(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    // The position is kept within the range.
    void SetPos32(int position);
    int GetPos32() const { return m_position; }

    // One step up (+1) or down (-1), as a click on an arrow or an arrow key gives.
    void Step(int delta);

signals:
    // Sent for every step the user asks for, before the position moves.
    void DeltaPos(int position, int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int Clamp(int value) const;

    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_buddy = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
};
