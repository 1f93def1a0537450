// SPDX-License-Identifier: GPL-2.0-or-later
// Every modal dialog of the program (message boxes, the key code chooser, the About box)
// runs through Exec, and every context menu through ExecMenu, so that the poll and the focus tracking keep running inside its loop
// and a test can watch and answer each dialog from inside that loop.
#pragma once

#include <QMessageBox>
#include <functional>

class QDialog;
class QAction;
class QMenu;
class QPoint;

namespace ModalSeam {

// Called once the dialog's modal loop runs; it may inspect the dialog and end it.
using Hook = std::function<void(QDialog&)>;
void SetHook(Hook hook);

// Called once, before the first dialog that Exec runs: the program loads there what only
// its dialogs need (Qt's own translation) when they come before its first frame is shown.
void SetBeforeFirstDialog(std::function<void()> prepare);

// Runs the dialog modally; gives its result.
int Exec(QDialog& dialog);

// A message box with the given text, caption, icon and buttons; gives the button chosen.
QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);

// Called once a context menu's loop runs; it may inspect the menu and pick an item or close it.
using MenuHook = std::function<void(QMenu&)>;
void SetMenuHook(MenuHook hook);

// Pops the menu up at pos (global) and runs it; gives the item chosen, or nullptr.
QAction* ExecMenu(QMenu& menu, const QPoint& pos);

}  // namespace ModalSeam
