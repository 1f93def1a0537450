// SPDX-License-Identifier: GPL-2.0-or-later
// The connection supervisor against an emulated converter: attach loads the version, the
// settings record and the image into the pages; removal keeps pending changes; a converter
// that does not answer is abandoned and retried after a pause; a converter the user may not
// open is named on the status line together with the remedy.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "app/NubrelDlg.h"
#include "model/KeyTable.h"
#include "pages/ModalSeam.h"
#include "support/EmulatorFixture.h"
#include "support/FakeHidraw.h"
#include "support/ModalRecorder.h"
#include "support/RequestWords.h"

namespace {

const QString kPrompt = QStringLiteral("[SHIFT]+[CTRL]+[かな漢字] を押して接続してください。");
const QString kRemoved = QStringLiteral("親指シフト変換器が外されました。");
const QString kRemovedKept = kRemoved + QStringLiteral("\n変更は保持しています。");

ConfigImage DefaultImage()
{
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    return image;
}

// An image unlike the default one in every share: each byte its own index, folded.
ConfigImage PatternImage(std::uint8_t salt)
{
    ConfigImage image;
    for (std::size_t i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>((i * 7 + salt) & 0x7F);
    return image;
}

FunctionSettings::Record MakeRecord(std::uint8_t kept, std::uint8_t time, std::uint8_t o1, std::uint8_t o2,
                                    std::uint8_t o3, std::uint8_t right, std::uint8_t left, std::uint8_t type)
{
    return {kept, time, o1, o2, o3, right, left, type};
}

// Every page holds exactly its share of image and the record's values.
void VerifyLoaded(CNubrelDlg& dlg, const FunctionSettings::Record& record, const ConfigImage& image)
{
    using namespace FunctionSettings;
    QVERIFY(dlg.Image() == image);
    QCOMPARE(dlg.KeptSettingsByte(), At(record, kKeptByte));
    CFunctionPage& function = dlg.FunctionPage();
    QCOMPARE(function.JudgementTime(), At(record, kJudgementTime));
    QCOMPARE(function.Option1(), std::uint32_t{At(record, kOption1)});
    QCOMPARE(function.Option2(), std::uint32_t{At(record, kOption2)});
    QCOMPARE(function.Option3(), std::uint32_t{At(record, kOption3)});
    QCOMPARE(function.KeyboardType(), At(record, kKeyboardType));
    QCOMPARE(dlg.KeyMap1Page().RightThumb(), At(record, kRightThumb));
    QCOMPARE(dlg.KeyMap1Page().LeftThumb(), At(record, kLeftThumb));
    for (CKeyMapPageBase* page : {static_cast<CKeyMapPageBase*>(&dlg.KeyMap1Page()),
                                  static_cast<CKeyMapPageBase*>(&dlg.KeyMap2Page())}) {
        QVERIFY(page->PageShare().any());
        for (std::size_t d = 0; d < kKeyRemapSize; ++d)
            if (page->PageShare().test(d))
                QCOMPARE(page->WorkingCopy()[d], image[kKeyRemapOffset + d]);
    }
    for (int map = 0; map < 3; ++map)
        for (std::size_t u = 0; u < kThumbMapSize; ++u)
            QCOMPARE(dlg.OyaMapPage(map).WorkingCopy()[u], image[kThumbMapOffset[static_cast<std::size_t>(map)] + u]);
}

// A hidraw entry for the converter whose device node is not a working converter: the
// device nobody but its owner may open, a folder, or missing. The folders can be walked by
// anyone.
class FakeEntry {
public:
    enum class Node { Forbidden, Folder, Missing };

    explicit FakeEntry(Node node)
    {
        const QString root = m_dir.path();
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        const QString entry = root + QStringLiteral("/sys/class/hidraw/hidraw0/device");
        QDir().mkpath(entry);
        QDir().mkpath(root + QStringLiteral("/dev"));
        Write(entry + QStringLiteral("/uevent"), QByteArray("DRIVER=hid-generic\nHID_ID=0003:00000AED:00000011\n"));
        const std::vector<std::uint8_t>& descriptor = EmulatorHost::ReportDescriptor();
        Write(entry + QStringLiteral("/report_descriptor"),
              QByteArray(reinterpret_cast<const char*>(descriptor.data()), static_cast<qsizetype>(descriptor.size())));
        Write(root + QStringLiteral("/sys/class/hidraw/hidraw0/dev"), QByteArray::fromStdString(m_pty.DevText()));
        const QString nodePath = root + QStringLiteral("/dev/hidraw0");
        if (node == Node::Forbidden) {
            QFile::link(QString::fromStdString(m_pty.SlaveName()), nodePath);
            QFile::setPermissions(QString::fromStdString(m_pty.SlaveName()), {});
        } else if (node == Node::Folder) {
            QDir().mkpath(nodePath);
        }
        ::setenv("NUBREL_SYSFS", qPrintable(root + QStringLiteral("/sys")), 1);
        ::setenv("NUBREL_DEVDIR", qPrintable(root + QStringLiteral("/dev")), 1);
    }
    ~FakeEntry() { Remove(); }
    void Remove()
    {
        ::setenv("NUBREL_SYSFS", "/nonexistent-nubrel-sysfs", 1);
        ::setenv("NUBREL_DEVDIR", "/nonexistent-nubrel-dev", 1);
    }

private:
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir m_dir;
    testsupport::PtyPair m_pty;
};

// While alive, file access is checked as an ordinary user (root ignores file modes).
class OrdinaryUser {
public:
    OrdinaryUser() : m_wasRoot(::geteuid() == 0)
    {
        if (m_wasRoot)
            m_ok = ::seteuid(65534) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_wasRoot && m_ok && ::seteuid(0) != 0)
            qFatal("cannot return to the root user");
    }
    bool Ok() const { return !m_wasRoot || m_ok; }

private:
    bool m_wasRoot;
    bool m_ok = false;
};

// Short bounds, so that a silent converter and the pause before a retry cost little.
CNubrelDlg::Timing Quick()
{
    CNubrelDlg::Timing timing;
    timing.replyTimeoutMs = 200;
    timing.retryDelayMs = 300;
    timing.maxRetryDelayMs = 600;
    return timing;
}

// The pseudo-terminal behind an emulated converter's node: what udev changes the mode of.
QString NodeTarget(EmulatorHost& host)
{
    return QFileInfo(QString::fromStdString(host.DevicePath())).symLinkTarget();
}

}  // namespace

