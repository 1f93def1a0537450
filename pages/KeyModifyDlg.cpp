// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/KeyModifyDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "pages/DialogUnits.h"
#include "pages/FocusFrames.h"
#include "pages/ModalSeam.h"

const QString CKeyModifyDlg::kFixedKeyText = QStringLiteral("このキーは変更できません。");

CKeyModifyDlg::CKeyModifyDlg(QWidget* parent) : QDialog(parent)
{
    QFont font = DialogFont();
    font.setPointSize(8);
    setFont(font);
    const DialogUnits units(font);
    setWindowTitle(QStringLiteral("キーコード変更"));
    setObjectName(QStringLiteral("131"));
    setFixedSize(units.X(113), units.Y(66));
    ShowFocusFramesAlways();

    // OK and キャンセル side by side under the list, as wide together as the list.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    PlaceControl(m_ok, 1, units, 7, 45, 48, 14);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CKeyModifyDlg::accept);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    PlaceControl(cancel, 2, units, 58, 45, 48, 14);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CKeyModifyDlg::reject);

    m_cbChoices = new QComboBox(this);
    m_cbChoices->setEditable(false);
    // The template height includes the dropped list; the closed box is one line high.
    PlaceControl(m_cbChoices, 1090, units, 7, 24, 99, 14);

    m_label = new QLabel(QStringLiteral("スタティック"), this);
    PlaceControl(m_label, 1001, units, 7, 7, 99, 8);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int CKeyModifyDlg::DoModal()
{
    OnInitDialog();
    return ModalSeam::Exec(*this);
}

void CKeyModifyDlg::OnInitDialog()
{
    m_label->setText(m_strLabel);
    m_cbChoices->clear();
    // The list has the focus, so that the arrow keys choose at once; Enter still presses
    // OK, the default button.
    m_cbChoices->setFocus();
    if (!m_pChoiceList)
        return;
    // Entries go in by position, so the caller's order is kept exactly.
    for (const QString* text = m_pChoiceList; !text->isEmpty(); ++text)
        m_cbChoices->insertItem(m_cbChoices->count(), *text);
    m_cbChoices->setToolTip(m_cbChoices->count() == 1 ? kFixedKeyText : QString());
    m_cbChoices->setCurrentIndex(-1);
    if (!m_strChoice.isEmpty()) {
        for (int i = 0; i < m_cbChoices->count(); ++i) {
            if (m_cbChoices->itemText(i).startsWith(m_strChoice, Qt::CaseInsensitive)) {
                m_cbChoices->setCurrentIndex(i);
                break;
            }
        }
    }
}

void CKeyModifyDlg::accept()
{
    // Confirming takes the label back from its control; a label over 20 characters is
    // refused and the chooser stays open.
    m_strLabel = m_label->text();
    if (m_strLabel.size() > kMaxLabelLength) {
        ModalSeam::MessageBox(this, QStringLiteral("%1 文字以内で入力してください。").arg(kMaxLabelLength),
                              windowTitle(), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    QDialog::accept();
}

void CKeyModifyDlg::done(int result)
{
    // OK and Enter hand back the text that the list shows. Esc and the close box cancel:
    // they hand back no answer, and the caller keeps the value as it was.
    const bool confirmed = result == QDialog::Accepted && m_cbChoices->currentIndex() >= 0;
    m_strChoice = confirmed ? m_cbChoices->currentText() : QString();
    QDialog::done(result);
}
