// SPDX-License-Identifier: GPL-2.0-or-later
// Base of the six settings pages: a child dialog of the main dialog, laid out in dialog
// units of the dialog font, that ignores Enter and Esc, keeps a change flag, and remembers
// which of its controls last had the keyboard focus.
#pragma once

#include <QColor>
#include <QPolygon>
#include <QWidget>

#include "pages/DialogUnits.h"

class QPainter;

// A key edited since the last Apply carries a small triangle in its top right corner.
inline const QColor kEditMarkColor{232, 106, 0};
QPolygon EditMarkOf(const QSize& key);
void DrawEditMark(QPainter& painter, const QSize& key);

class CPageDialog : public QWidget {
    Q_OBJECT
public:
    // Pages are 299 x 150 dialog units.
    static constexpr int kWidthDlu = 299;
    static constexpr int kHeightDlu = 150;

    // firstTrackedId: the focus walk starts at this control identifier and goes upward
    // until an identifier has no control.
    CPageDialog(int firstTrackedId, QWidget* parent);
    ~CPageDialog() override;

    // Set by the page on a user edit (through SetChanged); read and cleared only by the
    // main dialog.
    bool m_bChanged = false;

    // When a page creates its controls: at once, or when it is first shown or one of its
    // controls is first asked for (the pages of the main dialog that the first frame does
    // not show).
    enum class Build { Now, WhenNeeded };
    // Creates the controls if they are not there yet.
    void EnsureControls();
    bool HasControls() const { return m_hasControls; }

    // Identifier of the control that last had the focus, or 0 when none.
    int RememberedControl() const { return m_rememberedControl; }
    // The control, created first if need be; nullptr when the page has none with this id.
    QWidget* Control(int id) const;
    const DialogUnits& Units() const { return m_units; }

    // Pages whose keys are marked once edited take the marks away: the main dialog calls it
    // after a successful Apply, when it forgets the changes, and when it has loaded the
    // pages from the converter.
    virtual void ClearEditMarks() {}

    // A page about to be shown creates its controls first.
    void setVisible(bool visible) override;

signals:
    // The user edited a value of the page.
    void Changed();

protected:
    // For a page whose controls CreateControls makes: makes them now or leaves them for later.
    void SetUpControls(Build build);
    // Creates the page's controls and shows the working copy on them; runs once.
    virtual void CreateControls() {}

    // Marks the page changed and says so.
    void SetChanged()
    {
        m_bChanged = true;
        emit Changed();
    }
    // Enter and Esc inside a page do nothing.
    virtual void OnOK() {}
    virtual void OnCancel() {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnFocusChanged(QWidget* now);

    DialogUnits m_units;
    QMetaObject::Connection m_focusConnection;
    int m_firstTrackedId;
    int m_rememberedControl = 0;
    // A page that makes its controls in its constructor has them from the start.
    bool m_hasControls = true;
};
