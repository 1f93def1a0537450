// The layout chart: every key carries the three faces of its kana maps exactly once at its
// place in the SVG, the PDF is one A4 landscape page, the PNG shows the hand colours, and a
// remapped key says what it sends.
#include <QImage>
#include <QXmlStreamReader>
#include <QtTest>
#include <algorithm>

#include "model/ConverterConfig.h"
#include "pages/LayoutChart.h"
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
        const CLayoutChart chart(config, QStringLiteral("factory.nubrel"), QDate(2026, 1, 31));
        const QByteArray svg = chart.Svg();
        QVERIFY(svg.contains("width=\"297mm\"") && svg.contains("height=\"210mm\""));
        const std::vector<SvgText> texts = Texts(svg);
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const SvgText& t) { return t.text == "2026-01-31"; }));

        std::size_t faceCount = 0;
        for (std::size_t key = 0; key < CLayoutChart::kKeyCount; ++key) {
            const CLayoutChart::KeyFaces faces = chart.Faces(key);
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
        const CLayoutChart::KeyFaces a = chart.Faces(24);
        QCOMPARE(a.caption, QStringLiteral("A"));
        QCOMPARE(a.faces, (std::array<QString, 3>{QStringLiteral("う"), QStringLiteral("を"), QStringLiteral("ヴ")}));
        QCOMPARE(chart.Faces(0).faces[0], QStringLiteral("1"));  // the key's own character
        // 18 mm from key to key along the digit row ("1" to "^") and from row to row, in
        // tenths of a millimetre.
        QVERIFY(qAbs((chart.KeyRect(11).left() - chart.KeyRect(0).left()) / 11 - 180) < 0.5);
        QVERIFY(qAbs(chart.KeyRect(24).top() - chart.KeyRect(12).top() - 180) < 0.5);
    }

    void PdfAndPngAreRendered()
    {
        const CLayoutChart chart(ConverterConfig::Factory(), QStringLiteral("x"), QDate(2026, 1, 31));
        const QByteArray pdf = chart.Pdf();
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1);
        // A4 landscape in points.
        QVERIFY(pdf.contains("/MediaBox [0 0 841") || pdf.contains("/MediaBox [0 0 842"));

        QImage png;
        QVERIFY(png.loadFromData(chart.Png(), "PNG"));
        QCOMPARE(png.size(), CLayoutChart::kSheet);
        // Inside the left-thumb corner of "A" and the right-thumb corner: the hand colours.
        const QRect a = chart.KeyRect(24).toRect();
        QCOMPARE(png.pixelColor(a.left() + 14, a.top() + 14), COyaMapPage::kLeftHand);
        QCOMPARE(png.pixelColor(a.right() - 14, a.top() + 14), COyaMapPage::kRightHand);
    }

    void RemappedKeySaysWhatItSends()
    {
        ConverterConfig config = ConverterConfig::Factory();
        config.image[kKeyRemapOffset + 17] = 0x04;  // device key "Q" sends "A"
        config.image[kKeyRemapOffset + 30] = 0x00;  // device key "A" sends nothing
        const CLayoutChart chart(config, QStringLiteral("x"), QDate(2026, 1, 31));
        QCOMPARE(chart.Faces(12).caption, QStringLiteral("Q"));
        QCOMPARE(chart.Faces(12).remap, QStringLiteral("→ A"));
        QCOMPARE(chart.Faces(24).remap, QStringLiteral("→ 無し"));
        QCOMPARE(chart.Faces(13).remap, QString());
    }
};

QTEST_MAIN(LayoutChartTest)
#include "layout_chart_test.moc"
