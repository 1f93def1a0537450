// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/LayoutFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>

#include "pages/CCButton.h"
#include "pages/KeyMapPages.h"

namespace {

QString Describe(const QWidget& widget, const QString& text)
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QLatin1Char(' ') + widget.objectName();
    return QStringLiteral("%1 \"%2\"").arg(name, text);
}

QString Plain(QString text)
{
    // A mnemonic marker takes no room; "&&" shows one ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width the control's text needs from its left edge, and the text; zero when the
// control is not one whose caption is checked.
struct Need {
    int width = 0;
    int height = 0;
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
};

Need Needed(const QWidget& widget)
{
    Need need;
    if (qobject_cast<const CKeyButton*>(&widget) || qobject_cast<const CCButton*>(&widget))
        return need;  // draw their captions themselves, shrunk to fit
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
            return need;
        need.text = label->text();
        need.width = label->sizeHint().width();
        need.height = label->fontMetrics().height();
        need.alignment = label->alignment();
        return need;
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        if (box->title().isEmpty())
            return need;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.lineWidth = 1;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        need.text = box->title();
        need.width = qMax(label.right() + 1, box->fontMetrics().horizontalAdvance(Plain(box->title())));
        return need;
    }
    if (qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget)) {
        const auto& button = static_cast<const QAbstractButton&>(widget);
        if (button.text().isEmpty())
            return need;
        need.text = button.text();
        need.width = button.sizeHint().width();
        need.height = button.fontMetrics().height();
        return need;
    }
    if (const auto* push = qobject_cast<const QPushButton*>(&widget)) {
        if (push->text().isEmpty())
            return need;
        // The room inside the bevel, against the text (and icon) it holds.
        QStyleOptionButton option;
        option.initFrom(push);
        option.rect = push->rect();
        const QRect inside = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        int text = push->fontMetrics().horizontalAdvance(Plain(push->text()));
        if (!push->icon().isNull())
            text += push->iconSize().width() + 4;
        need.text = push->text();
        need.width = push->width() - inside.width() + text;
        need.height = push->fontMetrics().height();
        need.alignment = Qt::AlignHCenter;
        return need;
    }
    return need;
}

// Where the text would lie if it had all the room it needs.
QRect Wanted(const QWidget& widget, const Need& need)
{
    const QRect have = widget.geometry();
    if (need.width <= have.width())
        return have;
    const int extra = need.width - have.width();
    if (need.alignment & Qt::AlignRight)
        return have.adjusted(-extra, 0, 0, 0);
    if (need.alignment & Qt::AlignHCenter)
        return have.adjusted(-extra / 2, 0, extra - extra / 2, 0);
    return have.adjusted(0, 0, extra, 0);
}

// A sibling that the control's text must not run under: any visible control except a
// frame drawn around others (a group box, a tab widget, a page).
bool IsNeighbour(const QWidget& widget)
{
    return widget.isVisible() && !qobject_cast<const QGroupBox*>(&widget) &&
           !qobject_cast<const QTabWidget*>(&widget) && !widget.inherits("CPageDialog") && !widget.isWindow();
}

void CheckTabBar(const QTabBar& bar, const QString& where, QStringList& findings)
{
    // The bar's size hint spans every tab at the width its text needs.
    const int total = bar.sizeHint().width();
    const QWidget* room = bar.parentWidget() ? bar.parentWidget() : &bar;
    if (total > room->width())
        findings << QStringLiteral("%1: tab bar needs %2 px, has %3").arg(where).arg(total).arg(room->width());
}

void CheckChildren(const QWidget& parent, const QString& where, QStringList& findings)
{
    const auto children = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (!child->isVisible() || child->isWindow())
            continue;
        if (const auto* bar = qobject_cast<const QTabBar*>(child))
            CheckTabBar(*bar, where, findings);
        const Need need = Needed(*child);
        if (need.width > 0) {
            const QString name = Describe(*child, need.text);
            if (need.width > child->width())
                findings << QStringLiteral("%1: %2 needs %3 px, has %4")
                                .arg(where, name)
                                .arg(need.width)
                                .arg(child->width());
            if (need.height > child->height())
                findings << QStringLiteral("%1: %2 needs %3 px down, has %4")
                                .arg(where, name)
                                .arg(need.height)
                                .arg(child->height());
            const QRect wanted = Wanted(*child, need);
            for (QWidget* other : children) {
                if (other == child || !IsNeighbour(*other))
                    continue;
                // Geometries that overlap in the layout itself are the layout's choice; what
                // counts is text that grows into a neighbour.
                if (!child->geometry().intersects(other->geometry()) && wanted.intersects(other->geometry()))
                    findings << QStringLiteral("%1: %2 runs under %3")
                                    .arg(where, name, Describe(*other, QString()));
            }
        }
        CheckChildren(*child, where, findings);
    }
}

}  // namespace

QStringList LayoutFindings(const QWidget& window, const QString& where)
{
    QStringList findings;
    CheckChildren(window, where, findings);
    return findings;
}
