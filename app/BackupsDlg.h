// SPDX-License-Identifier: GPL-2.0-or-later
// The backups of the attached converter, newest first: when each was taken, from which
// converter and before which write. Selecting one shows how it differs from what the
// converter holds now. 復元 ends the dialog with the backup's configuration to be put into
// the pages as pending edits (written, after a new backup, by 適用); 文書として開く ends it
// with the backup to be opened as a document. The folder and its files are read once, when
// the dialog is made; nothing here talks to the converter.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "format/Backups.h"
#include "format/ConfigFile.h"

class QLabel;
class QPushButton;
class QTableWidget;

class CBackupsDlg : public QDialog {
    Q_OBJECT
public:
    // The results besides Rejected (閉じる, Esc).
    enum Result { Restore = 2, OpenDocument = 3 };

    static const QString kCaption;         // "バックアップから復元"
    static const QString kThisConverterText;  // %1: the converter's version text
    static const QString kAllConvertersText;  // the converter cannot be told: every backup listed
    static const QString kNoBackupsText;
    static const QString kSameText;           // "変換器の設定と同じです。"
    static const QString kDifferText;         // %1: the number of items that differ
    static const QString kUnreadableText;     // "読めません"
    static const QString kUnreadableNoteText;  // %1: why

    // One backup as listed.
    struct Item {
        BackupEntry entry;
        std::optional<ConfigDocument> document;  // nothing when the file cannot be read
        QString error;                           // why it cannot be read
    };

    // Lists the backups in folder that were taken from the converter whose version text is
    // converterVersion (all of them when it is empty); current is what that converter holds.
    CBackupsDlg(const std::string& folder, const QString& converterVersion, const ConverterConfig& current,
                QWidget* parent = nullptr);

    // When the backup was taken, local time to the second: "2026-12-17 09:36:19".
    static QString TimeText(const BackupEntry& entry);
    // Why a backup was taken, in the words the list uses: "apply" -> "適用の前" and so on.
    static QString ReasonText(const std::string& before);

    const std::vector<Item>& Items() const { return m_items; }
    // The list as shown, one row a backup: date and time, converter, reason, tab-separated.
    QStringList Rows() const;
    // The differences shown for the selected backup, as the list of changes shows its rows.
    QStringList DiffRows() const;
    // The note above the differences.
    QString DiffNote() const;
    QString ListNote() const;
    // Selects the row (-1: none).
    void Select(int row);
    int SelectedRow() const;
    // The selected backup; null when none is selected.
    const Item* Selected() const;

    QTableWidget& List() { return *m_list; }
    QPushButton& RestoreButton() { return *m_restore; }
    QPushButton& OpenButton() { return *m_open; }
    QPushButton& CloseButton() { return *m_close; }

private:
    void ShowSelected();

    ConverterConfig m_current;
    std::vector<Item> m_items;
    QLabel* m_listNote;
    QTableWidget* m_list;
    QLabel* m_diffNote;
    QTableWidget* m_diff;
    QPushButton* m_restore;
    QPushButton* m_open;
    QPushButton* m_close;
};
