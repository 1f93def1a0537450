// SPDX-License-Identifier: GPL-2.0-or-later
// Base of the six settings pages: a child dialog of the main dialog, laid out in dialog
// units of the dialog font, that ignores Enter and Esc and remembers which of its controls
// last had the keyboard focus. A page is a view of an edit session: it shows the session's
// current configuration and sends every user edit to it as an edit command of its part;
// its change flag is the session's word on whether that part was touched.
#pragma once

#include <QColor>
#include <QPolygon>
#include <QString>
#include <QWidget>
#include <memory>

#include "model/EditSession.h"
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
    // until an identifier has no control. part: what the page edits. session: the
    // configuration the page shows and edits (the main dialog's); nullptr: a session of the
    // page's own, at the start values, for a page standing alone.
    CPageDialog(int firstTrackedId, EditPart part, EditSession* session, QWidget* parent);
    ~CPageDialog() override;

    EditSession& Session() const { return *m_session; }
    // The page stands alone, with a session of its own.
    bool OwnsSession() const { return m_ownSession != nullptr; }
    EditPart Part() const { return m_part; }
    // Whether an edit of the page ran since the session's base last moved or the flags were
    // cleared; set by the page's edits, read and cleared by the main dialog.
    bool ChangeFlag() const { return m_session->Touched(m_part); }
    void SetChangeFlag(bool changed) { m_session->SetTouched(m_part, changed); }
    // Shows the session's current configuration, edit marks included, on the page's controls.
    virtual void ShowSession() {}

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

    // The keys carry an edit mark where the session's current configuration differs from
    // its base. This takes what the session holds now as its base, so the marks go; for a
    // page standing alone (the main dialog moves its session's base itself).
    void ClearEditMarks();

    // A page about to be shown creates its controls first.
    void setVisible(bool visible) override;

    // The context menu of a key button (key and kana pages): the key back to its factory
    // value, or the page's whole part back to the start values; each one edit of the page.
    static const QString kKeyFactoryText;   // "工場出荷時に戻す(&F)"
    static const QString kPageFactoryText;  // "このページを工場出荷時に戻す"
    // Whether the key of this control holds its factory value; whether nothing of the
    // page's part differs from the start values.
    virtual bool IsKeyFactory(int id) const;
    bool IsPageFactory() const;
    // Pops the key's menu up at pos (global) and runs the item chosen; each item is
    // enabled only when it would change something.
    void ShowKeyMenu(int id, const QPoint& pos);

signals:
    // The user edited a value of the page.
    void Changed();

protected:
    // For a page whose controls CreateControls makes: makes them now or leaves them for later.
    void SetUpControls(Build build);
    // Creates the page's controls and shows the working copy on them; runs once.
    virtual void CreateControls() {}

    // Runs a user edit on the session as the page's own (which sets the change flag, even
    // when the value was there already) and says so. True when the value changed.
    bool Edit(const EditCommand& command);
    // Enter and Esc inside a page do nothing.
    virtual void OnOK() {}
    virtual void OnCancel() {}
    void keyPressEvent(QKeyEvent* event) override;

    // Gives a key button (named by its control id) the key menu: on a right click, on the
    // keyboard's menu key and on Shift+F10 while it has the focus.
    void AddKeyMenu(QWidget* button);
    // Puts the key back to its factory value as an edit of the page and shows it.
    virtual void KeyToFactory(int id);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFocusChanged(QWidget* now);

    DialogUnits m_units;
    std::unique_ptr<EditSession> m_ownSession;  // a page standing alone
    EditSession* m_session;
    EditPart m_part;
    QMetaObject::Connection m_focusConnection;
    int m_firstTrackedId;
    int m_rememberedControl = 0;
    // A page that makes its controls in its constructor has them from the start.
    bool m_hasControls = true;
};
