// SPDX-License-Identifier: GPL-2.0-or-later
#include "chart/LayoutChart.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#if NUBREL_CHART_SVG
#include <QSvgGenerator>
#endif

#include "chart/DialogFont.h"
#include "chart/KanaKeys.h"
#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "format/YabFile.h"

namespace {

// The grid: positions in key pitches from the left edge of the digit row's "1" key and the
// top of the digit row. The rows are set off as on the keyboard: the Q row half a key, the
// A row three quarters, the Z row one and a quarter.
constexpr double kPitch = LayoutChart::kKeyPitch;
constexpr double kGap = LayoutChart::kKeyPitch - LayoutChart::kKeySize;
constexpr std::array<double, 4> kRowOffset{0, 0.5, 0.75, 1.25};
// The grid's left and right edges in pitches (the keys left of "Q" start three quarters of
// a key left of "1"; "ENT" and the right "SHIFT" end at 13.75), centred on the sheet.
constexpr double kGridLeft = -0.75;
constexpr double kGridRight = 13.75;
constexpr double kOriginX = (LayoutChart::kSheet.width() - ((kGridRight - kGridLeft) * kPitch - kGap)) / 2 - kGridLeft * kPitch;
constexpr double kTitleTop = 400;
constexpr double kTitleHeight = 90;
constexpr double kOriginY = 620;
constexpr double kThumbRow = 4;
constexpr double kLegendTop = kOriginY + kThumbRow * kPitch + LayoutChart::kKeySize + 110;
constexpr double kLegendHeight = 66;

// A key of the grid: column and row in pitches, width and height in pitches.
QRectF GridRect(double column, double row, double width = 1, double height = 1)
{
    return {kOriginX + column * kPitch, kOriginY + row * kPitch, width * kPitch - kGap, height * kPitch - kGap};
}

const QColor kInk(0, 0, 0);
const QColor kCaptionInk(110, 110, 110);
const QColor kKeyFrame(90, 90, 90);
const QColor kPlainFace(246, 246, 246);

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

// A text placed in a part of a kana key: its font, where its baseline starts and the bounds
// of its glyphs' outlines there. Empty text: nothing drawn, no bounds.
struct PlacedText {
    QString text;
    QFont font;
    QPointF origin;
    QRectF ink;
};

enum class Place { Centre, BottomLeft, BottomRight };

// Puts text into area at the given size, smaller until its glyphs' outlines fit the area:
// centred on the outlines, or on the baseline at the bottom from the left or right edge
// (where the captions of a row stand on one line).
PlacedText FitInto(const QString& text, const QRectF& area, double pixels, Place place, bool bold = false)
{
    PlacedText placed{text, ChartFont(pixels, bold), {}, {}};
    if (text.isEmpty())
        return placed;
    // The baseline stays where the starting size puts it: the captions of a row stand on one
    // line whatever size each ends at.
    const double baseline = area.bottom() - QFontMetricsF(placed.font).descent();
    for (;;) {
        QPainterPath outline;
        outline.addText(0, 0, placed.font, text);
        const QRectF ink = outline.boundingRect();
        const QFontMetricsF metrics(placed.font);
        switch (place) {
        case Place::Centre:
            placed.origin = area.center() - ink.center();
            break;
        case Place::BottomLeft:
            placed.origin = {area.left(), baseline};
            break;
        case Place::BottomRight:
            placed.origin = {area.right() - metrics.horizontalAdvance(text), baseline};
            break;
        }
        placed.ink = ink.translated(placed.origin);
        // A letter standing on the baseline may reach a little past its advance on either
        // side ("T", "J"): the bottom line leaves room for that.
        const double overhang = place == Place::Centre ? 0 : 6;
        if (area.adjusted(-overhang, 0, overhang, 0).contains(placed.ink) || pixels <= 8)
            return placed;
        pixels *= 0.95;
        placed.font = ChartFont(pixels, bold);
    }
}

void DrawPlaced(QPainter& painter, const PlacedText& placed, const QColor& colour)
{
    if (placed.text.isEmpty())
        return;
    painter.setFont(placed.font);
    painter.setPen(colour);
    painter.drawText(placed.origin, placed.text);
}

// A kana key's parts, top to bottom: the two corner boxes, the middle face under them, the
// caption and the remap note on the bottom line. The parts do not meet, and every text is
// fitted into its own.
struct KeyLayout {
    std::array<QRectF, 2> corners;  // left thumb, right thumb; null where the face is empty
    std::array<PlacedText, 2> cornerTexts;
    PlacedText middle, caption, remap;
};
constexpr double kCornerInset = 8;
constexpr double kCornerSize = 54;
constexpr double kCornerFrame = 3;
constexpr double kBottomLine = 30;  // the caption's line, above the key's lower edge by kCornerInset

KeyLayout LayOutKey(const LayoutChart::KeyFaces& faces, const QRectF& rect)
{
    KeyLayout layout;
    const QRectF left(rect.left() + kCornerInset, rect.top() + kCornerInset, kCornerSize, kCornerSize);
    const QRectF right(rect.right() - kCornerInset - kCornerSize, rect.top() + kCornerInset, kCornerSize, kCornerSize);
    const std::array<QRectF, 2> corners{left, right};
    for (std::size_t side = 0; side < 2; ++side) {
        const QString& text = faces.faces[side + 1];
        if (text.isEmpty())
            continue;
        layout.corners[side] = corners[side];
        layout.cornerTexts[side] = FitInto(text, corners[side].adjusted(6, 6, -6, -6), 44, Place::Centre);
    }
    const QRectF bottom(rect.left() + 12, rect.bottom() - kCornerInset - kBottomLine, rect.width() - 24, kBottomLine);
    const double middleTop = left.bottom() + kCornerFrame + 3;
    const QRectF middle(rect.left() + 6, middleTop, rect.width() - 12, bottom.top() - 3 - middleTop);
    layout.middle = FitInto(faces.faces[0], middle, 78, Place::Centre);
    layout.caption = FitInto(faces.caption, bottom, 28, Place::BottomLeft);
    // The note takes the rest of the bottom line, right of the caption.
    const double noteLeft = layout.caption.ink.isNull() ? bottom.left() : layout.caption.ink.right() + 12;
    layout.remap = FitInto(faces.remap, QRectF(QPointF(noteLeft, bottom.top()), bottom.bottomRight()), 28,
                           Place::BottomRight, true);
    return layout;
}

// A corner face: a small white square framed in its thumb's hand colour; nothing where the
// face is empty, so that the eye finds nothing there.
void DrawCorner(QPainter& painter, const QRectF& rect, const QColor& hand, const PlacedText& text)
{
    if (text.text.isEmpty())
        return;
    painter.setPen(QPen(hand.darker(160), kCornerFrame));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect, 8, 8);
    DrawPlaced(painter, text, kInk);
}

