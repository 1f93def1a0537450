// SPDX-License-Identifier: GPL-2.0-or-later
// The help page: a short description of the program in Japanese, opened by F1 or the Help
// menu.
#pragma once

#include <QDialog>

class QTextBrowser;

class CHelpDlg : public QDialog {
    Q_OBJECT
public:
    static const QString kTitle;

    explicit CHelpDlg(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// Runs the help page modally over parent.
void ShowHelp(QWidget* parent);
