// SPDX-License-Identifier: GPL-2.0-or-later
// Arrow keys on the key pages move the focus between keys as they lie on the keyboard:
// left and right along the row, up and down to the nearest key of the row above or below.
// Tab and Shift+Tab keep the template order.
#pragma once

#include <QObject>
#include <vector>

class QWidget;

class KeyNavigation : public QObject {
    Q_OBJECT
public:
    explicit KeyNavigation(QObject* parent = nullptr) : QObject(parent) {}

    // Takes the arrow keys pressed on this key.
    void Add(QWidget* key);

    // The key an arrow key (Qt::Key_Left .. Qt::Key_Down) goes to from `from`, among the
    // enabled, shown keys; nullptr when there is none that way.
    static QWidget* Neighbour(const std::vector<QWidget*>& keys, const QWidget* from, int arrow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QWidget*> m_keys;
};
