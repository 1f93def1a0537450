// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/MenuAnswer.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include "pages/ModalSeam.h"

// Each menu passed to the hook is listed afresh and ended inside the hook. When two enabled
// actions share the chosen text, the last one wins, since the loop runs on to list every item.
MenuAnswer::MenuAnswer()
{
    ModalSeam::SetMenuHook([this](QMenu& menu) {
        ++m_count;
        m_items.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            m_items.push_back({action->text(), action->isEnabled()});
            if (!m_choice.isEmpty() && action->text() == m_choice && action->isEnabled())
                chosen = action;
        }
        if (!chosen) {
            menu.close();
            return;
        }
        menu.setActiveAction(chosen);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
}

// The hook captures this object, so it must not outlive it.
MenuAnswer::~MenuAnswer() { ModalSeam::SetMenuHook(nullptr); }
