// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>

#include "app/HelpDlg.h"

// Builds the dialog's menu bar and, separately, the shortcuts that switch tabs. The constructor
// fills the file and help menus, leaves the edit menu empty, then enlarges the dialog and moves
// its controls down to make room. It must therefore run once, after the controls have been placed;
// those added later are not moved.
const QString CMainMenu::kFileMenuText = QStringLiteral("ファイル(&F)");
const QString CMainMenu::kEditMenuText = QStringLiteral("編集(&E)");
const QString CMainMenu::kExitText = QStringLiteral("終了(&X)");
const QString CMainMenu::kHelpMenuText = QStringLiteral("ヘルプ(&H)");
const QString CMainMenu::kHelpText = QStringLiteral("ヘルプ(&H)...");

namespace {
const QString kAboutText = QStringLiteral("バージョン情報 Nubrel(&A)...");
}

CMainMenu::CMainMenu(QWidget& dialog, std::function<void()> about, std::function<void()> exit)
    : QMenuBar(&dialog)
{
    setObjectName(QStringLiteral("menubar"));
    // Always inside the window, whatever the desktop does with menu bars.
    setNativeMenuBar(false);

    m_fileMenu = addMenu(kFileMenuText);
    m_exitAction = m_fileMenu->addAction(kExitText);
    connect(m_exitAction, &QAction::triggered, this, std::move(exit));

    m_editMenu = addMenu(kEditMenuText);

    m_helpMenu = addMenu(kHelpMenuText);
    m_helpAction = m_helpMenu->addAction(kHelpText);
    m_helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_helpAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_helpAction, &QAction::triggered, this, [&dialog] { ShowHelp(&dialog); });
    m_helpMenu->addSeparator();
    m_aboutAction = m_helpMenu->addAction(kAboutText);
    connect(m_aboutAction, &QAction::triggered, this, std::move(about));

    // Room for the bar: the window grows by its height and the controls move down by it.
    const int height = sizeHint().height();
    // Only direct children move: deeper ones go along with their parents and would otherwise shift
    // twice. Child windows have screen positions of their own.
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != this && !child->isWindow())
            child->move(child->x(), child->y() + height);
    dialog.setFixedSize(dialog.width(), dialog.height() + height);
    setGeometry(0, 0, dialog.width(), height);
}

void InstallTabSwitchKeys(QTabWidget& tabs, QWidget& window)
{
    auto step = [&tabs](int delta) {
        const int count = tabs.count();
        // Adding count keeps the remainder from going negative: with 5 tabs, one step back from
        // index 0 gives (0 - 1 + 5) % 5 = 4.
        if (count > 0)
            tabs.setCurrentIndex((tabs.currentIndex() + delta + count) % count);
    };
    // Shift+Tab may arrive as Backtab or as Tab with Shift, so both forms are listed.
    const struct {
        QKeyCombination key;
        int delta;
    } keys[] = {
        {Qt::CTRL | Qt::Key_Tab, +1},
        {Qt::CTRL | Qt::Key_PageDown, +1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
        {Qt::CTRL | Qt::Key_PageUp, -1},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(QKeySequence(k.key), &window);
        shortcut->setContext(Qt::WindowShortcut);
        const int delta = k.delta;
        QObject::connect(shortcut, &QShortcut::activated, &tabs, [step, delta] { step(delta); });
        // When another shortcut has the same key, Qt emits this signal instead of activated; the
        // tab still changes.
        QObject::connect(shortcut, &QShortcut::activatedAmbiguously, &tabs, [step, delta] { step(delta); });
    }
}
