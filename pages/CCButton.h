// SPDX-License-Identifier: GPL-2.0-or-later
// The kana key button: a push button that paints itself as a flat coloured key cap with
// its caption centred on one line. It knows nothing of kana; its owner sets the caption
// and the colours.
#pragma once

#include <QColor>
#include <QPushButton>

class QPainter;

class CCButton : public QPushButton {
    Q_OBJECT
public:
    explicit CCButton(QWidget* parent = nullptr);
    CCButton(const QString& caption, QWidget* parent = nullptr);
    ~CCButton() override;

    // Set by the owner after construction; the next paint uses them.
    QColor m_clrText{0, 0, 0};                  // caption
    QColor m_clrFace{200, 200, 200};            // fill of the key face
    QColor m_clrFrame{191, 191, 191};           // one-pixel frame around the face
    QColor m_clrDisabledText{255, 255, 255};    // caption of a disabled, unfocused button
    // Set by the owner on a key edited since the last Apply: the key then carries the edit
    // mark in its top right corner, over what DrawItem paints.
    bool m_bEdited = false;

    // The face: one pixel inside the button's edges; the ring outside it stays unpainted.
    QRect FaceRect() const;
    // The dotted focus rectangle: three pixels inside the edges.
    QRect FocusRect() const;

    // What a paint is asked to show: the focus and the disabled state.
    struct ItemState {
        bool focus = false;
        bool disabled = false;
    };
    // Paints the whole button for the state onto painter, whose origin is the button's
    // top-left corner. The pressed state is not part of it: a pressed key looks released.
    void DrawItem(QPainter& painter, ItemState state) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
