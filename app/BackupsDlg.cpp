// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/BackupsDlg.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ReviewDlg.h"
#include "pages/DialogUnits.h"

// Lists saved configurations from a backup folder and previews what restoring the selected one
// would change. The constructor reads the files into m_items and fills the list in the same order,
// so a row number is also the index of its item. A change of selection runs ShowSelected, which
// refills the difference table and sets the buttons. Restore and open end the dialog with their
// own result codes, and the choice can still be read through Selected.
const QString CBackupsDlg::kCaption = QStringLiteral("バックアップから復元");
const QString CBackupsDlg::kThisConverterText = QStringLiteral("接続している変換器 (%1) のバックアップです。新しい順に並んでいます。");
const QString CBackupsDlg::kAllConvertersText =
    QStringLiteral("接続している変換器を特定できないため、すべてのバックアップを新しい順に表示しています。");
const QString CBackupsDlg::kNoBackupsText = QStringLiteral("この変換器のバックアップはまだありません。");
const QString CBackupsDlg::kSameText = QStringLiteral("変換器の設定と同じです。");
const QString CBackupsDlg::kDifferText = QStringLiteral("変換器の今の設定と %1 項目が異なります。復元すると次のように変わります。");
const QString CBackupsDlg::kUnreadableText = QStringLiteral("読めません");
const QString CBackupsDlg::kUnreadableNoteText = QStringLiteral("このバックアップは読めないため、復元できません。\n\n%1");

namespace {
// The converter part of a backup's file name, as the name of a backup of this converter has it.
std::string NameConverterPart(std::string_view name)
{
    // Cuts at the first underscore only, so "a_b_c.x" gives "b_c.x", with any later underscore and
    // the extension kept. A name without an underscore gives an empty string.
    const std::size_t underscore = name.find('_');
    return underscore == std::string_view::npos ? std::string() : std::string(name.substr(underscore + 1));
}
}  // namespace

QString CBackupsDlg::TimeText(const BackupEntry& entry)
{
    // The count is passed on as milliseconds without conversion, so entry.time has to tick in
    // milliseconds.
    return QDateTime::fromMSecsSinceEpoch(entry.time.time_since_epoch().count())
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CBackupsDlg::ReasonText(const std::string& before)
{
    // The match is exact, case included. A word not known here is still shown, so "foo" gives "不明
    // (foo)", while an empty one gives plain "不明".
    if (before == "apply")
        return QStringLiteral("適用の前");
    if (before == "load")
        return QStringLiteral("設定の読み込み (load) の前");
    if (before == "reset")
        return QStringLiteral("工場出荷時に戻す (reset) の前");
    if (before == "restore")
        return QStringLiteral("復元の前");
    if (before == "write-image")
        return QStringLiteral("イメージ書き込みの前");
    return before.empty() ? QStringLiteral("不明") : QStringLiteral("不明 (%1)").arg(QString::fromStdString(before));
}

CBackupsDlg::CBackupsDlg(const std::string& folder, const QString& converterVersion, const ConverterConfig& current,
                         QWidget* parent)
    : QDialog(parent), m_current(current)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption);
    setFont(DialogFont());
    const DialogUnits units(font());

    // A backup belongs to this converter when its file says so; a file that cannot be read
    // is told by its name, which carries the converter's version text too.
    const std::string version = converterVersion.toStdString();
    // The zero time and the 1 are placeholders, since only the part after the first underscore is
    // kept. Going through FileName spells the version text just as it would stand in a backup's
    // name. This relies on the time and number coming before that underscore.
    const std::string nameConverter =
        NameConverterPart(Backups::FileName(std::chrono::sys_time<std::chrono::milliseconds>(), 1, version));
    for (const BackupEntry& entry : Backups(folder).List()) {
        Item item{entry, std::nullopt, QString()};
        // Read as the command line's restore reads a backup: the record exactly as it was.
        ConfigFileResult read = ReadConfigFile(entry.path, {.anyRecordValue = true});
        // Fills either the document or the error. From here on an empty document is what marks the
        // backup as unreadable.
        if (read.ok())
            item.document = std::move(read.document);
        else
            item.error = QString::fromStdString(read.error.Describe(entry.path, Language::Japanese));
        // A readable file is judged by the version stored in it, so renaming it does not change
        // whose backup it is. The name decides only when there is no content to ask.
        const bool ours = item.document ? item.document->converterVersion == version
                                        : NameConverterPart(entry.name) == nameConverter;
        // With an empty version text nothing can be matched, so each backup is kept, unreadable
        // ones included.
        if (version.empty() || ours)
            m_items.push_back(std::move(item));
    }

    // The empty list is tested first, so it gets the no-backups note even when the version text is
    // empty too.
    m_listNote = new QLabel(m_items.empty()        ? kNoBackupsText
                            : version.empty()      ? kAllConvertersText
                                                   : kThisConverterText.arg(converterVersion),
                            this);
    m_listNote->setWordWrap(true);
    // Sorting stays off in this table: Selected uses the row number as an index into m_items, and
    // reordered rows would pick the wrong backup.
    m_list = new QTableWidget(static_cast<int>(m_items.size()), 3, this);
    m_list->setObjectName(QStringLiteral("backupList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("日時"), QStringLiteral("変換器"), QStringLiteral("取得の契機")});
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setWordWrap(false);
    int row = 0;
    for (const Item& item : m_items) {
        const QString cells[] = {
            TimeText(item.entry),
            item.document ? QString::fromStdString(item.document->converterVersion) : QString(),
            item.document ? ReasonText(item.document->backupBefore) : kUnreadableText};
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem(cells[column]);
            // Set on each of the row's three cells, so the reason shows wherever the pointer rests
            // on the row.
            if (!item.document)
                cell->setToolTip(item.error);
            // The table takes ownership of the cell.
            m_list->setItem(row, column, cell);
        }
        ++row;
    }
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);

    m_diffNote = new QLabel(this);
    m_diffNote->setWordWrap(true);
    m_diffNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_diff = new QTableWidget(0, 4, this);
    m_diff->setObjectName(QStringLiteral("backupDiff"));
    m_diff->setHorizontalHeaderLabels(
        {QStringLiteral("区分"), QStringLiteral("項目"), QStringLiteral("変換器の設定"), QStringLiteral("バックアップ")});
    m_diff->verticalHeader()->hide();
    m_diff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_diff->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_diff->setWordWrap(false);
    m_diff->horizontalHeader()->setStretchLastSection(true);
    m_diff->verticalHeader()->setDefaultSectionSize(m_diff->fontMetrics().height() + 4);

    m_restore = new QPushButton(QStringLiteral("復元(&R)"), this);
    m_open = new QPushButton(QStringLiteral("文書として開く(&O)"), this);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    for (QPushButton* button : {m_restore, m_open, m_close})
        button->setMinimumSize(units.X(50), units.Y(14));
    // The selection is looked up again at the click, so this result is given only while a readable
    // backup is selected.
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (const Item* item = Selected(); item && item->document)
            done(Restore);
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (const Item* item = Selected(); item && item->document)
            done(OpenDocument);
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &CBackupsDlg::ShowSelected);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addWidget(m_open);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
    layout->addWidget(m_listNote);
    // This table and the difference table both have stretch 1, so they share the spare height
    // evenly.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_diffNote);
    layout->addWidget(m_diff, 1);
    layout->addLayout(buttons);
    resize(units.X(320), units.Y(260));

    // The newest backup starts selected: the one a restore most often wants.
    Select(m_items.empty() ? -1 : 0);
    // Called directly because selecting nothing in an empty list changes no selection and sends no
    // signal, which would leave both buttons enabled. After a row was selected it only repeats the
    // same fill.
    ShowSelected();
    m_list->setFocus();
}

