#include "pages/ModalSeam.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace ModalSeam {
namespace {
Hook& CurrentHook()
{
    static Hook hook;
    return hook;
}
}  // namespace

void SetHook(Hook hook) { CurrentHook() = std::move(hook); }

int Exec(QDialog& dialog)
{
    if (CurrentHook()) {
        QPointer<QDialog> guard(&dialog);
        QTimer::singleShot(0, &dialog, [guard] {
            if (guard && CurrentHook())
                CurrentHook()(*guard);
        });
    }
    return dialog.exec();
}

QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(Exec(box));
}

}  // namespace ModalSeam