class SupervisorTest : public QObject {
    Q_OBJECT
private slots:
    void attachLoadsVersionRecordAndImage_data();
    void attachLoadsVersionRecordAndImage();
    void removalKeepsChangesAndReattachAsks();
    void silentConverterIsAbandonedAndRetriedAfterAPause_data();
    void silentConverterIsAbandonedAndRetriedAfterAPause();
    void openFailureNamesOnlyAPermissionProblem_data();
    void openFailureNamesOnlyAPermissionProblem();
    void pollGoesOnInsideAMessageBox();
    void notificationsAloneAttachAndRemove();
    void aNodeRefusedAtFirstIsAttachedWhenItsPermissionsChange();
    void aConverterInUseIsNamedAndRetried();
    void retriesComeAtTheStatedPausesWhateverWakesTheProgram();
    void whileTheProgramHoldsTheConverterNubrelctlIsToldItIsInUse();
    void anotherConverterInThePlaceOfTheAttachedOneIsARemovalThenAnAttach();
    void aSlowConverterLeavesTheWindowResponsive();
    void ticksDuringASearchMakeOneMoreSearchAndLeaveTheWindowIdle();
    void aSearchThatStartsAnAttachDropsTheSearchAskedForMeanwhile();
    void exitDuringAnApplyWaitsForTheWrite();
};

void SupervisorTest::attachLoadsVersionRecordAndImage_data()
{
    QTest::addColumn<QString>("version");
    QTest::addRow("version text") << QStringLiteral("NUBREL-EMU Ver2.10");
    // A reply that begins with a zero byte leaves the status line empty.
    QTest::addRow("empty version") << QString();
}

