// SPDX-License-Identifier: GPL-2.0-or-later
// The three kana tabs against an emulated converter: attach shows the converter's maps on
// the keys, and a kana chosen on a tab reaches the converter's image, at that map's byte
// only, after Apply with its read-back verification.
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "app/NubrelDlg.h"
#include "model/KeyTable.h"
#include "pages/CCButton.h"
#include "pages/KeyModifyDlg.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"

namespace {

// One kana key on one tab: the converter's value before, the glyph picked, the value after.
struct Edit {
    int index;  // 0 no thumb, 1 left thumb, 2 right thumb
    int id;
    std::uint8_t slot;
    std::uint8_t before;
    QString faceBefore;
    QString pick;
    std::uint8_t after;
    QString faceAfter;
};

// No-thumb "A" holding "を", which its list does not offer; left-thumb ";" and right-thumb
// "Q" take their second kana.
const std::vector<Edit>& Edits()
{
    static const std::vector<Edit> edits{
        {0, 1050, 0x04, 55, u"を"_qs, u"う"_qs, 6, u"う"_qs},
        {1, 1059, 0x33, 1, QString(), u"ヶ"_qs, 101, u"ヶ"_qs},
        {2, 1037, 0x14, 1, QString(), u"ゐ"_qs, 103, u"ゐ"_qs},
    };
    return edits;
}

std::size_t At(const Edit& e) { return kThumbMapOffset[static_cast<std::size_t>(e.index)] + e.slot; }

QString Face(CNubrelDlg& dlg, const Edit& e) { return dlg.OyaMapPage(e.index).KeyButton(e.id)->text(); }

// The default image with the edits' values before, and two bytes no key edits.
ConfigImage ConverterImage()
{
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    for (const Edit& e : Edits())
        image[At(e)] = e.before;
    image[kThumbMapOffset[1] + 0x31] = 0xF0;
    image[kThumbMapOffset[2] + 0x39] = 2;  // "_" shows its own key name
    return image;
}

// Chooses the edit's kana on its tab, the way a user does.
void Choose(CNubrelDlg& dlg, ModalRecorder& modals, const Edit& e)
{
    modals.OnOtherDialog([&](QDialog& dialog) {
        auto* chooser = qobject_cast<CKeyModifyDlg*>(&dialog);
        if (!chooser) {
            dialog.reject();
            return;
        }
        chooser->Choices()->setCurrentIndex(chooser->Choices()->findText(e.pick));
        qobject_cast<QPushButton*>(FindControl(chooser, 1))->click();
    });
    dlg.TabControl().setCurrentIndex(3 + e.index);
    qobject_cast<QPushButton*>(dlg.OyaMapPage(e.index).Control(e.id))->click();
    modals.OnOtherDialog({});
}

// Waits for the poll to enable Apply, presses it, and checks that the write was verified.
void Apply(CNubrelDlg& dlg, ModalRecorder& modals)
{
    QVERIFY(QTest::qWaitFor([&] { return dlg.IsApplyEnabled(); }, 10000));
    modals.Clear();
    dlg.ApplyButton().click();
    QVERIFY(WaitForIdle(dlg));
    QCOMPARE(modals.Boxes().size(), std::size_t{1});
    QCOMPARE(modals.Boxes().front().caption, u"Write"_qs);
    QVERIFY(!dlg.IsApplyEnabled());
    QVERIFY(!dlg.AnyChanged());
}

}  // namespace

class OyaMapApplyTest : public QObject {
    Q_OBJECT

private slots:
    // Attach puts the converter's three maps into the pages, all 58 bytes each, and the
    // keys show them.
    void attachShowsTheConvertersMaps()
    {
        ModalRecorder modals;
        EmulatorFixture converter;
        const ConfigImage image = ConverterImage();
        converter->SetImage(image);
        CNubrelDlg dlg;
        dlg.show();
        QVERIFY(WaitForAttach(dlg));
        for (int index = 0; index < 3; ++index) {
            const auto& copy = dlg.OyaMapPage(index).WorkingCopy();
            QVERIFY(std::equal(copy.begin(), copy.end(), image.data() + kThumbMapOffset[static_cast<std::size_t>(index)]));
        }
        for (const Edit& e : Edits())
            QCOMPARE(Face(dlg, e), e.faceBefore);
        QCOMPARE(dlg.OyaMapPage(2).KeyButton(1072)->text(), u"英数 / Caps Lock"_qs);
        QVERIFY(modals.Boxes().empty());
    }

    // One kana changed on one tab, Apply: the converter's image differs from before in
    // exactly that byte, and the key shows the new kana.
    void eachTabAppliesItsOwnByte()
    {
        ModalRecorder modals;
        EmulatorFixture converter;
        converter->SetImage(ConverterImage());
        CNubrelDlg dlg;
        dlg.show();
        QVERIFY(WaitForAttach(dlg));
        for (const Edit& e : Edits()) {
            ConfigImage expected = converter->Image();
            expected[At(e)] = e.after;
            Choose(dlg, modals, e);
            QCOMPARE(Face(dlg, e), e.faceAfter);
            Apply(dlg, modals);
            if (QTest::currentTestFailed())
                return;
            const ConfigImage written = converter->Image();
            for (std::size_t b = 0; b < kImageSize; ++b)
                QVERIFY2(written[b] == expected[b], qPrintable(QStringLiteral("tab %1 byte %2").arg(e.index).arg(b)));
            QVERIFY(dlg.Image() == written);
        }
    }

    // Kana changed on all three tabs go out together in one Apply.
    void allThreeTabsInOneApply()
    {
        ModalRecorder modals;
        EmulatorFixture converter;
        ConfigImage expected = ConverterImage();
        converter->SetImage(expected);
        CNubrelDlg dlg;
        dlg.show();
        QVERIFY(WaitForAttach(dlg));
        for (const Edit& e : Edits()) {
            Choose(dlg, modals, e);
            expected[At(e)] = e.after;
        }
        for (int index = 0; index < 3; ++index)
            QVERIFY(dlg.OyaMapPage(index).ChangeFlag());
        Apply(dlg, modals);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(converter->Image() == expected);
    }
};

QTEST_MAIN(OyaMapApplyTest)
#include "oyamap_apply_test.moc"
