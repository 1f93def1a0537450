// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/PageDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "pages/ModalSeam.h"

QPolygon EditMarkOf(const QSize& key)
{
    // A fifth of the key's height: seen at a glance, and leaving the key's texts room below it.
    const int size = std::max(5, key.height() / 5);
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

const QString CPageDialog::kKeyFactoryText = QStringLiteral("工場出荷時に戻す(&F)");
const QString CPageDialog::kPageFactoryText = QStringLiteral("このページを工場出荷時に戻す");

bool CPageDialog::IsKeyFactory(int) const { return true; }

void CPageDialog::KeyToFactory(int) {}

bool CPageDialog::IsPageFactory() const
{
    return !PartDiffers(m_part, m_session->Current(), ConverterConfig::Factory());
}

void CPageDialog::ShowKeyMenu(int id, const QPoint& pos)
{
    QMenu menu(this);
    QAction* key = menu.addAction(kKeyFactoryText);
    key->setEnabled(!IsKeyFactory(id));
    QAction* page = menu.addAction(kPageFactoryText);
    page->setEnabled(!IsPageFactory());
    QAction* chosen = ModalSeam::ExecMenu(menu, pos);
    // The poll runs inside the menu and an attach may have replaced the configuration:
    // what the item would change is asked again.
    if (chosen == key && !IsKeyFactory(id)) {
        KeyToFactory(id);
    } else if (chosen == page && !IsPageFactory()) {
        Edit(edit::PartToFactory{m_part});
        ShowSession();
    }
}

void CPageDialog::AddKeyMenu(QWidget* button)
{
    button->setContextMenuPolicy(Qt::DefaultContextMenu);
    button->installEventFilter(this);
}

bool CPageDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    auto* button = qobject_cast<QWidget*>(watched);
    bool isKey = false;
    const int id = button ? button->objectName().toInt(&isKey) : 0;
    if (!isKey || button->parentWidget() != this)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            ShowKeyMenu(id, button->mapToGlobal(button->rect().center()));
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        // The platform may follow the menu key with a context menu event of its own: the
        // key press has opened the menu already.
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() != QContextMenuEvent::Keyboard)
            ShowKeyMenu(id, menu->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