void SupervisorTest::attachLoadsVersionRecordAndImage()
{
    QFETCH(QString, version);
    EmulatedConverter initial;
    initial.SetVersion(version.toStdString());
    const FunctionSettings::Record record = MakeRecord(0x33, 120, 0x15, 0x2A, 0x81, 0x88, 0x89, 1);
    initial.SetSettings(record);
    const ConfigImage image = PatternImage(3);
    initial.SetImage(image);

    ModalRecorder boxes;
    EmulatorFixture converter(initial);
    converter->RecordRequests(true);
    CNubrelDlg dlg;
    QVERIFY(!dlg.IsConnected());
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(Exchanges(converter.Host()), AttachWords());

    QCOMPARE(dlg.StatusText(), version);
    auto* status = dlg.findChild<QLabel*>(QStringLiteral("1001"));
    QVERIFY(status);
    QCOMPARE(status->text(), version);
    QCOMPARE(dlg.DevicePath(), converter->DevicePath());
    VerifyLoaded(dlg, record, image);
    QVERIFY(!dlg.AnyChanged());
    QVERIFY(!dlg.ApplyButton().isEnabled());
    QVERIFY(boxes.Boxes().empty());

    // Later ticks find the same converter, change nothing and send nothing.
    QVERIFY(TickAndWait(dlg));
    QVERIFY(!dlg.IsBusy());
    QCOMPARE(status->text(), version);
    QVERIFY(dlg.IsConnected());
    QVERIFY(Exchanges(converter.Host()).isEmpty());
}

void SupervisorTest::removalKeepsChangesAndReattachAsks()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg;
    dlg.show();
    QVERIFY(WaitForAttach(dlg));

    // Pending edits on two pages: Apply comes on with the next tick.
    dlg.OyaMapPage(1).SetSlot(0x04, 0x55);
    dlg.OyaMapPage(1).SetChangeFlag(true);
    dlg.FunctionPage().SetChangeFlag(true);
    QVERIFY(TickAndWait(dlg));
    QVERIFY(dlg.ApplyButton().isEnabled());

    converter->Unplug();
    QVERIFY(WaitForDetach(dlg));
    QCOMPARE(dlg.StatusText(), kRemovedKept);
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("1001"))->text(), kRemovedKept);
    QVERIFY(dlg.AnyChanged());  // kept for the converter to come back
    QVERIFY(!dlg.IsApplyEnabled());
    QVERIFY(!dlg.ApplyButton().isEnabled());
    QVERIFY(dlg.DevicePath().empty());
    // The page keeps showing its edit until a converter reloads it; no message at all.
    QCOMPARE(dlg.OyaMapPage(1).WorkingCopy()[0x04], std::uint8_t{0x55});
    QVERIFY(boxes.Boxes().empty());

    // Ticks while nothing is plugged in change nothing.
    QVERIFY(TickAndWait(dlg));
    QCOMPARE(dlg.StatusText(), kRemovedKept);
    QVERIFY(boxes.Boxes().empty());

    // Plugged in again, with other contents: asked whether to keep the edits on top of
    // them; answered No, everything is read afresh.
    const FunctionSettings::Record record = MakeRecord(0x21, 200, 0x01, 0x02, 0x04, 0x8A, 0x8B, 0);
    const ConfigImage image = PatternImage(11);
    converter->SetSettings(record);
    converter->SetImage(image);
    converter->RecordRequests(true);
    converter->Plug();
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(Exchanges(converter.Host()), AttachWords());
    QVERIFY(WaitForIdle(dlg));
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
    VerifyLoaded(dlg, record, image);
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, CNubrelDlg::kKeepEditsCaption);
    QVERIFY(!dlg.AnyChanged());
}

void SupervisorTest::silentConverterIsAbandonedAndRetriedAfterAPause_data()
{
    // The request at which the converter stops answering.
    QTest::addColumn<QString>("silentAt");
    QTest::addRow("version") << QStringLiteral("v");
    QTest::addRow("settings read") << QStringLiteral("g");
    QTest::addRow("a block read") << QStringLiteral("r3.1");
    QTest::addRow("the last block read") << QStringLiteral("r7.1");
}

