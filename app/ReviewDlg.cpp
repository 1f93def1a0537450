// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/ReviewDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "pages/DialogUnits.h"

// Shows a list of configuration changes in a modal-style table and turns the user's answer into
// the dialog result: accepted to go ahead, rejected to stop. The constructor builds the table's
// four columns and has ShowChanges fill them, which also works on a table owned elsewhere. Rows
// reads the same cells back as text. Nothing here writes to the converter.
const QString CReviewDlg::kCaption = QStringLiteral("変更の確認");
const QString CReviewDlg::kHeaderText = QStringLiteral("次の %1 項目を親指シフト変換器に書き込みます。");

// The table must already have four columns, since only the row count is set here. Old cells are
// replaced, so a table can be refilled; an empty list leaves no rows.
void ShowChanges(QTableWidget& table, const std::vector<ConfigChange>& changes)
{
    table.setRowCount(static_cast<int>(changes.size()));
    int row = 0;
    for (const ConfigChange& change : changes) {
        // The order must match the header labels the constructor sets: section, item, before,
        // after.
        const QString cells[] = {QString::fromUtf8(SectionName(change.section)), QString::fromStdString(JapaneseItem(change.item)),
                                 QString::fromStdString(JapaneseValue(change.before)),
                                 QString::fromStdString(JapaneseValue(change.after))};
        for (int column = 0; column < 4; ++column)
            table.setItem(row, column, new QTableWidgetItem(cells[column]));
        ++row;
    }
    // Measures the cells, so it has to follow the fill.
    table.resizeColumnsToContents();
    table.horizontalHeader()->setStretchLastSection(true);
}

CReviewDlg::CReviewDlg(const std::vector<ConfigChange>& changes, QWidget* parent) : QDialog(parent)
{
    // CustomizeWindowHint drops the default title bar buttons, leaving just those named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption);
    setFont(DialogFont());
    // Taken after setFont, because the sizes below derive from the dialog's font.
    const DialogUnits units(font());

    auto* header = new QLabel(kHeaderText.arg(changes.size()), this);
    m_table = new QTableWidget(static_cast<int>(changes.size()), 4, this);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("区分"), QStringLiteral("項目"), QStringLiteral("変更前"), QStringLiteral("変更後")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    ShowChanges(*m_table, changes);
    // Also resizes the rows ShowChanges has just added.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);

    m_apply = new QPushButton(QStringLiteral("適用"), this);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_apply->setFixedSize(units.X(50), units.Y(14));
    m_cancel->setFixedSize(units.X(50), units.Y(14));
    m_apply->setDefault(true);
    m_apply->setFocus();
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
    layout->addWidget(header);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(units.X(300), units.Y(180));
}

// Two changes give two strings, each with three tabs. Every cell needs an item, which ShowChanges
// guarantees.
QStringList CReviewDlg::Rows() const
{
    QStringList rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < m_table->columnCount(); ++column)
            cells << m_table->item(row, column)->text();
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}
