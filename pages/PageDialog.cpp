// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/PageDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

QPolygon EditMarkOf(const QSize& key)
{
    const int size = std::max(5, key.height() / 4);
    const int right = key.width() - 3;
    const int top = 2;
    return QPolygon({QPoint(right - size, top), QPoint(right, top), QPoint(right, top + size)});
}

void DrawEditMark(QPainter& painter, const QSize& key)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kEditMarkColor);
    painter.drawPolygon(EditMarkOf(key));
    painter.restore();
}

CPageDialog::CPageDialog(int firstTrackedId, EditPart part, EditSession* session, QWidget* parent)
    : QWidget(parent),
      m_units(DialogFont()),
      m_ownSession(session ? nullptr : std::make_unique<EditSession>()),
      m_session(session ? session : m_ownSession.get()),
      m_part(part),
      m_firstTrackedId(firstTrackedId)
{
    setFont(DialogFont());
    resize(m_units.X(kWidthDlu), m_units.Y(kHeightDlu));
    setAutoFillBackground(true);
    hide();
    // The focus notification stands in for polling the focus: the same walk over the
    // identifiers decides which control is remembered, and a focus anywhere else leaves the
    // memory as it was.
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

// The base widget's destructor deletes the controls, which moves the focus: by then this is
// no longer a page, so the handler must be gone.
CPageDialog::~CPageDialog() { disconnect(m_focusConnection); }

bool CPageDialog::Edit(const EditCommand& command)
{
    const bool changed = m_session->Execute(command, m_part);
    emit Changed();
    return changed;
}

void CPageDialog::ClearEditMarks()
{
    m_session->Rebase(m_session->Current());
    ShowSession();
}

void CPageDialog::SetUpControls(Build build)
{
    m_hasControls = false;
    if (build == Build::Now)
        EnsureControls();
}

void CPageDialog::EnsureControls()
{
    if (m_hasControls)
        return;
    // Set first: making the controls asks for them.
    m_hasControls = true;
    CreateControls();
}

QWidget* CPageDialog::Control(int id) const
{
    // Asking for a control is not a change to the page: it is made as it would have been.
    const_cast<CPageDialog*>(this)->EnsureControls();
    return FindControl(this, id);
}

void CPageDialog::setVisible(bool visible)
{
    if (visible)
        EnsureControls();
    QWidget::setVisible(visible);
}

void CPageDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        event->accept();
        return;
    case Qt::Key_Escape:
        OnCancel();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CPageDialog::OnFocusChanged(QWidget* now)
{
    // A page without its controls cannot hold the focus, and is not made for asking.
    if (!now || !m_hasControls)
        return;
    for (int id = m_firstTrackedId;; ++id) {
        QWidget* control = Control(id);
        if (!control)
            return;
        if (control == now || control->isAncestorOf(now)) {
            m_rememberedControl = id;
            return;
        }
    }
}