void SupervisorTest::silentConverterIsAbandonedAndRetriedAfterAPause()
{
    QFETCH(QString, silentAt);
    ModalRecorder boxes;
    EmulatorFixture converter;
    converter->RecordRequests(true);
    converter->SetRequestHook([silentAt, done = false](const EmulatedConverter::Report& request,
                                                       EmulatedConverter& c) mutable {
        if (!done && Word(request) == silentAt) {
            c.SetSilent(true);
            done = true;
        }
    });
    CNubrelDlg dlg(nullptr, Quick());  // not shown

    // The attach stops at the unanswered request, and nothing is taken over from the converter.
    QVERIFY(TickAndWait(dlg));
    QVERIFY(dlg.IsBusy());
    QVERIFY(WaitForIdle(dlg));
    const QStringList attach = AttachWords();
    QCOMPARE(Exchanges(converter.Host()), attach.mid(0, attach.indexOf(silentAt) + 1));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    QVERIFY(!dlg.IsConnected());
    QCOMPARE(dlg.StatusText(), QStringLiteral("親指シフト変換器が応答しませんでした。"));
    QVERIFY(dlg.DevicePath().empty());
    QVERIFY(dlg.Image() == DefaultImage());
    QCOMPARE(dlg.KeptSettingsByte(), std::uint8_t{0});
    QCOMPARE(dlg.FunctionPage().JudgementTime(), std::uint8_t{50});
    QCOMPARE(dlg.KeyMap1Page().RightThumb(), std::uint8_t{0x8A});
    for (int map = 0; map < 3; ++map)
        for (std::size_t u = 0; u < kThumbMapSize; ++u)
            QCOMPARE(dlg.OyaMapPage(map).WorkingCopy()[u],
                     DefaultImage()[kThumbMapOffset[static_cast<std::size_t>(map)] + u]);
    QVERIFY(boxes.Boxes().empty());

    // It answers again, but the very next tick does not try yet: no attach on every tick.
    converter->Answer();
    QVERIFY(TickAndWait(dlg));
    QVERIFY(!dlg.IsBusy());
    QVERIFY(!dlg.IsConnected());
    QVERIFY(Exchanges(converter.Host()).isEmpty());
    QCOMPARE(dlg.StatusText(), QStringLiteral("親指シフト変換器が応答しませんでした。"));

    // An edit in the meantime counts as one made without a converter.
    dlg.FunctionPage().SetChangeFlag(true);
    QVERIFY(TickAndWait(dlg));
    QCOMPARE(boxes.CountCaption(QStringLiteral("Warning")), 1);
    QVERIFY(!dlg.ApplyButton().isEnabled());

    // After the pause the poll tries again and attaches.
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(sinceFailure.elapsed() >= Quick().retryDelayMs - 50);
    QCOMPARE(Exchanges(converter.Host()), attach);
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
    VerifyLoaded(dlg, converter->Settings(), converter->Image());
}

void SupervisorTest::openFailureNamesOnlyAPermissionProblem_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("permissionText");
    QTest::addRow("node the user may not open") << int(FakeEntry::Node::Forbidden) << true;
    QTest::addRow("node is a folder") << int(FakeEntry::Node::Folder) << false;
    QTest::addRow("node missing") << int(FakeEntry::Node::Missing) << false;
}

void SupervisorTest::openFailureNamesOnlyAPermissionProblem()
{
    QFETCH(int, node);
    QFETCH(bool, permissionText);
    ModalRecorder boxes;
    CNubrelDlg dlg(nullptr, Quick());
    FakeEntry entry(static_cast<FakeEntry::Node>(node));
    {
        OrdinaryUser user;
        if (!user.Ok())
            QSKIP("cannot check file access as an ordinary user");
        QVERIFY(TickAndWait(dlg));
        QVERIFY(WaitForIdle(dlg));
    }
    QVERIFY(!dlg.IsConnected());
    QVERIFY(dlg.DevicePath().empty());
    if (permissionText) {
        QVERIFY(dlg.StatusText().startsWith(QStringLiteral("親指シフト変換器を開く権限がありません。")));
        QVERIFY(dlg.StatusText().contains(QStringLiteral("70-nubrel.rules")));
    } else {
        QCOMPARE(dlg.StatusText(), kPrompt);
    }
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("1001"))->text(), dlg.StatusText());
    QVERIFY(boxes.Boxes().empty());

    // Once the converter is gone, the status line asks for one again.
    entry.Remove();
    QVERIFY(TickAndWait(dlg));
    QCOMPARE(dlg.StatusText(), kPrompt);
}