QString UsageName(std::uint8_t usage)
{
    if (usage == 0)
        return QStringLiteral("無し");
    const QString name = QString::fromStdU16String(CKeyTable().NameFromUsage(usage));
    return name.isEmpty() ? QStringLiteral("0x%1").arg(usage, 2, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")) : name;
}

// The grid row and column of a kana key: the kana pages place the rows 24 dialog units
// apart, and a key's column is its place among the keys of its row.
std::pair<std::size_t, std::size_t> GridPlace(std::size_t key)
{
    const auto& defs = KanaKeyDefs();
    const int y = defs[key].y;
    std::size_t column = 0;
    for (std::size_t i = 0; i < key; ++i)
        if (defs[i].y == y)
            ++column;
    return {static_cast<std::size_t>((y - defs[0].y) / 24), column};
}

// The faces a kana map gives a slot, as the kana pages show them: the PC key name for the
// key's own character, nothing for 0 and 1, else the glyph.
QString FaceOf(const ConfigImage& image, std::size_t map, std::uint8_t slot)
{
    const CKeyTable table;
    const std::uint8_t kana = image[kThumbMapOffset[map] + slot];
    if (kana == 2)
        return QString::fromStdU16String(table.NameFromUsage(slot));
    if (kana > 2)
        return QString::fromStdU16String(table.GlyphFromKana(kana));
    return {};
}

}  // namespace

LayoutChart::LayoutChart(const ConverterConfig& config, QString source, QDate date)
    : m_config(config), m_source(std::move(source)), m_date(date)
{
}

LayoutChart::KeyFaces LayoutChart::Faces(std::size_t key) const
{
    const KanaKeyDef& def = KanaKeyDefs()[key];
    KeyFaces faces{def.slot, QString::fromUtf16(def.caption), {}, {}};
    for (std::size_t map = 0; map < kThumbMapCount; ++map)
        faces.faces[map] = FaceOf(m_config.image, map, def.slot);
    // A key whose device key sends another code types what that code types: the kana the
    // maps give its slot, or the PC key itself.
    const std::optional<std::uint8_t> device = KanaKeyDeviceCode(def.slot);
    const std::optional<std::uint8_t> sent = KanaKeySends(m_config.image, def.slot);
    if (device && sent && *sent != g_defaultKeyRemap[*device]) {
        faces.remap = QStringLiteral("→ ") + UsageName(*sent);
        if (*sent < kThumbMapSize) {
            QStringList typed;
            for (std::size_t map = 0; map < kThumbMapCount; ++map)
                if (const QString face = FaceOf(m_config.image, map, *sent); !face.isEmpty())
                    typed << face;
            if (!typed.isEmpty())
                faces.remap += QStringLiteral(": ") + typed.join(QLatin1Char(' '));
        }
    }
    return faces;
}

