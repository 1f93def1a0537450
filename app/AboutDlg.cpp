// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "NubrelVersion.h"
#include "app/NubrelDlg.h"
#include "pages/DialogUnits.h"

// Builds the whole About box in its constructor: a fixed-size window whose icon, texts and button
// sit at dialog-unit coordinates scaled from the dialog's font. The widgets are children of the
// dialog and are deleted with it.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("バージョン情報 Nubrel"));
    setFont(DialogFont());
    // Made after setFont, because the units are measured from the font the dialog has at this
    // point.
    const DialogUnits units(font());
    setFixedSize(units.X(170), units.Y(71));

    auto* icon = new QLabel(this);
    const QPixmap pixmap = ProgramIcon().pixmap(32, 32);
    icon->setPixmap(pixmap);
    // Only the position scales with the font; the size stays equal to the pixmap asked for above.
    icon->setGeometry(units.X(14), units.Y(14), 32, 32);

    auto* name = new QLabel(QStringLiteral(" 親指シフト変換器 設定, Version " NUBREL_VERSION), this);
    PlaceControl(name, 0, units, 43, 14, 114, 8);
    auto* maker = new QLabel(QStringLiteral("Copyright (C) Harnwick"), this);
    PlaceControl(maker, 0, units, 42, 28, 114, 8);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    PlaceControl(ok, 1, units, 113, 50, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
