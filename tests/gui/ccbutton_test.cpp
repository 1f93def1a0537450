// SPDX-License-Identifier: GPL-2.0-or-later
// The kana key button's painting, read back from grabbed images: face, frame, the unpainted
// outer ring, the caption colours, the focus rectangle, and the pressed state; one paint
// drawn directly for a state a widget cannot reach (focused and disabled at once).
#include <QPainter>
#include <QtTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "pages/CCButton.h"

namespace {
const QColor kBackground{10, 20, 30};  // the parent's, showing through the unpainted ring
constexpr QSize kSize{40, 30};

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// How many pixels of the rectangle have exactly this colour.
int Count(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += Pixel(image, x, y) == colour;
    return n;
}

// How many pixels of the rectangle are close to this colour: captions are antialiased, so
// only the cores of their strokes carry the caption colour itself.
int CountNear(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = Pixel(image, x, y);
            n += std::max({std::abs(c.red() - colour.red()), std::abs(c.green() - colour.green()),
                           std::abs(c.blue() - colour.blue())}) <= 64;
        }
    return n;
}

QColor Inverted(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }
}  // namespace

class CCButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_parent;
    CCButton* m_button = nullptr;

    // The button as painted over its parent, cropped to the button.
    QImage Grab() const
    {
        return m_parent->grab(m_button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRect Face() const { return QRect(QPoint(1, 1), kSize - QSize(2, 2)); }
    QRect Inside() const { return QRect(QPoint(2, 2), kSize - QSize(4, 4)); }

private slots:
    void init()
    {
        m_parent = std::make_unique<QWidget>();
        QPalette palette = m_parent->palette();
        palette.setColor(QPalette::Window, kBackground);
        m_parent->setPalette(palette);
        m_parent->setAutoFillBackground(true);
        m_parent->resize(100, 60);
        m_button = new CCButton(QStringLiteral("あ"), m_parent.get());
        m_button->setGeometry(QRect(QPoint(20, 10), kSize));
        // A second focusable widget, so that the button can lose the focus.
        auto* other = new QWidget(m_parent.get());
        other->setObjectName(QStringLiteral("other"));
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(0, 0, 5, 5);
    }
    void cleanup() { m_parent.reset(); }

    void initialColours()
    {
        QCOMPARE(m_button->m_clrText, QColor(0, 0, 0));
        QCOMPARE(m_button->m_clrFace, QColor(200, 200, 200));
        QCOMPARE(m_button->m_clrFrame, QColor(191, 191, 191));
        QCOMPARE(m_button->m_clrDisabledText, QColor(255, 255, 255));

        const QImage image = Grab();
        QCOMPARE(Pixel(image, 2, 2), QColor(200, 200, 200));
        QCOMPARE(Pixel(image, 1, 1), QColor(191, 191, 191));
        QVERIFY(CountNear(image, Inside(), QColor(0, 0, 0)) > 0);  // black caption
    }

    // Face, frame and ring at known pixels; the caption centred in the caption colour.
    void faceFrameAndRing()
    {
        m_button->m_clrFace = QColor(255, 242, 204);
        m_button->m_clrFrame = QColor(222, 28, 36);
        m_button->m_clrText = QColor(0, 0, 255);
        const QImage image = Grab();
        const int w = kSize.width(), h = kSize.height();
        for (QPoint ring : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(w - 1, h / 2), QPoint(w - 1, h - 1), QPoint(0, h / 2)})
            QCOMPARE(Pixel(image, ring.x(), ring.y()), kBackground);
        for (QPoint frame : {QPoint(1, 1), QPoint(w / 2, 1), QPoint(w - 2, h / 2), QPoint(w - 2, h - 2), QPoint(1, h / 2)})
            QCOMPARE(Pixel(image, frame.x(), frame.y()), QColor(222, 28, 36));
        for (QPoint face : {QPoint(2, 2), QPoint(w - 3, 2), QPoint(2, h - 3), QPoint(w - 3, h - 3)})
            QCOMPARE(Pixel(image, face.x(), face.y()), QColor(255, 242, 204));
        // The caption lies in the middle of the face, not in its margins.
        QVERIFY(CountNear(image, QRect(w / 4, h / 4, w / 2, h / 2), QColor(0, 0, 255)) > 0);
        QCOMPARE(CountNear(image, QRect(2, 2, w - 4, 3), QColor(0, 0, 255)), 0);
        // Unfocused: no dots on the focus rectangle's top line.
        QCOMPARE(Count(image, QRect(3, 3, w - 6, 1), QColor(255, 242, 204)), w - 6);
    }

    void emptyCaptionPaintsFaceAndFrameOnly()
    {
        m_button->setText(QString());
        m_button->m_clrFace = QColor(204, 255, 255);
        const QImage image = Grab();
        QCOMPARE(Count(image, Inside(), QColor(204, 255, 255)), Inside().width() * Inside().height());
        const int frame = 2 * (Face().width() + Face().height()) - 4;
        QCOMPARE(Count(image, Face(), QColor(191, 191, 191)), frame);
    }

    void focusedShowsDottedRectangle()
    {
        m_button->setText(QStringLiteral("・"));
        m_button->m_clrFace = QColor(255, 242, 204);
        m_parent->show();
        m_parent->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_parent.get()));
        m_button->setFocus();
        QVERIFY(m_button->hasFocus());
        const QImage image = Grab();
        const QColor dot = Inverted(QColor(255, 242, 204));
        const int w = kSize.width(), h = kSize.height();
        // Dots on every other pixel of the lines three pixels inside the edges, none on the
        // lines between them and the frame.
        QCOMPARE(Count(image, QRect(3, 3, w - 6, 1), dot), (w - 6) / 2);
        QCOMPARE(Count(image, QRect(3, h - 4, w - 6, 1), dot), (w - 6) / 2);
        QCOMPARE(Count(image, QRect(3, 3, 1, h - 6), dot), (h - 6) / 2);
        QCOMPARE(Count(image, QRect(w - 4, 3, 1, h - 6), dot), (h - 6) / 2);
        QCOMPARE(Count(image, QRect(2, 2, w - 4, 1), dot), 0);
        QCOMPARE(Pixel(image, 1, 1), QColor(191, 191, 191));
        // The caption keeps its own colour while focused.
        QVERIFY(CountNear(image, Inside(), QColor(0, 0, 0)) > 0);

        m_parent->findChild<QWidget*>(QStringLiteral("other"))->setFocus();
        QVERIFY(!m_button->hasFocus());
        QCOMPARE(Count(Grab(), QRect(3, 3, w - 6, 1), dot), 0);
    }

    void disabledUnfocusedDrawsSecondCaption()
    {
        m_button->m_clrFace = QColor(204, 255, 255);
        m_button->m_clrDisabledText = QColor(255, 0, 255);
        QCOMPARE(CountNear(Grab(), Inside(), QColor(255, 0, 255)), 0);
        m_button->setEnabled(false);
        const QImage image = Grab();
        QVERIFY(CountNear(image, Inside(), QColor(255, 0, 255)) > 0);
        // Painted over the first caption: no dark stroke is left uncovered.
        QCOMPARE(CountNear(image, Inside(), QColor(0, 0, 0)), 0);
        QCOMPARE(Pixel(image, 2, 2), QColor(204, 255, 255));
        QCOMPARE(Pixel(image, 1, 1), QColor(191, 191, 191));
    }

    // A paint asked for both the focus and the disabled state draws as focused: caption in
    // the text colour and the dots, no second caption.
    void focusedAndDisabledDrawsAsFocused()
    {
        m_button->m_clrFace = QColor(204, 255, 255);
        m_button->m_clrDisabledText = QColor(255, 0, 255);
        QImage image(kSize, QImage::Format_RGB32);
        image.fill(kBackground);
        {
            QPainter painter(&image);
            painter.setFont(m_button->font());
            m_button->DrawItem(painter, CCButton::ItemState{true, true});
        }
        const int w = kSize.width();
        QCOMPARE(Count(image, QRect(3, 3, w - 6, 1), Inverted(QColor(204, 255, 255))), (w - 6) / 2);
        QVERIFY(CountNear(image, Inside(), QColor(0, 0, 0)) > 0);
        QCOMPARE(CountNear(image, Inside(), QColor(255, 0, 255)), 0);
        QCOMPARE(Pixel(image, 0, 0), kBackground);
    }

    void pressingChangesNothing()
    {
        m_parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
        m_button->setFocusPolicy(Qt::NoFocus);  // a click would otherwise also focus it
        const QImage released = Grab();
        QTest::mousePress(m_button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(m_button->isDown());
        QCOMPARE(Grab(), released);
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(5, 5));
    }
};

QTEST_MAIN(CCButtonTest)
#include "ccbutton_test.moc"
