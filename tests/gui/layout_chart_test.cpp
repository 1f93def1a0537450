// SPDX-License-Identifier: GPL-2.0-or-later
// The layout chart: every key carries the three faces of its kana maps exactly once at its
// place in the SVG, the keys measure 18 mm from key to key in the SVG's own text positions,
// the PDF is one A4 landscape page, the PNG shows the hand colours, a remapped key says what
// it sends and types, and the chart prints at full size on A4 and Letter.
#include <QImage>
#include <QPageLayout>
#include <QXmlStreamReader>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "model/ConverterConfig.h"
#include "chart/LayoutChart.h"
#include "format/Presets.h"
#include "pages/OyaMapPage.h"

namespace {

struct SvgText {
    QPointF at;
    QString text;
};

std::vector<SvgText> Texts(const QByteArray& svg)
{
    std::vector<SvgText> texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
            const QPointF at(xml.attributes().value("x").toDouble(), xml.attributes().value("y").toDouble());
            texts.push_back({at, xml.readElementText()});
        }
    }
    return texts;
}

}  // namespace

class LayoutChartTest : public QObject {
    Q_OBJECT
private slots:
    void FactoryChartHasEveryFaceOncePerKey()
    {
        const ConverterConfig config = ConverterConfig::Factory();
        const LayoutChart chart(config, QStringLiteral("factory.nubrel"), QDate(2026, 1, 31));
        const QByteArray svg = chart.Svg();
        QVERIFY(svg.contains("width=\"297mm\"") && svg.contains("height=\"210mm\""));
        const std::vector<SvgText> texts = Texts(svg);
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const SvgText& t) { return t.text == "2026-01-31"; }));

        std::size_t faceCount = 0;
        for (std::size_t key = 0; key < LayoutChart::kKeyCount; ++key) {
            const LayoutChart::KeyFaces faces = chart.Faces(key);
            QStringList inKey;
            for (const SvgText& t : texts)
                if (chart.KeyRect(key).contains(t.at))
                    inKey << t.text;
            QVERIFY2(inKey.removeOne(faces.caption), qPrintable(faces.caption));
            QStringList expected;
            for (const QString& face : faces.faces)
                if (!face.isEmpty())
                    expected << face;
            faceCount += static_cast<std::size_t>(expected.size());
            inKey.sort();
            expected.sort();
            QCOMPARE(inKey, expected);
            QVERIFY(faces.remap.isEmpty());
        }
        // The factory maps: 45 keys per map, less the keys without kana (2, 7 and 7).
        QCOMPARE(faceCount, std::size_t{43 + 38 + 38});
        const LayoutChart::KeyFaces a = chart.Faces(24);
        QCOMPARE(a.caption, QStringLiteral("A"));
        QCOMPARE(a.faces, (std::array<QString, 3>{QStringLiteral("う"), QStringLiteral("を"), QStringLiteral("ヴ")}));
        QCOMPARE(chart.Faces(0).faces[0], QStringLiteral("1"));  // the key's own character
    }

    // The chart as a reader measures it: where the SVG puts each key's caption, in tenths of
    // a millimetre. Key to key along every row and row to row exactly 18 mm; each row set
    // off from the digit row as on the keyboard.
    void KeysAreEighteenMillimetresApartInTheSvg()
    {
        const LayoutChart chart(ConverterConfig::Factory(), QStringLiteral("x"), QDate(2026, 1, 31));
        const QByteArray svg = chart.Svg();
        const std::vector<SvgText> texts = Texts(svg);
        // The caption stands at the key's left edge; a face with the same text (the digit
        // keys' own characters) stands further right.
        auto captionAt = [&](std::size_t key) {
            const QString caption = chart.Faces(key).caption;
            QPointF at(1e9, 0);
            for (const SvgText& t : texts)
                if (t.text == caption && chart.KeyRect(key).contains(t.at) && t.at.x() < at.x())
                    at = t.at;
            return at;
        };
        const std::size_t rowStarts[] = {0, 12, 24, 34, 45};
        const double offsets[] = {0, 90, 135, 225};
        const QPointF one = captionAt(0);
        for (std::size_t row = 0; row < 4; ++row) {
            const QPointF first = captionAt(rowStarts[row]);
            // Within a micrometre: the SVG writes its numbers rounded.
            auto near = [](double a, double b) { return qAbs(a - b) < 0.01; };
            QVERIFY2(near(first.x() - one.x(), offsets[row]), qPrintable(QString::number(first.x() - one.x())));
            QVERIFY(near(first.y() - one.y(), 180.0 * static_cast<double>(row)));
            for (std::size_t key = rowStarts[row] + 1; key < rowStarts[row + 1]; ++key) {
                const QPointF at = captionAt(key);
                QVERIFY2(near(at.x() - captionAt(key - 1).x(), 180.0), qPrintable(QString::number(at.x() - captionAt(key - 1).x())));
                QVERIFY(near(at.y(), first.y()));
            }
        }
        // Every key, thumb keys and neighbours included, lies inside the content, and every
        // font names a generic fallback.
        for (std::size_t key = 0; key < LayoutChart::kKeyCount; ++key)
            QVERIFY(LayoutChart::ContentRect().contains(chart.KeyRect(key)));
        for (const LayoutChart::OtherKey& other : chart.OtherKeys())
            QVERIFY2(LayoutChart::ContentRect().contains(other.rect), qPrintable(other.legend));
        QVERIFY(svg.contains("font-family="));
        QCOMPARE(svg.count("font-family=\""), svg.count(", sans-serif\""));
    }

    void NeighboursArePlainAndThumbKeysSayWhatTheySend()
    {
        ConverterConfig config = ConverterConfig::Factory();
        const LayoutChart chart(config, QStringLiteral("x"), QDate(2026, 1, 31));
        QStringList legends;
        for (const LayoutChart::OtherKey& other : chart.OtherKeys()) {
            legends << other.legend;
            if (other.legend == QStringLiteral("親指左"))
                QCOMPARE(other.sends, QStringLiteral("無変換"));
            else if (other.legend == QStringLiteral("親指右"))
                QCOMPARE(other.sends, QStringLiteral("変換"));
            else
                QCOMPARE(other.hand, -1);
        }
        for (const char* legend : {"後退", "取消", "ENT", "英字", "SHIFT", "親指左", "親指右"})
            QVERIFY2(legends.contains(QString::fromUtf8(legend)), legend);
        // Beside the kana block, on the grid: "後退" right after ";".
        const std::vector<LayoutChart::OtherKey> others = chart.OtherKeys();
        const auto backspace = std::find_if(others.begin(), others.end(),
                                            [](const LayoutChart::OtherKey& o) { return o.legend == QStringLiteral("後退"); });
        QVERIFY(backspace != others.end());
        QCOMPARE(backspace->rect.left() - chart.KeyRect(33).left(), 180.0);
        QCOMPARE(backspace->rect.top(), chart.KeyRect(33).top());
    }

    void PrintsAtFullSizeOnA4AndLetterLandscape()
    {
        const int dpi = 600;
        for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter}) {
            // A printer that cannot print within 6.35 mm of the edge.
            const QPageLayout layout(QPageSize(id), QPageLayout::Landscape, QMarginsF(6.35, 6.35, 6.35, 6.35));
            const QRectF printable = layout.paintRectPixels(dpi);
            const std::optional<QTransform> placement = LayoutChart::FullSizePlacement(printable, dpi);
            QVERIFY(placement.has_value());
            // 18 mm on the sheet is 18 mm on paper.
            const QLineF pitch = placement->map(QLineF(0, 0, 180, 0));
            QCOMPARE(pitch.length(), 18.0 / 25.4 * dpi);
            QVERIFY(printable.contains(placement->mapRect(LayoutChart::ContentRect())));
        }
        // A5 landscape has no room for it at full size.
        const QPageLayout a5(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());
        QVERIFY(!LayoutChart::FullSizePlacement(a5.paintRectPixels(dpi), dpi).has_value());
    }

    void PdfAndPngAreRendered()
    {
        const LayoutChart chart(ConverterConfig::Factory(), QStringLiteral("x"), QDate(2026, 1, 31));
        const QByteArray pdf = chart.Pdf();
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1);
        // A4 landscape in points.
        QVERIFY(pdf.contains("/MediaBox [0 0 841") || pdf.contains("/MediaBox [0 0 842"));

        QImage png;
        QVERIFY(png.loadFromData(chart.Png(), "PNG"));
        QCOMPARE(png.size(), LayoutChart::kSheet);
        // Keys on the colours of their hands, as the kana pages show them: "A" left, "H"
        // right (a point of the face that no text covers).
        const QRect a = chart.KeyRect(24).toRect();
        const QRect h = chart.KeyRect(29).toRect();
        QCOMPARE(png.pixelColor(a.center().x(), a.top() + 8), COyaMapPage::kLeftHand);
        QCOMPARE(png.pixelColor(h.center().x(), h.top() + 8), COyaMapPage::kRightHand);
    }

    // No face covers another: the corner boxes, the middle glyph, the caption and the remap
    // note of every key lie apart, inside the key, by their glyphs' outlines (so at any
    // resolution the chart is drawn at). The factory maps put ひ, す, ふ, け and う under
    // corner boxes; remapped keys add the note beside the caption.
    void FacesOfAKeyNeverMeet()
    {
        ConverterConfig config = ConverterConfig::Factory();
        config.image[kKeyRemapOffset + 17] = 0x04;  // device key "Q" sends "A"
        config.image[kKeyRemapOffset + 18] = 0x29;  // device key "W" sends ESC
        config.image[kKeyRemapOffset + 30] = 0x00;  // device key "A" sends nothing
        for (const ConverterConfig& shown : {ConverterConfig::Factory(), config, WithThumbMapsSwapped(config)}) {
            const LayoutChart chart(shown, QStringLiteral("x"), QDate(2026, 1, 31));
            for (std::size_t key = 0; key < LayoutChart::kKeyCount; ++key) {
                const std::vector<QRectF> boxes = chart.FaceBoxes(key);
                QVERIFY(!boxes.empty());  // the caption at least
                const QString where = chart.Faces(key).caption;
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    QVERIFY2(chart.KeyRect(key).contains(boxes[i]), qPrintable(where));
                    for (std::size_t j = i + 1; j < boxes.size(); ++j)
                        QVERIFY2(!boxes[i].intersects(boxes[j]), qPrintable(QStringLiteral("%1: %2 and %3").arg(where).arg(i).arg(j)));
                }
            }
        }
    }

    void RemappedKeySaysWhatItSendsAndTypes()
    {
        ConverterConfig config = ConverterConfig::Factory();
        config.image[kKeyRemapOffset + 17] = 0x04;  // device key "Q" sends "A"
        config.image[kKeyRemapOffset + 30] = 0x00;  // device key "A" sends nothing
        config.image[kKeyRemapOffset + 18] = 0x29;  // device key "W" sends ESC
        const LayoutChart chart(config, QStringLiteral("x"), QDate(2026, 1, 31));
        QCOMPARE(chart.Faces(12).caption, QStringLiteral("Q"));
        // What "A" types in the three maps.
        QCOMPARE(chart.Faces(12).remap, QStringLiteral("→ A: う を ヴ"));
        QCOMPARE(chart.Faces(13).remap, QStringLiteral("→ ESC"));
        QCOMPARE(chart.Faces(24).remap, QStringLiteral("→ 無し"));
        QCOMPARE(chart.Faces(14).remap, QString());
        // "_" sends its own code (not its slot's) in the factory table: no note.
        QCOMPARE(LayoutChart(ConverterConfig::Factory(), QString(), QDate()).Faces(44).remap, QString());
    }
};

QTEST_MAIN(LayoutChartTest)
#include "layout_chart_test.moc"
