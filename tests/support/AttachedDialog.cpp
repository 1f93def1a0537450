// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/AttachedDialog.h"

#include <QPushButton>
#include <QTest>


AttachedDialog::AttachedDialog(const EmulatedConverter& initial) : m_converter(initial)
{
    m_boxes.OnOtherDialog([this](QDialog& dialog) { AnswerChooser(dialog, m_pick, m_seen); });
    m_dlg.show();
}

bool AttachedDialog::Attach() { return WaitForAttach(m_dlg); }

bool AttachedDialog::Edit(QChar letter)
{
    constexpr int kMainTab = 1, kExtendedTab = 2, kLeftKanaTab = 4;
    switch (letter.unicode()) {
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
    m_seen = ChooserSeen();
    if (QWidget* control = m_dlg.Page(tab).Control(id))
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    return m_seen;
}

bool AttachedDialog::Apply()
{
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