void CBackupsDlg::Select(int row)
{
    // Either branch reports a real change through itemSelectionChanged, so the differences follow
    // without a call here.
    if (row < 0)
        m_list->clearSelection();
    else
        m_list->selectRow(row);
}

int CBackupsDlg::SelectedRow() const
{
    // Selecting a row selects its three cells, and only one row can be selected at a time, so the
    // first cell's row stands for them all.
    const QList<QTableWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

const CBackupsDlg::Item* CBackupsDlg::Selected() const
{
    const int row = SelectedRow();
    // Points into m_items, which is filled only in the constructor, so the pointer stays good as
    // long as the dialog lives.
    return row < 0 ? nullptr : &m_items[static_cast<std::size_t>(row)];
}

void CBackupsDlg::ShowSelected()
{
    // Emptied before the early returns below, so that the previous backup's differences never stay
    // under a cleared or unreadable selection.
    m_diff->setRowCount(0);
    const Item* item = Selected();
    m_restore->setEnabled(item && item->document);
    m_open->setEnabled(item && item->document);
    if (!item) {
        m_diffNote->clear();
        return;
    }
    if (!item->document) {
        // The error goes in as %1, below the sentence that says the backup cannot be restored.
        m_diffNote->setText(kUnreadableNoteText.arg(item->error));
        return;
    }
    // What a restore would change: the converter keeps its own kept settings byte.
    const std::vector<ConfigChange> changes =
        Diff(m_current, WithKeptByteOf(item->document->config, m_current.record));
    // Three changes give a note with "3 項目"; none gives the same-configuration note, and
    // ShowChanges gets an empty list.
    m_diffNote->setText(changes.empty() ? kSameText : kDifferText.arg(changes.size()));
    ShowChanges(*m_diff, changes);
}

namespace {
// Reads the text back from the cells, so the result is what the table shows: two rows of three
// columns give two strings with two tabs each. Each cell must have had an item set, because item()
// returns null for one that has not.
QStringList TableRows(const QTableWidget& table)
{
    QStringList rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.item(row, column)->text();
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}
}  // namespace

QStringList CBackupsDlg::Rows() const { return TableRows(*m_list); }
QStringList CBackupsDlg::DiffRows() const { return TableRows(*m_diff); }
QString CBackupsDlg::DiffNote() const { return m_diffNote->text(); }
QString CBackupsDlg::ListNote() const { return m_listNote->text(); }