void SupervisorTest::pollGoesOnInsideAMessageBox()
{
    // An edit without a converter opens the "Warning" box. The converter is plugged in while
    // the box is open, and the poll, running inside the box's loop, attaches it there. (The
    // converter appears under folders nobody watched yet: the safety check finds it.)
    CNubrelDlg::Timing timing = Quick();
    timing.safetyCheckMs = 100;
    CNubrelDlg dlg(nullptr, timing);
    dlg.show();
    std::unique_ptr<EmulatorFixture> converter;
    QString caption;
    bool attachedInBox = false;
    ModalSeam::SetHook([&](QDialog& box) {
        caption = box.windowTitle();
        converter = std::make_unique<EmulatorFixture>();
        auto* watch = new QTimer(&box);
        QElapsedTimer open;
        open.start();
        connect(watch, &QTimer::timeout, &box, [&, open] {
            attachedInBox = dlg.IsConnected();
            if (attachedInBox || open.elapsed() > 10000)
                box.done(QMessageBox::Ok);
        });
        watch->start(20);
    });
    dlg.FunctionPage().SetChangeFlag(true);
    QTRY_VERIFY_WITH_TIMEOUT(!caption.isEmpty(), 10000);
    ModalSeam::SetHook(nullptr);
    QCOMPARE(caption, QStringLiteral("Warning"));
    QTRY_VERIFY_WITH_TIMEOUT(converter && !QApplication::activeModalWidget(), 15000);
    QVERIFY(attachedInBox);
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
    dlg.hide();
}

void SupervisorTest::notificationsAloneAttachAndRemove()
{
    // No safety check and no tick from the test: only the system's notifications drive it.
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg::Timing timing = Quick();
    timing.safetyCheckMs = 3600 * 1000;
    CNubrelDlg dlg(nullptr, timing);
    QVERIFY(WaitForAttach(dlg));
    converter->Unplug();
    QVERIFY(WaitForDetach(dlg));
    QCOMPARE(dlg.StatusText(), kRemoved);
    converter->Plug();
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
    QVERIFY(boxes.Boxes().empty());
}

