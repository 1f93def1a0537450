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

CPageDialog::CPageDialog(int firstTrackedId, QWidget* parent)
    : QWidget(parent), m_units(DialogFont()), m_firstTrackedId(firstTrackedId)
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
    if (!now)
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
