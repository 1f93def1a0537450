// SPDX-License-Identifier: GPL-2.0-or-later
#include "chart/DialogFont.h"

#include <QFontInfo>

QString ResolveDialogFamily()
{
    // "MS UI Gothic" sets kana and Latin letters proportionally; Windows' other Japanese UI
    // fonts (Yu Gothic UI, Meiryo UI), IPAPGothic, VL PGothic and Noto Sans CJK JP do the
    // same, so captions take the width in dialog units that the templates allow them. The font system is asked to resolve the list as a whole: it
    // knows each family by its Latin and by its localized names ("IPA Pゴシック" under a
    // Japanese locale), and answers without the program listing every installed family.
    QFont wanted;
    wanted.setFamilies(DialogFamilyCandidates());
    wanted.setPointSize(9);
    return QFontInfo(wanted).family();
}

QStringList DialogFamilyCandidates()
{
    return {QStringLiteral("MS UI Gothic"), QStringLiteral("Yu Gothic UI"),     QStringLiteral("Meiryo UI"),
            QStringLiteral("IPAPGothic"),   QStringLiteral("VL PGothic"),       QStringLiteral("Noto Sans CJK JP"),
            QStringLiteral("IPAGothic"),    QStringLiteral("VL Gothic")};
}

QFont DialogFont()
{
    static const QString family = ResolveDialogFamily();
    QFont font;
    font.setFamily(family);
    font.setPointSize(9);
    return font;
}