std::vector<QRectF> LayoutChart::FaceBoxes(std::size_t key) const
{
    const KeyLayout layout = LayOutKey(Faces(key), KeyRect(key));
    std::vector<QRectF> boxes;
    for (const QRectF& corner : layout.corners)
        if (!corner.isNull())
            boxes.push_back(corner.adjusted(-kCornerFrame / 2, -kCornerFrame / 2, kCornerFrame / 2, kCornerFrame / 2));
    for (const PlacedText* text : {&layout.middle, &layout.caption, &layout.remap})
        if (!text->text.isEmpty())
            boxes.push_back(text->ink);
    return boxes;
}

QRectF LayoutChart::KeyRect(std::size_t key)
{
    const auto [row, column] = GridPlace(key);
    return GridRect(kRowOffset[row] + static_cast<double>(column), static_cast<double>(row));
}

std::vector<LayoutChart::OtherKey> LayoutChart::OtherKeys() const
{
    // What a thumb key sends, by the settings record.
    auto sends = [this](std::size_t byte) { return UsageName(FunctionSettings::At(m_config.record, byte)); };
    return {
        {QStringLiteral("\\"), GridRect(12, 0), {}, -1},
        {QStringLiteral("英字"), GridRect(-0.75, 1, 1.25), {}, -1},
        {QStringLiteral("ENT"), GridRect(12.75, 1, 1, 2), {}, -1},
        {QStringLiteral("英小文字"), GridRect(-0.75, 2, 1.5), {}, -1},
        {QStringLiteral("後退"), GridRect(10.75, 2), {}, -1},
        {QStringLiteral("取消"), GridRect(11.75, 2), {}, -1},
        {QStringLiteral("SHIFT"), GridRect(-0.75, 3, 2), {}, -1},
        {QStringLiteral("SHIFT"), GridRect(12.25, 3, 1.5), {}, -1},
        {QStringLiteral("タブ"), GridRect(2, kThumbRow, 1.25), {}, -1},
        {QStringLiteral("親指左"), GridRect(3.25, kThumbRow, 2.25), sends(FunctionSettings::kLeftThumb), 0},
        {QStringLiteral("親指右"), GridRect(5.5, kThumbRow, 2.25), sends(FunctionSettings::kRightThumb), 1},
        {QStringLiteral("空白"), GridRect(7.75, kThumbRow, 4.75), {}, -1},
    };
}

QRectF LayoutChart::ContentRect()
{
    const double left = kOriginX + kGridLeft * kPitch;
    const double right = kOriginX + kGridRight * kPitch - kGap;
    return {QPointF(left, kTitleTop), QPointF(right, kLegendTop + kLegendHeight)};
}

std::optional<QTransform> LayoutChart::FullSizePlacement(const QRectF& printable, int resolution)
{
    // Device pixels per tenth of a millimetre.
    const double scale = resolution / 254.0;
    const QRectF content = ContentRect();
    if (content.width() * scale > printable.width() || content.height() * scale > printable.height())
        return std::nullopt;
    QTransform transform;
    transform.translate(printable.center().x() - content.center().x() * scale,
                        printable.center().y() - content.center().y() * scale);
    transform.scale(scale, scale);
    return transform;
}

QString LayoutChart::Title() const
{
    const QString title = QStringLiteral("親指シフト配列");
    return m_source.isEmpty() ? title : title + QStringLiteral(" — ") + m_source;
}

