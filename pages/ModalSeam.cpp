// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/ModalSeam.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace ModalSeam {
namespace {
// Keeps three process-wide callbacks in function-local statics, each created on first use, so
// setting one during static initialisation works. Exec and ExecMenu queue a zero-delay timer
// before they block; the nested event loop fires it, so the hook runs while the dialog or menu is
// open. MessageBox goes through Exec and so meets the same callbacks.
Hook& CurrentHook()
{
    static Hook hook;
    return hook;
}

MenuHook& CurrentMenuHook()
{
    static MenuHook hook;
    return hook;
}

std::function<void()>& BeforeFirstDialog()
{
    static std::function<void()> prepare;
    return prepare;
}
}  // namespace

void SetHook(Hook hook) { CurrentHook() = std::move(hook); }

void SetBeforeFirstDialog(std::function<void()> prepare) { BeforeFirstDialog() = std::move(prepare); }

int Exec(QDialog& dialog)
{
    // The slot is emptied before the call, so a dialog opened by prepare itself does not run it
    // again.
    if (auto prepare = std::exchange(BeforeFirstDialog(), nullptr))
        prepare();
    if (CurrentHook()) {
        QPointer<QDialog> guard(&dialog);
        QTimer::singleShot(0, &dialog, [guard] {
            // Both are tested again when the timer fires: the hook may have been cleared since.
            if (guard && CurrentHook())
                CurrentHook()(*guard);
        });
    }
    return dialog.exec();
}

void SetMenuHook(MenuHook hook) { CurrentMenuHook() = std::move(hook); }

QAction* ExecMenu(QMenu& menu, const QPoint& pos)
{
    if (CurrentMenuHook()) {
        QPointer<QMenu> guard(&menu);
        QTimer::singleShot(0, &menu, [guard] {
            if (guard && CurrentMenuHook())
                CurrentMenuHook()(*guard);
        });
    }
    return menu.exec(pos);
}

QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(Exec(box));
}

}  // namespace ModalSeam
