#include "app/FileChooser.h"

#include <QFileDialog>

#include "pages/ModalSeam.h"

QString ChooseFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filters,
                       bool save, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption, directory, filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // Qt's own dialog: the program's font and Japanese texts, and the same dialog everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalSeam::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
