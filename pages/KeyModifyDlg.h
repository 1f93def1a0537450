// SPDX-License-Identifier: GPL-2.0-or-later
// The key code chooser: a small modal dialog with a label naming the key and a drop-down
// list of texts; it hands back the text the list shows when it closes.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

class CKeyModifyDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLabelLength = 20;
    // Said of a key whose list holds one text: there is nothing to choose. The key's tooltip
    // says it, and the chooser's list when it opens all the same.
    static const QString kFixedKeyText;

    explicit CKeyModifyDlg(QWidget* parent = nullptr);

    QString m_strLabel;                          // shown above the list, at most 20 characters
    const QString* m_pChoiceList = nullptr;      // borrowed; ends at its first empty text; null: no list
    QString m_strChoice;                         // in: text to preselect; out: text confirmed, or
                                                 // empty when cancelled or nothing was selected

    // Runs the chooser modally; gives QDialog::Accepted or QDialog::Rejected.
    int DoModal();

    QComboBox* Choices() const { return m_cbChoices; }

protected:
    void accept() override;
    void done(int result) override;

private:
    void OnInitDialog();

    QLabel* m_label;
    QComboBox* m_cbChoices;
    QPushButton* m_ok;
};
