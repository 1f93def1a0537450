// SPDX-License-Identifier: GPL-2.0-or-later
// A converter's life as the program sees it on every platform's link (a hidraw node here, the
// named pipe that stands in for the HID interface on Windows): found and attached, one Apply
// written and read back, unplugged and plugged in again. On Windows also the arrival and
// removal told by WM_DEVICECHANGE alone, as the system sends it to the watcher's window.
#include <QtTest>

#include "app/NubrelDlg.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"

#ifdef _WIN32
#include <windows.h>
// clang-format off: dbt.h needs the types of windows.h
#include <dbt.h>
// clang-format on

#include <vector>
#endif

namespace {

const QString kWriteText = QStringLiteral("書き換え終了\nプログラムを終了しますか？");
const QString kRemovedText = QStringLiteral("親指シフト変換器が外されました。");

#ifdef _WIN32
// Sends what Windows sends the watcher's message-only window when a HID interface arrives or
// is removed. False when there is no such window.
bool SendDeviceChange(bool removal, const std::string& path)
{
    const HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, L"NubrelHotplugWatcher", nullptr);
    if (!window)
        return false;
    const std::wstring name(path.begin(), path.end());  // the pipe's name is ASCII
    std::vector<unsigned char> buffer(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + (name.size() + 1) * sizeof(wchar_t));
    auto* message = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(buffer.data());
    message->dbcc_size = static_cast<DWORD>(buffer.size());
    message->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::copy(name.begin(), name.end(), message->dbcc_name);
    ::SendMessageW(window, WM_DEVICECHANGE, removal ? DBT_DEVICEREMOVECOMPLETE : DBT_DEVICEARRIVAL,
                   reinterpret_cast<LPARAM>(message));
    return true;
}
#endif

}  // namespace

class LifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void attachApplyUnplugAndBack();
    void notificationsAloneTellArrivalAndRemoval();
};

void LifecycleTest::attachApplyUnplugAndBack()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg::Timing timing;
    timing.safetyCheckMs = 50;  // where the platform tells nothing of a pipe coming and going
    CNubrelDlg dlg(nullptr, timing);
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
    QCOMPARE(dlg.DevicePath(), converter->DevicePath());

    // One edit on each side of the write: a function setting and a kana of a thumb map.
    ConverterConfig edited = dlg.PagesConfig();
    FunctionSettings::At(edited.record, FunctionSettings::kJudgementTime) = 140;
    edited.image[kThumbMapOffset[1] + 0x04] = static_cast<std::uint8_t>(edited.image[kThumbMapOffset[1] + 0x04] ^ 0x01);
    dlg.LoadConfigAsEdits(edited);
    QVERIFY(dlg.IsApplyEnabled());
    QVERIFY(ApplyAndWait(dlg));
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("Write"));
    QCOMPARE(boxes.Boxes().front().text, kWriteText);
    QVERIFY(converter->Image() == edited.image);
    QCOMPARE(FunctionSettings::At(converter->Settings(), FunctionSettings::kJudgementTime), 140);
    QVERIFY(!dlg.AnyChanged());
    QVERIFY(!dlg.IsApplyEnabled());

    converter->Unplug();
    QVERIFY(WaitForDetach(dlg));
    QCOMPARE(dlg.StatusText(), kRemovedText);
    converter->Plug();
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(dlg.Image() == edited.image);
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
}

void LifecycleTest::notificationsAloneTellArrivalAndRemoval()
{
#ifndef _WIN32
    QSKIP("the Linux watcher's notifications are tested with the supervisor");
#else
    // No safety check and no tick from the test: the removal and the arrival come only from
    // the notifications (Wine sends none for the pipe by itself).
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg::Timing timing;
    timing.safetyCheckMs = 3600 * 1000;
    CNubrelDlg dlg(nullptr, timing);
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    converter->Unplug();
    QVERIFY(SendDeviceChange(true, converter->DevicePath()));
    QVERIFY(WaitForDetach(dlg));
    QCOMPARE(dlg.StatusText(), kRemovedText);
    converter->Plug();
    QVERIFY(SendDeviceChange(false, converter->DevicePath()));
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
    QVERIFY(boxes.Boxes().empty());
#endif
}

QTEST_MAIN(LifecycleTest)
#include "lifecycle_test.moc"