void SupervisorTest::aNodeRefusedAtFirstIsAttachedWhenItsPermissionsChange()
{
    // udev grants access a moment after the node appears: the refused node is tried again as
    // soon as its mode changes, not at the next plug and not only at the safety check.
    ModalRecorder boxes;
    EmulatorFixture converter;
    const QString target = NodeTarget(converter.Host());
    QVERIFY(!target.isEmpty());
    QVERIFY(QFile::setPermissions(target, {}));
    // The temporary folder above the tree, walkable by anyone.
    QVERIFY(QFile::setPermissions(QString::fromStdString(converter->SysfsRoot() + "/../.."),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    CNubrelDlg::Timing timing = Quick();
    timing.safetyCheckMs = 3600 * 1000;
    CNubrelDlg dlg(nullptr, timing);
    {
        OrdinaryUser user;
        if (!user.Ok())
            QSKIP("cannot check file access as an ordinary user");
        QVERIFY(TickAndWait(dlg));
        QVERIFY(WaitForIdle(dlg));
        QVERIFY(!dlg.IsConnected());
        QVERIFY2(dlg.StatusText().startsWith(QStringLiteral("親指シフト変換器を開く権限がありません。")),
                 qPrintable(dlg.StatusText()));
    }
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                              QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
    {
        OrdinaryUser user;
        QVERIFY(WaitForAttach(dlg));
    }
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
}

void SupervisorTest::aConverterInUseIsNamedAndRetried()
{
    ModalRecorder boxes;
    EmulatorFixture converter;
    auto other = std::make_unique<CHidDevice>();
    QVERIFY(other->Open(converter->DevicePath()));
    converter->RecordRequests(true);
    CNubrelDlg dlg(nullptr, Quick());
    QVERIFY(TickAndWait(dlg));
    QVERIFY(WaitForIdle(dlg));
    QVERIFY(!dlg.IsConnected());
    QCOMPARE(dlg.StatusText(), CNubrelDlg::kInUseText);
    QVERIFY(Exchanges(converter.Host()).isEmpty());  // nothing was sent to a converter in use

    // Once the other program lets it go, the retry after the pause attaches it.
    other.reset();
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(Exchanges(converter.Host()), AttachWords());
    QVERIFY(boxes.Boxes().empty());
}

void SupervisorTest::retriesComeAtTheStatedPausesWhateverWakesTheProgram()
{
    // A converter that keeps failing (held by another program) is tried again 1, 2, 4, then
    // every 8 s after each failure. The pause is measured on an injected clock: a tick that
    // comes early (a timer firing before its time, a notification) tries nothing and arms
    // the retry for the rest of the pause, so that the retry never waits for the next check.
    ModalRecorder boxes;
    EmulatorFixture converter;
    CHidDevice other;
    QVERIFY(other.Open(converter->DevicePath()));
    qint64 now = 1000000;
    CNubrelDlg::Timing timing;
    timing.replyTimeoutMs = 200;
    timing.safetyCheckMs = 3600 * 1000;
    timing.clockMs = [&now] { return now; };
    CNubrelDlg dlg(nullptr, timing);

    QVERIFY(TickAndWait(dlg));
    QVERIFY(WaitForIdle(dlg));
    QCOMPARE(dlg.StatusText(), CNubrelDlg::kInUseText);
    for (const int pause : {1000, 2000, 4000, 8000, 8000}) {
        const qint64 failedAt = now;
        // Early: a quarter of the pause has passed.
        now = failedAt + pause / 4;
        QVERIFY(TickAndWait(dlg));
        QVERIFY(!dlg.IsBusy());
        const int rest = pause - pause / 4;
        QVERIFY2(dlg.RetryDueInMs() > rest - 100 && dlg.RetryDueInMs() <= rest,
                 qPrintable(QStringLiteral("pause %1: retry due in %2 ms").arg(pause).arg(dlg.RetryDueInMs())));
        // Still 1 ms early: nothing yet.
        now = failedAt + pause - 1;
        QVERIFY(TickAndWait(dlg));
        QVERIFY(!dlg.IsBusy());
        // Due: the retry runs, and fails again.
        now = failedAt + pause;
        QVERIFY(TickAndWait(dlg));
        QVERIFY(dlg.IsBusy());
        QVERIFY(WaitForIdle(dlg));
        QVERIFY(!dlg.IsConnected());
    }
    QVERIFY(boxes.Boxes().empty());
}

void SupervisorTest::whileTheProgramHoldsTheConverterNubrelctlIsToldItIsInUse()
{
    // The program holds the converter from the attach until it loses it or ends: a second
    // program writing behind its back would leave it applying edits made over an older image.
    ModalRecorder boxes;
    EmulatorFixture converter;
    auto nubrelctlInfo = [] {
        QProcess nubrelctl;
        nubrelctl.start(QStringLiteral(NUBRELCTL_BINARY), {QStringLiteral("info")});
        return nubrelctl.waitForFinished(30000) ? nubrelctl.exitCode() : -1;
    };
    {
        CNubrelDlg dlg(nullptr, Quick());
        QVERIFY(WaitForAttach(dlg));
        QCOMPARE(nubrelctlInfo(), 4);
    }
    QCOMPARE(nubrelctlInfo(), 0);  // the program has ended and let it go
}

void SupervisorTest::anotherConverterInThePlaceOfTheAttachedOneIsARemovalThenAnAttach()
{
    ModalRecorder boxes;
    EmulatorFixture first;
    EmulatedConverter secondState;
    secondState.SetImage(PatternImage(5));
    secondState.SetVersion("SECOND");
    EmulatorHost second(first->SysfsRoot() + "/..", secondState, "hidraw1");
    CNubrelDlg dlg(nullptr, Quick());
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(dlg.DevicePath(), first->DevicePath());

    // A pending edit on the first converter.
    dlg.OyaMapPage(0).SetSlot(0x04, 0x55);
    dlg.OyaMapPage(0).SetChangeFlag(true);
    QVERIFY(TickAndWait(dlg));
    QVERIFY(dlg.ApplyButton().isEnabled());

    first->Unplug();
    QVERIFY(TickAndWait(dlg));
    // The first converter is gone, its edits kept; the second one is being read.
    QCOMPARE(dlg.StatusText(), kRemovedKept);
    QVERIFY(dlg.AnyChanged());
    QVERIFY(!dlg.ApplyButton().isEnabled());
    QVERIFY(!dlg.IsConnected());
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(WaitForIdle(dlg));
    QCOMPARE(dlg.DevicePath(), second.DevicePath());
    QCOMPARE(dlg.StatusText(), QStringLiteral("SECOND"));
    // Asked whether the edits go on top of it; answered No, it is loaded as it is.
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, CNubrelDlg::kKeepEditsCaption);
    VerifyLoaded(dlg, second.Settings(), PatternImage(5));
    QVERIFY(!dlg.AnyChanged());
    QVERIFY(second.Image() == PatternImage(5));  // nothing was written to it
}

void SupervisorTest::aSlowConverterLeavesTheWindowResponsive()
{
    // Every reply comes late, but within the bound: the attach takes a while, and the
    // window's event loop keeps running all along.
    ModalRecorder boxes;
    EmulatorFixture converter;
    converter->SetRequestHook([](const EmulatedConverter::Report&, EmulatedConverter& c) { c.ArmLate(20); });
    CNubrelDlg::Timing timing = Quick();
    timing.replyTimeoutMs = 2000;
    CNubrelDlg dlg(nullptr, timing);
    int probesWhileBusy = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, &dlg, [&] { probesWhileBusy += dlg.IsBusy() ? 1 : 0; });
    probe.start(5);
    QVERIFY(TickAndWait(dlg));
    QVERIFY(dlg.IsBusy());
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(probesWhileBusy >= 3);
    QVERIFY(boxes.Boxes().empty());
}

