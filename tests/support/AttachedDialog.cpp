// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/AttachedDialog.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>


// Drives the main dialog with synthetic mouse and key events. Click sets m_pick and clears m_seen
// before it clicks, and the handler registered here uses both when a dialog opens. Click returns
// m_seen straight after the click, so the chooser has to be answered within it. Edit maps letters
// to such clicks.
AttachedDialog::AttachedDialog(const EmulatedConverter& initial) : m_converter(initial)
{
    m_boxes.OnOtherDialog([this](QDialog& dialog) { AnswerChooser(dialog, m_pick, m_seen); });
    m_dlg.show();
}

bool AttachedDialog::Attach() { return WaitForAttach(m_dlg); }

bool AttachedDialog::Edit(QChar letter)
{
    constexpr int kFunctionTab = 0, kMainTab = 1, kExtendedTab = 2, kLeftKanaTab = 4;
    const auto judgementUp = [this](bool arrowKey) {
        m_dlg.TabControl().setCurrentIndex(kFunctionTab);
        QWidget* field = m_dlg.Page(kFunctionTab).Control(1017);
        if (arrowKey) {
            QTest::keyClick(field, Qt::Key_Up);
            return;
        }
        // The arrows are child tool buttons of the control, so the up one is found by its arrow
        // type.
        for (QToolButton* arrow : m_dlg.Page(kFunctionTab).Control(1018)->findChildren<QToolButton*>())
            if (arrow->arrowType() == Qt::UpArrow)
                QTest::mouseClick(arrow, Qt::LeftButton);
    };
    switch (letter.unicode()) {
    case 'R': Click(kFunctionTab, 1005); return true;
    case 'J': judgementUp(true); return true;
    case 'S': judgementUp(false); return true;
    case 'C': Click(kMainTab, 1079, QStringLiteral("Alt")); return true;
    case 'T': Click(kMainTab, 1082, QStringLiteral("F14")); return true;
    case 'K': Click(kLeftKanaTab, 1059, QStringLiteral("ヶ")); return true;
    case 'P': Click(kExtendedTab, 1035, QStringLiteral("End")); return true;
    }
    return false;
}

ChooserSeen AttachedDialog::Click(int tab, int id, const QString& pick)
{
    m_dlg.TabControl().setCurrentIndex(tab);
    m_pick = pick;
    // Cleared so that a click that opens no chooser returns opened == 0, not the previous click's
    // record.
    m_seen = ChooserSeen();
    if (QWidget* control = m_dlg.Page(tab).Control(id))
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    return m_seen;
}

bool AttachedDialog::Apply()
{
    // The wait runs the event loop, so the poll can enable the button; after 10 seconds it gives
    // up without clicking.
    if (!QTest::qWaitFor([this] { return m_dlg.ApplyButton().isEnabled(); }, 10000))
        return false;
    QTest::mouseClick(&m_dlg.ApplyButton(), Qt::LeftButton);
    return WaitForIdle(m_dlg);
}

EmulatedConverter ConverterWith(const FunctionSettings::Record& record)
{
    EmulatedConverter converter;
    converter.SetSettings(record);
    return converter;
}
