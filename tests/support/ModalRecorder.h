// SPDX-License-Identifier: GPL-2.0-or-later
// Records every message box the program shows through the modal seam and answers it, so
// a test neither hangs in a modal loop nor depends on timing. The list of changes shown
// before an Apply is recorded apart and answered with 適用 unless told otherwise. Other
// modal dialogs (the key code chooser, the About box) go to an optional handler, or are
// rejected.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "model/ConverterConfig.h"

class QDialog;

// The rows a list of changes shows for these changes (CReviewDlg::Rows).
QStringList ChangeRows(const std::vector<ConfigChange>& changes);

struct RecordedBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
};

class ModalRecorder {
public:
    // Installs itself as the seam's hook; the destructor removes it.
    ModalRecorder();
    ~ModalRecorder();
    ModalRecorder(const ModalRecorder&) = delete;
    ModalRecorder& operator=(const ModalRecorder&) = delete;

    // Answers for the next boxes, in order. Without one a box is answered with No when it
    // offers No, else with OK.
    void Answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }
    // Answers for the next change lists before an Apply, in order: true for 適用, false for
    // キャンセル. Without one the list is answered with 適用.
    void AnswerReview(bool apply) { m_reviewAnswers.push_back(apply); }
    // The rows of every change list shown (CReviewDlg::Rows), in order.
    const std::vector<QStringList>& Reviews() const { return m_reviews; }
    // Called for every modal dialog that is not a message box; it must end the dialog.
    void OnOtherDialog(std::function<void(QDialog&)> handler) { m_other = std::move(handler); }

    const std::vector<RecordedBox>& Boxes() const { return m_boxes; }
    int CountCaption(const QString& caption) const;
    void Clear() { m_boxes.clear(); }

private:
    void Handle(QDialog& dialog);

    std::vector<RecordedBox> m_boxes;
    std::deque<QMessageBox::StandardButton> m_answers;
    std::vector<QStringList> m_reviews;
    std::deque<bool> m_reviewAnswers;
    std::function<void(QDialog&)> m_other;
};