void SupervisorTest::ticksDuringASearchMakeOneMoreSearchAndLeaveTheWindowIdle()
{
    // Ticks that come while the worker looks for the converter make one more search after
    // it, not one each. A search alone leaves the window as it is: nothing busy, the pages
    // take input, no busy cursor.
    ModalRecorder boxes;
    EmulatorFixture converter;
    converter->Unplug();
    CNubrelDlg::Timing timing = Quick();
    timing.safetyCheckMs = 60000;  // only the ticks run here
    CNubrelDlg dlg(nullptr, timing);
    QVERIFY(TickAndWait(dlg));  // the constructor's first tick is in too
    int answers = 0;
    connect(&dlg.Supervisor(), &ConnectionSupervisor::FindAnswered, &dlg, [&] { ++answers; });
    for (int tick = 0; tick < 3; ++tick)
        dlg.Tick();
    QVERIFY(dlg.Supervisor().IsFinding());
    QVERIFY(!dlg.IsBusy());
    QVERIFY(dlg.FunctionPage().isEnabled());
    QVERIFY(!dlg.testAttribute(Qt::WA_SetCursor));
    QVERIFY(QTest::qWaitFor([&] { return !dlg.Supervisor().IsFinding(); }, 10000));
    QCOMPARE(answers, 2);
    QVERIFY(!dlg.IsConnected());
    QVERIFY(boxes.Boxes().empty());
}

void SupervisorTest::aSearchThatStartsAnAttachDropsTheSearchAskedForMeanwhile()
{
    // The answer of a search starts an attach: the search a tick asked for meanwhile does not
    // run beside it (the attach's end asks for the next tick), and the converter is read once.
    ModalRecorder boxes;
    EmulatorFixture converter;
    converter->RecordRequests(true);
    CNubrelDlg dlg(nullptr, Quick());
    dlg.Tick();
    QVERIFY(TickAndWait(dlg));  // its own tick comes while the first search runs
    QVERIFY(dlg.IsBusy());
    QVERIFY(!dlg.Supervisor().IsFinding());
    QVERIFY(WaitForAttach(dlg));
    QVERIFY(WaitForIdle(dlg));
    QCOMPARE(Exchanges(converter.Host()), AttachWords());
    QCOMPARE(dlg.DevicePath(), converter->DevicePath());
    QVERIFY(boxes.Boxes().empty());
}

void SupervisorTest::exitDuringAnApplyWaitsForTheWrite()
{
    // Exit while the image is being written: the dialog stays until the write is over, and
    // the converter holds the whole new image.
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    dlg.show();
    QVERIFY(WaitForAttach(dlg));
    converter->SetRequestHook([](const EmulatedConverter::Report&, EmulatedConverter& c) { c.ArmLate(5); });
    dlg.OyaMapPage(2).SetSlot(0x10, 0x21);
    dlg.OyaMapPage(2).SetChangeFlag(true);
    QVERIFY(TickAndWait(dlg));
    dlg.OnApply();
    QVERIFY(dlg.IsBusy());
    dlg.OnCancel();
    QVERIFY(dlg.isVisible());
    QVERIFY(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 10000));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(converter->Image()[kThumbMapOffset[2] + 0x10], std::uint8_t{0x21});
    QVERIFY(boxes.Boxes().empty());  // the user asked to end: no question after the write
}

QTEST_MAIN(SupervisorTest)
#include "supervisor_test.moc"
