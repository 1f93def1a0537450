// SPDX-License-Identifier: GPL-2.0-or-later
// The first tab against an emulated converter: what the user changes there arrives in the
// converter's settings record after Apply, and nothing else changes.
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "pages/UpDownCtrl.h"
#include "support/AttachedDialog.h"

using FunctionSettings::Record;

namespace {

// Clicks on the function page: a control identifier, or one of these steps of the up-down control.
constexpr int kUp = +1;
constexpr int kDown = -1;

void ClickAll(AttachedDialog& session, const QList<int>& clicks)
{
    CFunctionPage& page = session.Dlg().FunctionPage();
    auto* spin = qobject_cast<CUpDownCtrl*>(page.Control(1018));
    for (int click : clicks) {
        if (click == kUp || click == kDown) {
            session.Dlg().TabControl().setCurrentIndex(0);
            for (QToolButton* arrow : spin->findChildren<QToolButton*>())
                if (arrow->arrowType() == (click == kUp ? Qt::UpArrow : Qt::DownArrow))
                    QTest::mouseClick(arrow, Qt::LeftButton);
        } else {
            session.Click(0, click);
        }
    }
}

QString Hex(const Record& r)
{
    QStringList bytes;
    for (std::uint8_t b : r)
        bytes << QString::asprintf("%02X", b);
    return bytes.join(QLatin1Char(' '));
}

}  // namespace

Q_DECLARE_METATYPE(Record)

class FunctionPageApplyTest : public QObject {
    Q_OBJECT
private slots:
    void settingsReachTheConverter_data();
    void settingsReachTheConverter();
    void judgementTimeOutOfRange_data();
    void judgementTimeOutOfRange();
};

void FunctionPageApplyTest::settingsReachTheConverter_data()
{
    // Records are bytes 2..9: kept byte, judgement time, option bytes 1..3, right and left
    // thumb outputs, keyboard type.
    QTest::addColumn<Record>("before");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<Record>("after");

    QTest::newRow("romaji output on") << Record{0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2} << QList<int>{1005}
                                      << Record{0x5A, 50, 0x4F, 0x00, 0xC8, 0x8A, 0x8B, 2};
    QTest::newRow("romaji output off, its companion with it")
        << Record{0x11, 50, 0x4F, 0x00, 0xFF, 0x8A, 0x8B, 2} << QList<int>{1005}
        << Record{0x11, 50, 0x4F, 0x00, 0xB7, 0x8A, 0x8B, 2};
    QTest::newRow("every romaji switch and the judgement time")
        << Record{0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2}
        << QList<int>{1005, 1006, 1007, 1008, 1013, 1014, 1015, 1016, kUp, kUp, kUp, kDown}
        << Record{0x5A, 52, 0x4F, 0x3B, 0xF9, 0x8A, 0x8B, 2};
    QTest::newRow("1008 twice: both bytes as before, still written")
        << Record{0x5A, 50, 0x00, 0x00, 0xC0, 0x8A, 0x8B, 2} << QList<int>{1008, 1008}
        << Record{0x5A, 50, 0x00, 0x00, 0xC0, 0x8A, 0x8B, 2};
    QTest::newRow("key switches on a first byte of 0xF0") << Record{0x5A, 50, 0xF0, 0x00, 0x80, 0x8A, 0x8B, 2}
                                                          << QList<int>{1009, 1011}
                                                          << Record{0x5A, 50, 0xF5, 0x00, 0x80, 0x8A, 0x8B, 2};
    QTest::newRow("unshown bits kept") << Record{0x33, 50, 0xF3, 0xC4, 0x86, 0x21, 0x22, 2}
                                       << QList<int>{1005, 1013, 1012}
                                       << Record{0x33, 50, 0xF1, 0xC6, 0xCE, 0x21, 0x22, 2};
    QTest::newRow("companion bits alone kept") << Record{0x5A, 50, 0x4F, 0x08, 0x08, 0x8A, 0x8B, 2}
                                               << QList<int>{1003}
                                               << Record{0x5A, 50, 0x4F, 0x08, 0x08, 0x8A, 0x8B, 1};
    QTest::newRow("keyboard type 3 kept") << Record{0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 3} << QList<int>{1010}
                                          << Record{0x5A, 50, 0x47, 0x00, 0x80, 0x8A, 0x8B, 3};
    QTest::newRow("keyboard type 0") << Record{0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2} << QList<int>{1003, 1002}
                                     << Record{0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 0};
    QTest::newRow("checked radio clicked again") << Record{0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2}
                                                 << QList<int>{1004}
                                                 << Record{0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2};
    QTest::newRow("judgement time down to 5") << Record{0x5A, 6, 0x4F, 0x00, 0x40, 0x8A, 0x8B, 2}
                                              << QList<int>{kDown, kDown, kDown}
                                              << Record{0x5A, 5, 0x4F, 0x00, 0x40, 0x8A, 0x8B, 2};
    QTest::newRow("judgement time up to 250") << Record{0x5A, 249, 0x4F, 0x00, 0x40, 0x8A, 0x8B, 2}
                                              << QList<int>{kUp, kUp}
                                              << Record{0x5A, 250, 0x4F, 0x00, 0x40, 0x8A, 0x8B, 2};
}

