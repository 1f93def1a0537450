// SPDX-License-Identifier: GPL-2.0-or-later
// The main dialog against an emulated converter: it attaches and loads what the converter holds.
#include <QtTest>

#include "app/NubrelDlg.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"

// Plants two marker bytes in the emulated converter's image, 0x13 at index 0 and 0x0D at index
// 511, before the dialog is created. A matching image after the attach therefore shows that the
// dialog read this converter, and the attach has to raise no message box.
class AttachSmokeTest : public QObject {
    Q_OBJECT
private slots:
    void attachesAndLoadsTheImage();
};

void AttachSmokeTest::attachesAndLoadsTheImage()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    ConfigImage image = converter->Image();
    image[0] = 0x13;
    image[511] = 0x0D;
    converter->SetImage(image);

    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(dlg.StatusText(), QString::fromStdString(std::string(EmulatedConverter::kFactoryVersion)));
    QVERIFY(dlg.Image() == image);
    QCOMPARE(dlg.KeptSettingsByte(), EmulatedConverter::kFactoryKeptByte);
    QVERIFY(boxes.Boxes().empty());
}

QTEST_MAIN(AttachSmokeTest)
#include "attach_smoke_test.moc"
