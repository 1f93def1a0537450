/*
 * Runs a dialog on an emulated converter and answers the chooser that a click opens. Click stores
 * the pick and clears the record before it sends the mouse event, and the handler installed in the
 * constructor then reads the pick and fills the record while the chooser is open. Other dialogs
 * that reach the handler and are not the chooser are rejected, and leave the record empty.
 */
#include "gui/support/AttachedDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "pages/KeyModifyDlg.h"

AttachedDialog::AttachedDialog(const CEmulatedConverter& initial) : m_converter(initial)
{
    m_boxes.OnOtherDialog([this](QDialog& dialog) {
        auto* chooser = qobject_cast<CKeyModifyDlg*>(&dialog);
        if (!chooser) {
            dialog.reject();
            return;
        }
        ++m_seen.opened;
        m_seen.label = qobject_cast<QLabel*>(FindControl(chooser, 1001))->text();
        QComboBox* list = chooser->Choices();
        for (int i = 0; i < list->count(); ++i)
            m_seen.items << list->itemText(i);
        m_seen.preselected = list->currentIndex() >= 0 ? list->currentText() : QString();
        // A null pick means look without choosing. An empty but non-null string still counts as a
        // pick.
        if (m_pick.isNull()) {
            QTest::keyClick(chooser, Qt::Key_Escape);
            return;
        }
        // Text that is not in the list gives index -1, which clears the selection before the
        // button is clicked.
        list->setCurrentIndex(list->findText(m_pick, Qt::MatchExactly));
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(chooser, 1)), Qt::LeftButton);
        if (chooser->isVisible())
            chooser->reject();  // never left hanging
    });
    m_dlg.show();
}

bool AttachedDialog::Attach() { return WaitForAttach(m_dlg); }

ChooserSeen AttachedDialog::Click(int tab, int id, const QString& pick)
{
    m_dlg.TabControl().setCurrentIndex(tab);
    m_pick = pick;
    m_seen = ChooserSeen();
    if (QWidget* control = m_dlg.Page(tab).Control(id))
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    return m_seen;
}

bool AttachedDialog::Apply()
{
    // Gives the button up to 10 seconds to become enabled; on false nothing was clicked.
    if (!QTest::qWaitFor([this] { return m_dlg.ApplyButton().isEnabled(); }, 10000))
        return false;
    QTest::mouseClick(&m_dlg.ApplyButton(), Qt::LeftButton);
    return true;
}

CEmulatedConverter ConverterWith(const FunctionSettings::Record& record)
{
    CEmulatedConverter converter;
    converter.SetSettings(record);
    return converter;
}