void FunctionPageApplyTest::settingsReachTheConverter()
{
    QFETCH(Record, before);
    QFETCH(QList<int>, clicks);
    QFETCH(Record, after);

    AttachedDialog session(ConverterWith(before));
    QVERIFY(session.Attach());
    // Changed behind the program's back: only a write of the image would undo it.
    ConfigImage image = session.Converter().Image();
    image[kKeyRemapOffset + 0x11] = 0x04;
    session.Converter().SetImage(image);

    ClickAll(session, clicks);
    QVERIFY(session.Dlg().FunctionPage().ChangeFlag());
    QVERIFY(session.Apply());

    QCOMPARE(Hex(session.Converter().Settings()), Hex(after));
    QCOMPARE(session.Dlg().KeptSettingsByte(), before[0]);
    QVERIFY(session.Converter().Image() == image);  // only the settings write went out
    QCOMPARE(session.Boxes().Boxes().size(), std::size_t{1});
    QCOMPARE(session.Boxes().Boxes()[0].caption, QStringLiteral("Write"));
    QVERIFY(!session.Dlg().AnyChanged());
    QVERIFY(!session.Dlg().ApplyButton().isEnabled());
}

void FunctionPageApplyTest::judgementTimeOutOfRange_data()
{
    QTest::addColumn<int>("judgement");
    QTest::newRow("251") << 251;
    QTest::newRow("3") << 3;
}

// A judgement time outside 5..250 from the converter is shown as it is; taking it back at
// Apply refuses it with a message naming the value and the range, and nothing is written: the
// program never writes a value it has just called out of range.
void FunctionPageApplyTest::judgementTimeOutOfRange()
{
    QFETCH(int, judgement);
    const auto time = static_cast<std::uint8_t>(judgement);
    const Record before{0x5A, time, 0x4F, 0x00, 0xC0, 0x8A, 0x8B, 2};
    AttachedDialog session(ConverterWith(before));
    QVERIFY(session.Attach());
    auto* edit = qobject_cast<QLineEdit*>(session.Dlg().FunctionPage().Control(1017));
    QCOMPARE(edit->text(), QString::number(judgement));
    QVERIFY(session.Boxes().Boxes().empty());

    ClickAll(session, {1006});
    for (int attempt = 0; attempt < 2; ++attempt) {  // the edit stays pending, and is refused again
        session.Boxes().Clear();
        QVERIFY(session.Apply());
        const auto& boxes = session.Boxes().Boxes();
        QCOMPARE(boxes.size(), std::size_t{1});
        QCOMPARE(boxes[0].caption, CFunctionPage::kJudgementRangeCaption);
        QCOMPARE(boxes[0].text, CFunctionPage::kJudgementRangeText.arg(judgement));
        QVERIFY(boxes[0].text.contains(QStringLiteral("5 から 250")));
        QCOMPARE(Hex(session.Converter().Settings()), Hex(before));
    }

    // One step brings the value into the range, and the next Apply takes it without a word.
    session.Boxes().Clear();
    ClickAll(session, {judgement > 250 ? kDown : kUp});
    QVERIFY(session.Apply());
    QCOMPARE(session.Boxes().Boxes().size(), std::size_t{1});
    QCOMPARE(session.Boxes().Boxes()[0].caption, QStringLiteral("Write"));
    QCOMPARE(session.Converter().Settings()[1], judgement > 250 ? 250 : 5);
}

QTEST_MAIN(FunctionPageApplyTest)
#include "functionpage_apply_test.moc"
