// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ChooserAnswer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "pages/DialogUnits.h"
#include "pages/KeyModifyDlg.h"

// Rejects a dialog that is not a CKeyModifyDlg and leaves seen untouched. A chooser is recorded
// first, then cancelled or confirmed. The count and items add to what seen already holds, so the
// caller clears it between uses.
void AnswerChooser(QDialog& dialog, const QString& pick, ChooserSeen& seen)
{
    auto* chooser = qobject_cast<CKeyModifyDlg*>(&dialog);
    if (!chooser) {
        dialog.reject();
        return;
    }
    ++seen.opened;
    seen.label = qobject_cast<QLabel*>(FindControl(chooser, 1001))->text();
    QComboBox* list = chooser->Choices();
    for (int i = 0; i < list->count(); ++i)
        seen.items << list->itemText(i);
    seen.preselected = list->currentIndex() >= 0 ? list->currentText() : QString();
    if (pick.isNull()) {
        QTest::keyClick(chooser, Qt::Key_Escape);
        return;
    }
    // A pick that is not in the list gives index -1, which clears the selection before OK is
    // clicked.
    list->setCurrentIndex(list->findText(pick, Qt::MatchExactly));
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(chooser, 1)), Qt::LeftButton);
    if (chooser->isVisible())
        chooser->reject();  // never left hanging
}
