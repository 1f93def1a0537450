// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ModalRecorder.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <algorithm>

#include "app/ReviewDlg.h"
#include "pages/ModalSeam.h"

// Ends each dialog the seam passes in, choosing by type: change lists, then other dialogs, then
// message boxes. Change lists and message boxes have separate answer queues, used first in, first
// out, with a default once a queue is empty. ChangeRows gives one line per change, its section,
// item, old and new value joined by tabs, to compare with what Reviews() holds.
QStringList ChangeRows(const std::vector<ConfigChange>& changes)
{
    QStringList rows;
    for (const ConfigChange& c : changes)
        rows << QStringList{QString::fromUtf8(SectionName(c.section)), QString::fromStdString(JapaneseItem(c.item)),
                            QString::fromStdString(JapaneseValue(c.before)), QString::fromStdString(JapaneseValue(c.after))}
                    .join(QLatin1Char('\t'));
    return rows;
}

ModalRecorder::ModalRecorder()
{
    ModalSeam::SetHook([this](QDialog& dialog) { Handle(dialog); });
}

ModalRecorder::~ModalRecorder() { ModalSeam::SetHook(nullptr); }

int ModalRecorder::CountCaption(const QString& caption) const
{
    return static_cast<int>(
        std::count_if(m_boxes.begin(), m_boxes.end(), [&](const RecordedBox& b) { return b.caption == caption; }));
}

void ModalRecorder::Handle(QDialog& dialog)
{
    // Must come before the message box test, or a change list would go to m_other or be rejected.
    if (auto* review = qobject_cast<CReviewDlg*>(&dialog)) {
        m_reviews.push_back(review->Rows());
        bool apply = true;
        if (!m_reviewAnswers.empty()) {
            apply = m_reviewAnswers.front();
            m_reviewAnswers.pop_front();
        }
        (apply ? review->ApplyButton() : review->CancelButton()).click();
        return;
    }
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (!box) {
        if (m_other)
            m_other(dialog);
        else
            dialog.reject();
        return;
    }
    RecordedBox record;
    record.caption = box->windowTitle();
    record.text = box->text();
    record.icon = box->icon();
    record.buttons = box->standardButtons();
    if (!m_answers.empty()) {
        record.answer = m_answers.front();
        m_answers.pop_front();
    } else {
        // Yes and No gives No; OK and Cancel gives OK.
        record.answer = record.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    // Stored before the click, so code that the click sets off already finds this box.
    m_boxes.push_back(record);
    // A box without the answered button, such as one offering just Yes when no answer is queued,
    // is ended by done() with that answer as its result.
    if (QAbstractButton* button = box->button(record.answer))
        button->click();
    else
        box->done(record.answer);
}
