// SPDX-License-Identifier: GPL-2.0-or-later
#include "pages/FocusFrames.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
// Styles draw the focus frame only while the window carries WA_KeyboardFocusChange, which
// Qt clears when the focus moves by mouse. Every focus-in sets it again before the control
// paints itself.
class FocusFrameKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
        return false;
    }
};
}  // namespace

void ShowFocusFramesAlways()
{
    static const QString kName = QStringLiteral("nubrel-focus-frames");
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        return;
    auto* keeper = new FocusFrameKeeper(app);
    keeper->setObjectName(kName);
    app->installEventFilter(keeper);
}