void LayoutChart::Paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF sheet(QPointF(0, 0), QSizeF(kSheet));
    painter.fillRect(sheet, Qt::white);
    const QRectF content = ContentRect();

    // Title line: where the configuration came from, and the date.
    const QRectF titleLine(content.left(), kTitleTop, content.width(), kTitleHeight);
    const QString date = m_date.toString(Qt::ISODate);
    const double dateWidth = 400;
    DrawFitted(painter, titleLine.adjusted(0, 0, -dateWidth, 0), Title(), 62, Qt::AlignLeft | Qt::AlignBottom, kInk, true);
    DrawFitted(painter, titleLine, date, 50, Qt::AlignRight | Qt::AlignBottom, kInk);
    painter.setPen(QPen(kKeyFrame, 3));
    painter.drawLine(QPointF(titleLine.left(), titleLine.bottom() + 30), QPointF(titleLine.right(), titleLine.bottom() + 30));

    bool anyRemap = false;
    const auto& defs = KanaKeyDefs();
    for (std::size_t key = 0; key < kKeyCount; ++key) {
        const KeyFaces faces = Faces(key);
        const QRectF rect = KeyRect(key);
        DrawKeyShape(painter, rect, defs[key].rightHand ? kKanaRightHand : kKanaLeftHand);
        const KeyLayout layout = LayOutKey(faces, rect);
        DrawCorner(painter, layout.corners[0], kKanaLeftHand, layout.cornerTexts[0]);
        DrawCorner(painter, layout.corners[1], kKanaRightHand, layout.cornerTexts[1]);
        DrawPlaced(painter, layout.middle, kInk);
        DrawPlaced(painter, layout.caption, kCaptionInk);
        DrawPlaced(painter, layout.remap, kKanaRedFrame);
        anyRemap = anyRemap || !faces.remap.isEmpty();
    }

    // The keys around the kana block, plainly, and the thumb keys in their hand's colour
    // with what they send.
    for (const OtherKey& other : OtherKeys()) {
        const QColor fill = other.hand < 0 ? kPlainFace : other.hand == 0 ? kKanaLeftHand : kKanaRightHand;
        DrawKeyShape(painter, other.rect, fill);
        if (other.sends.isEmpty()) {
            DrawFitted(painter, other.rect.adjusted(8, 0, -8, 0), other.legend, 30, Qt::AlignCenter, kCaptionInk);
        } else {
            const QRectF top(other.rect.left() + 8, other.rect.top() + 12, other.rect.width() - 16, 66);
            DrawFitted(painter, top, other.legend, 44, Qt::AlignCenter, kInk, true);
            const QRectF below(other.rect.left() + 8, top.bottom() + 8, other.rect.width() - 16, 56);
            DrawFitted(painter, below, QStringLiteral("= ") + other.sends, 38, Qt::AlignCenter, kInk);
        }
    }

    // Legend: the hand colours, what the corners and the middle stand for, the red text.
    double x = content.left();
    auto entry = [&](const QColor* fill, const QString& sample, const QString& text, const QColor& ink) {
        const QRectF box(x, kLegendTop, kLegendHeight, kLegendHeight);
        if (fill)
            DrawKeyShape(painter, box, *fill, 8);
        DrawFitted(painter, box.adjusted(-20, 0, 20, 0), sample, 40, Qt::AlignCenter, ink, true);
        const QRectF label(x + 84, kLegendTop, 560, kLegendHeight);
        DrawFitted(painter, label, text, 38, Qt::AlignLeft | Qt::AlignVCenter, kInk);
        x += 84 + QFontMetricsF(ChartFont(38)).horizontalAdvance(text) + 80;
    };
    entry(&kKanaLeftHand, QString(), QStringLiteral("左手のキー"), kInk);
    entry(&kKanaRightHand, QString(), QStringLiteral("右手のキー"), kInk);
    entry(nullptr, QStringLiteral("左"), QStringLiteral("左上: 親指シフト左"), kInk);
    entry(nullptr, QStringLiteral("中"), QStringLiteral("中央: 親指シフト無し"), kInk);
    entry(nullptr, QStringLiteral("右"), QStringLiteral("右上: 親指シフト右"), kInk);
    if (anyRemap)
        entry(nullptr, QStringLiteral("→"), QStringLiteral("割り当て変更: 送るキーと打つ文字"), kKanaRedFrame);
    painter.restore();
}

bool LayoutChart::WritesSvg()
{
#if NUBREL_CHART_SVG
    return true;
#else
    return false;
#endif
}

QByteArray LayoutChart::Svg() const
{
#if NUBREL_CHART_SVG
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
    painter.end();
    // A viewer without the font the chart was drawn with falls back to a sans-serif one
    // rather than its default serif.
    QString svg = QString::fromUtf8(buffer.data());
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    svg.replace(family, QStringLiteral("font-family=\"'\\1', sans-serif\""));
    return svg.toUtf8();
#else
    return {};
#endif
}
QByteArray LayoutChart::Pdf() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        writer.setResolution(254);
        writer.setTitle(Title());
        writer.setCreator(QStringLiteral("Nubrel"));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        // At 254 dots per inch a device pixel is a tenth of a millimetre: the sheet goes on
        // the page unscaled. (The page is A4 in whole points, a fraction of a millimetre
        // smaller than the sheet; scaling the sheet to fit it would shrink every key.)
        Paint(painter);
        painter.end();
    }
    return buffer.data();
}

QByteArray LayoutChart::Png() const
{
    QImage image(kSheet, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Paint(painter);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return buffer.data();
}
