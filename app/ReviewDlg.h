// SPDX-License-Identifier: GPL-2.0-or-later
// The list of changes an Apply is about to write, shown before the first byte goes out:
// one row per item that differs between the converter's configuration and the pages',
// named as the command line's diff names them. 適用 goes on with the writes; キャンセル
// (and Esc) writes nothing and keeps the edits.
#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

#include "model/ConverterConfig.h"

class QPushButton;
class QTableWidget;

// Fills table (four columns: section, item, before, after) with one row per change, values
// in the words the list of changes uses; the columns take their contents' widths.
void ShowChanges(QTableWidget& table, const std::vector<ConfigChange>& changes);

class CReviewDlg : public QDialog {
    Q_OBJECT
public:
    static const QString kCaption;     // "変更の確認"
    static const QString kHeaderText;  // %1: the number of changes

    CReviewDlg(const std::vector<ConfigChange>& changes, QWidget* parent = nullptr);

    // The rows as the table shows them: section, item, before, after, separated by tabs.
    QStringList Rows() const;
    QTableWidget& Table() { return *m_table; }
    QPushButton& ApplyButton() { return *m_apply; }
    QPushButton& CancelButton() { return *m_cancel; }

private:
    QTableWidget* m_table;
    QPushButton* m_apply;
    QPushButton* m_cancel;
};
