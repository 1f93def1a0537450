// SPDX-License-Identifier: GPL-2.0-or-later
// The main dialog's menu bar and its window-wide keys. The bar lies above the dialog's
// own controls: the dialog grows by the bar's height and every control moves down by it,
// so the controls keep their places relative to one another.
#pragma once

#include <QMenuBar>
#include <functional>

class QAction;
class QMenu;
class QTabWidget;
class QWidget;

class CMainMenu : public QMenuBar {
    Q_OBJECT
public:
    static const QString kFileMenuText;   // "ファイル(&F)"
    static const QString kEditMenuText;   // "編集(&E)"
    static const QString kExitText;       // "終了(&X)"
    static const QString kHelpMenuText;   // "ヘルプ(&H)"
    static const QString kHelpText;       // "ヘルプ(&H)..."

    // Puts the bar at the top of the dialog, which must already hold its controls and
    // have a fixed size. The About item runs about; Exit ends the dialog; Help (F1) shows
    // the help page.
    CMainMenu(QWidget& dialog, std::function<void()> about, std::function<void()> exit);

    // New commands go into these menus. The file menu's Exit stays its last item: insert
    // before ExitAction().
    QMenu* FileMenu() const { return m_fileMenu; }
    QMenu* EditMenu() const { return m_editMenu; }
    QMenu* HelpMenu() const { return m_helpMenu; }
    QAction* ExitAction() const { return m_exitAction; }
    QAction* HelpAction() const { return m_helpAction; }
    QAction* AboutAction() const { return m_aboutAction; }

private:
    QMenu* m_fileMenu;
    QMenu* m_editMenu;
    QMenu* m_helpMenu;
    QAction* m_exitAction;
    QAction* m_helpAction;
    QAction* m_aboutAction;
};

// Ctrl+Tab and Ctrl+PageDown select the next tab, Ctrl+Shift+Tab and Ctrl+PageUp the one
// before (wrapping round), wherever the focus is in the window, pages included.
void InstallTabSwitchKeys(QTabWidget& tabs, QWidget& window);
