// SPDX-License-Identifier: GPL-2.0-or-later
// Answers the key code chooser the way a user does, and records what it showed.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;

// What one key code chooser showed when it opened.
struct ChooserSeen {
    int opened = 0;
    QString label;
    QStringList items;
    QString preselected;  // empty when nothing was selected
};

// For a modal dialog shown through the modal seam: when it is the chooser, records what it
// shows into seen, then selects pick and confirms with OK, or, with a null pick, closes it at
// once with Esc, which cancels it (no answer). Any other dialog is rejected. The dialog
// never stays open.
void AnswerChooser(QDialog& dialog, const QString& pick, ChooserSeen& seen);
