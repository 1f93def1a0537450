/*
 * Draws a configuration's kana layout as a one-sheet chart and returns it as SVG, PDF or PNG
 * bytes. Paint does the drawing, in sheet units of a tenth of a millimetre: for each key it takes
 * the texts from Faces, which reads the configuration image, and the place from KeyRect, then adds
 * the thumb keys and a legend. Svg and Png map one sheet unit to one unit or pixel of their
 * output, while Pdf goes through PaintInto, which fits the sheet to the page. Each export returns
 * an empty array when its painter cannot start or its image cannot be saved.
 */
#include "pages/LayoutChart.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "model/KeyTable.h"
#include "pages/DialogUnits.h"
#include "pages/OyaMapPage.h"

namespace {

// The kana pages place their keys in dialog units; the chart keeps their arrangement with
// an 18 mm pitch: the twelve keys of the digit row are 216 dialog units apart from first
// to last, the rows 24.
constexpr double kFirstKeyX = 23;
constexpr double kFirstKeyY = 17;
constexpr double kScaleX = CLayoutChart::kKeyPitch * 11.0 / (239 - 23);
constexpr double kScaleY = CLayoutChart::kKeyPitch / 24.0;
constexpr double kKeySize = 165;        // 16.5 mm keys, 1.5 mm apart
// KeyboardLeft adds a whole key size beyond this value, so it serves as the x of that key's left
// edge.
constexpr double kLastKeyRight = 249;   // the "[" key, the right-most kana key
constexpr double kMargin = 150;
constexpr double kKeyboardTop = 620;
// The thumb keys of the kana pages: "親指左" at 90 and "親指右" at 136, 44 units wide.
constexpr double kThumbKeyX[2] = {90, 136};
constexpr double kThumbKeyWidth = 44;
constexpr double kThumbRowY = 113;
constexpr double kThumbKeyHeight = 110;

const QColor kInk(0, 0, 0);
const QColor kCaptionInk(110, 110, 110);
const QColor kKeyFrame(90, 90, 90);

// Centres the kana keys on the sheet: (249 - 23) * 9.17 + 165 makes them about 2237 units wide,
// and what is left is halved.
double KeyboardLeft()
{
    const double width = (kLastKeyRight - kFirstKeyX) * kScaleX + kKeySize;
    return (CLayoutChart::kSheet.width() - width) / 2;
}

// The first key's corner maps to KeyboardLeft and kKeyboardTop. One row further down, y 41, gives
// 620 + 24 * 7.5 = 800.
QPointF SheetPoint(double xDlu, double yDlu)
{
    return {KeyboardLeft() + (xDlu - kFirstKeyX) * kScaleX, kKeyboardTop + (yDlu - kFirstKeyY) * kScaleY};
}

// The size is in pixels, not points, so it follows the painter's units whatever the resolution of
// the device. Qt refuses a pixel size below 1, hence the lower bound.
QFont ChartFont(double pixels, bool bold = false)
{
    QFont font = DialogFont();
    font.setPixelSize(qMax(1, qRound(pixels)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Draws text in rect at the given size, smaller where it would not fit the width.
void DrawFitted(QPainter& painter, const QRectF& rect, const QString& text, double pixels, int flags,
                const QColor& colour, bool bold = false)
{
    if (text.isEmpty())
        return;
    QFont font = ChartFont(pixels, bold);
    // Each step takes off a tenth, and the loop ends once the size is 8 or less, so a very long
    // text can still be wider than the rectangle. From 28 it takes at most twelve steps, down to
    // about 7.9. Only the width is measured, not the height.
    while (pixels > 8 && QFontMetricsF(font).horizontalAdvance(text) > rect.width()) {
        pixels *= 0.9;
        font = ChartFont(pixels, bold);
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
}

void DrawKeyShape(QPainter& painter, const QRectF& rect, const QColor& fill, double radius = 14)
{
    painter.setPen(QPen(kKeyFrame, 4));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
}

// A corner face: a small square on the colour of its thumb's hand.
void DrawCorner(QPainter& painter, const QRectF& rect, const QColor& fill, const QString& text)
{
    // An empty face keeps its colour, without a frame, so that the eye finds nothing there.
    painter.setPen(text.isEmpty() ? QPen(Qt::NoPen) : QPen(fill.darker(135), 2.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 8, 8);
    DrawFitted(painter, rect, text, 50, Qt::AlignCenter, kInk);
}

QString UsageName(std::uint8_t usage)
{
    if (usage == 0)
        return QStringLiteral("無し");
    const QString name = QString::fromStdU16String(CKeyTable().NameFromUsage(usage));
    // toUpper() also turns the prefix into "0X", which the replacement puts back: 0xab becomes
    // "0XAB" and then "0xAB".
    return name.isEmpty() ? QStringLiteral("0x%1").arg(usage, 2, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")) : name;
}

}  // namespace

CLayoutChart::CLayoutChart(const ConverterConfig& config, QString source, QDate date)
    : m_config(config), m_source(std::move(source)), m_date(date)
{
}

CLayoutChart::KeyFaces CLayoutChart::Faces(std::size_t key) const
{
    // The index is not checked; Paint stays below kKeyCount, and other callers must keep within
    // the key definitions too.
    const COyaMapPage::KanaKeyDef& def = COyaMapPage::KeyDefs()[key];
    const CKeyTable table;
    KeyFaces faces{def.slot, QString::fromUtf16(def.caption), {}, {}};
    for (std::size_t map = 0; map < kThumbMapCount; ++map) {
        // As the kana pages show a key: the PC key name for the key's own character,
        // nothing for 0 and 1, else the glyph.
        const std::uint8_t kana = m_config.image[kThumbMapOffset[map] + def.slot];
        if (kana == 2)
            faces.faces[map] = QString::fromStdU16String(table.NameFromUsage(def.slot));
        else if (kana > 2)
            faces.faces[map] = QString::fromStdU16String(table.GlyphFromKana(kana));
    }
    // The keyboard's key that sends this key's code unless remapped: the first key table
    // row of the code that belongs to a device key.
    for (const KeyEntry& row : g_keyTable) {
        if (row.usage != def.slot || row.deviceCode == 0)
            continue;
        const std::uint8_t sent = m_config.image[kKeyRemapOffset + row.deviceCode];
        if (sent != def.slot)
            faces.remap = QStringLiteral("→ ") + UsageName(sent);
        // The search ends at this row whether or not its key is remapped, so a further device key
        // with the same factory code has no influence on the chart.
        break;
    }
    return faces;
}

QRectF CLayoutChart::KeyRect(std::size_t key) const
{
    const COyaMapPage::KanaKeyDef& def = COyaMapPage::KeyDefs()[key];
    return {SheetPoint(def.x, def.y), QSizeF(kKeySize, kKeySize)};
}

QString CLayoutChart::Title() const
{
    const QString title = QStringLiteral("親指シフト配列");
    return m_source.isEmpty() ? title : title + QStringLiteral(" — ") + m_source;
}

// Expects a painter whose coordinates are sheet units, with the sheet's corner at 0, 0; PaintInto
// sets that up for other targets. The painter's state is restored at the end.
void CLayoutChart::Paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF sheet(QPointF(0, 0), QSizeF(kSheet));
    painter.fillRect(sheet, Qt::white);

    // Title line: where the configuration came from, and the date.
    const QRectF titleLine(kMargin, kMargin, kSheet.width() - 2 * kMargin, 90);
    const QString date = m_date.toString(Qt::ISODate);
    const double dateWidth = 400;
    // The title gives up 400 units on the right and shrinks if need be, so that it does not run
    // under the date.
    DrawFitted(painter, titleLine.adjusted(0, 0, -dateWidth, 0), Title(), 62, Qt::AlignLeft | Qt::AlignBottom, kInk, true);
    DrawFitted(painter, titleLine, date, 50, Qt::AlignRight | Qt::AlignBottom, kInk);
    painter.setPen(QPen(kKeyFrame, 3));
    painter.drawLine(QPointF(titleLine.left(), titleLine.bottom() + 30), QPointF(titleLine.right(), titleLine.bottom() + 30));

    bool anyRemap = false;
    for (std::size_t key = 0; key < kKeyCount; ++key) {
        const KeyFaces faces = Faces(key);
        const QRectF rect = KeyRect(key);
        DrawKeyShape(painter, rect, Qt::white);
        const double inset = 9;
        const double corner = 66;
        DrawCorner(painter, QRectF(rect.left() + inset, rect.top() + inset, corner, corner), COyaMapPage::kLeftHand,
                   faces.faces[1]);
        DrawCorner(painter, QRectF(rect.right() - inset - corner, rect.top() + inset, corner, corner),
                   COyaMapPage::kRightHand, faces.faces[2]);
        const QRectF middle(rect.left() + 6, rect.top() + corner + 4, rect.width() - 12, rect.height() - corner - 36);
        DrawFitted(painter, middle, faces.faces[0], 78, Qt::AlignCenter, kInk);
        const QRectF bottom(rect.left() + 12, rect.bottom() - 38, rect.width() - 24, 32);
        DrawFitted(painter, bottom, faces.caption, 28, Qt::AlignLeft | Qt::AlignBottom, kCaptionInk);
        if (!faces.remap.isEmpty()) {
            anyRemap = true;
            // Caption and remap share the bottom line from opposite ends. The remap gives up 28
            // units on the left, which leaves it 141 - 28 = 113 before it shrinks.
            DrawFitted(painter, bottom.adjusted(28, 0, 0, 0), faces.remap, 28, Qt::AlignRight | Qt::AlignBottom,
                       COyaMapPage::kRedFrame, true);
        }
    }

    // The thumb keys, in the colours of their faces.
    const char16_t* thumbNames[2] = {u"親指左", u"親指右"};
    const QColor thumbColours[2] = {COyaMapPage::kLeftHand, COyaMapPage::kRightHand};
    for (int i = 0; i < 2; ++i) {
        // Taking off the usual gap between keys, 15 units, makes a thumb key 44 * 9.17 - 15, about
        // 388 units wide.
        const QRectF rect(SheetPoint(kThumbKeyX[i], kThumbRowY),
                          QSizeF(kThumbKeyWidth * kScaleX - (kKeyPitch - kKeySize), kThumbKeyHeight));
        DrawKeyShape(painter, rect, thumbColours[i]);
        DrawFitted(painter, rect, QString::fromUtf16(thumbNames[i]), 44, Qt::AlignCenter, kInk);
    }

    // Legend: what the corners, the middle and the red text stand for.
    const double legendTop = SheetPoint(0, kThumbRowY).y() + kThumbKeyHeight + 140;
    double x = KeyboardLeft();
    // Draws one legend entry at x and moves x past it, so the order of the calls is the order on
    // the sheet. With a fill the sample is drawn as a corner face and ink is not used; with null
    // it is bold text in ink.
    auto entry = [&](const QColor* fill, const QString& sample, const QString& text, const QColor& ink) {
        const QRectF box(x, legendTop, 66, 66);
        if (fill)
            DrawCorner(painter, box, *fill, sample);
        else
            DrawFitted(painter, box.adjusted(-20, 0, 20, 0), sample, 40, Qt::AlignCenter, ink, true);
        const QRectF label(x + 84, legendTop, 560, 66);
        DrawFitted(painter, label, text, 38, Qt::AlignLeft | Qt::AlignVCenter, kInk);
        x += 84 + QFontMetricsF(ChartFont(38)).horizontalAdvance(text) + 90;
    };
    entry(&COyaMapPage::kLeftHand, QStringLiteral("左"), QStringLiteral("左上: 親指シフト左"), kInk);
    entry(nullptr, QStringLiteral("中"), QStringLiteral("中央: 親指シフト無し"), kInk);
    entry(&COyaMapPage::kRightHand, QStringLiteral("右"), QStringLiteral("右上: 親指シフト右"), kInk);
    // Explained only when some key above showed a remap, so this has to come after the key loop.
    if (anyRemap)
        entry(nullptr, QStringLiteral("→"), QStringLiteral("キーの割り当て変更"), COyaMapPage::kRedFrame);
    painter.restore();
}

void CLayoutChart::PaintInto(QPainter& painter, const QRectF& target) const
{
    const double scale = qMin(target.width() / kSheet.width(), target.height() / kSheet.height());
    painter.save();
    // The transforms apply to the sheet in reverse order: its middle moves to the origin, is
    // scaled there, then goes to the middle of the target. With the smaller of the two ratios the
    // whole sheet fits, leaving equal bands on the sides where the shapes differ.
    painter.translate(target.center());
    painter.scale(scale, scale);
    painter.translate(-kSheet.width() / 2.0, -kSheet.height() / 2.0);
    Paint(painter);
    painter.restore();
}

QByteArray CLayoutChart::Svg() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(254);  // one unit is a tenth of a millimetre
    generator.setSize(kSheet);
    generator.setViewBox(QRect(QPoint(0, 0), kSheet));
    generator.setTitle(Title());
    generator.setDescription(QStringLiteral("Nubrel"));
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    Paint(painter);
    // The generator writes the document out when painting ends, so the buffer must not be read
    // before this.
    painter.end();
    return buffer.data();
}

QByteArray CLayoutChart::Pdf() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block closes painter and writer before the buffer is read, as the PDF is
        // complete only then.
        QPdfWriter writer(&buffer);
        // Without margins, width() and height() below cover the whole page: at 254 dots per inch
        // about 2970 by 2100 for A4 landscape.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        writer.setResolution(254);
        writer.setTitle(Title());
        writer.setCreator(QStringLiteral("Nubrel"));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        PaintInto(painter, QRectF(0, 0, writer.width(), writer.height()));
        painter.end();
    }
    return buffer.data();
}

QByteArray CLayoutChart::Png() const
{
    QImage image(kSheet, QImage::Format_RGB32);
    // 10000 dots per metre are 10 per millimetre, so one pixel is one sheet unit and the picture
    // prints at true size.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has let go of the image before the image
        // is saved.
        QPainter painter(&image);
        Paint(painter);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return buffer.data();
}
