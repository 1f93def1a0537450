// SPDX-License-Identifier: GPL-2.0-or-later
// The About box: program icon, name and version, maker, OK.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
