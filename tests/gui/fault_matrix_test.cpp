// SPDX-License-Identifier: GPL-2.0-or-later
// A converter that is pulled out, falls silent or answers too late at each exchange of an
// attach and of an Apply: the sequence ends within its bounds, nothing half read reaches the
// pages, nothing failed is reported as written, and the next sequence is exactly right (no
// late reply is taken for the reply to a later request).
#include <QtTest>
#include <atomic>

#include "app/NubrelDlg.h"
#include "model/KeyTable.h"
#include "support/EmulatorFixture.h"
#include "support/ModalRecorder.h"
#include "support/RequestWords.h"

namespace {

enum class Fault { Unplug, Silent, Late };

// The reply bound: far above the emulator's reply time even on a loaded machine, short
// enough that a hundred silent or late exchanges cost about a minute.
constexpr int kBoundMs = 300;
// Half a bound after the bound: late enough that a program the scheduler wakes late at the
// end of its wait still finds the reply missing, and well inside the bound of quiet the
// link waits for after a failed exchange.
constexpr int kLateMs = kBoundMs * 3 / 2;

CNubrelDlg::Timing Quick()
{
    CNubrelDlg::Timing timing;
    timing.replyTimeoutMs = kBoundMs;
    timing.retryDelayMs = 50;
    timing.maxRetryDelayMs = 50;
    timing.safetyCheckMs = 3600 * 1000;  // notifications and retries only
    return timing;
}

const char* Name(Fault fault)
{
    switch (fault) {
    case Fault::Unplug: return "unplugged";
    case Fault::Silent: return "silent";
    case Fault::Late: return "late";
    }
    return "";
}

// Arms the fault at the request with this index, counted from now. An unplug is asked of
// the test's own thread (the converter's thread may not unplug itself): the converter falls
// silent at that request and the test pulls it out while the program waits for the reply.
class FaultAt {
public:
    FaultAt(EmulatorHost& host, int index, Fault fault) : m_host(host)
    {
        host.SetRequestHook([this, index, fault, count = 0](const EmulatedConverter::Report&,
                                                            EmulatedConverter& c) mutable {
            if (count++ != index)
                return;
            if (fault == Fault::Late) {
                c.ArmLate(kLateMs);
                return;
            }
            c.SetSilent(true);
            if (fault == Fault::Unplug)
                m_unplugWanted = true;
        });
    }
    ~FaultAt() { m_host.SetRequestHook(nullptr); }

    // Runs the event loop until the dialog's sequence is over, pulling the converter out
    // when asked to.
    bool WaitForIdle(CNubrelDlg& dlg)
    {
        return QTest::qWaitFor(
            [&] {
                if (m_unplugWanted.exchange(false))
                    m_host.Unplug();
                return !dlg.IsBusy();
            },
            30000);
    }

    // The converter as it was before the fault: answering and plugged in.
    void Clear(Fault fault)
    {
        m_host.SetRequestHook(nullptr);
        m_host.Answer();
        if (fault == Fault::Unplug)
            m_host.Plug();
    }

private:
    EmulatorHost& m_host;
    std::atomic<bool> m_unplugWanted{false};
};

ConfigImage PatternImage()
{
    ConfigImage image;
    for (std::size_t i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>((i * 13 + 5) & 0x7F);
    return image;
}

const FunctionSettings::Record kRecord{0x5A, 77, 0x03, 0x10, 0x81, 0x88, 0x89, 1};

void AddRows(int exchanges, const QStringList& words)
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fault");
    for (Fault fault : {Fault::Unplug, Fault::Silent, Fault::Late})
        for (int i = 0; i < exchanges; ++i)
            QTest::addRow("%s at %d %s", Name(fault), i, qPrintable(words[i])) << i << int(fault);
}

// The pages hold exactly this record and image.
void VerifyPages(CNubrelDlg& dlg, const FunctionSettings::Record& record, const ConfigImage& image)
{
    using namespace FunctionSettings;
    QVERIFY(dlg.Image() == image);
    QCOMPARE(dlg.FunctionPage().JudgementTime(), At(record, kJudgementTime));
    QCOMPARE(dlg.FunctionPage().Option3(), std::uint32_t{At(record, kOption3)});
    QCOMPARE(dlg.KeyMap1Page().RightThumb(), At(record, kRightThumb));
    for (int map = 0; map < 3; ++map)
        for (std::size_t u = 0; u < kThumbMapSize; ++u)
            QCOMPARE(dlg.OyaMapPage(map).WorkingCopy()[u], image[kThumbMapOffset[static_cast<std::size_t>(map)] + u]);
}

// Replies later than the quiet the link waits for after a time-out (2.5, 4 and 10 bounds;
// 1.5 is the matrix above) land in whatever the program sends next, wherever it happens to
// be. The bound is short here, so that ten bounds cost little; a reply the loaded machine
// delays past it only costs another try.
constexpr int kShortBoundMs = 60;

CNubrelDlg::Timing QuickShort()
{
    CNubrelDlg::Timing timing = Quick();
    timing.replyTimeoutMs = kShortBoundMs;
    return timing;
}

void AddLateRows(int exchanges, const QStringList& words)
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("lateMs");
    for (int tenths : {25, 40, 100})
        for (int i = 0; i < exchanges; ++i)
            QTest::addRow("%d.%d bounds late at %d %s", tenths / 10, tenths % 10, i, qPrintable(words[i]))
                << i << kShortBoundMs * tenths / 10;
}

// Arms a reply lateMs late at the request with this index, counted from now.
void ArmLateAt(EmulatorHost& host, int index, int lateMs)
{
    host.SetRequestHook([index, lateMs, count = 0](const EmulatedConverter::Report&, EmulatedConverter& c) mutable {
        if (count++ == index)
            c.ArmLate(lateMs);
    });
}

}  // namespace

class FaultMatrixTest : public QObject {
    Q_OBJECT
private slots:
    void attach_data() { AddRows(AttachWords().size(), AttachWords()); }
    void attach();
    void apply_data() { AddRows(33, ApplyWords(true, true)); }
    void apply();
    void veryLateAttach_data() { AddLateRows(AttachWords().size(), AttachWords()); }
    void veryLateAttach();
    void veryLateApply_data() { AddLateRows(33, ApplyWords(true, true)); }
    void veryLateApply();
};

void FaultMatrixTest::attach()
{
    QFETCH(int, index);
    QFETCH(int, fault);
    ModalRecorder boxes;
    EmulatedConverter initial;
    initial.SetSettings(kRecord);
    initial.SetImage(PatternImage());
    EmulatorFixture converter(initial);
    converter->RecordRequests(true);
    FaultAt faultAt(converter.Host(), index, Fault(fault));
    CNubrelDlg dlg(nullptr, Quick());

    QVERIFY(TickAndWait(dlg));
    QVERIFY(faultAt.WaitForIdle(dlg));
    // The attach stopped at the fault, and nothing of it reached the pages.
    QCOMPARE(Exchanges(converter.Host()), AttachWords().mid(0, index + 1));
    QVERIFY(!dlg.IsConnected());
    ConfigImage factory;
    CKeyTable().BuildDefaultImage(&factory);
    using namespace FunctionSettings;
    VerifyPages(dlg, {kStartKept, kStartJudgementTime, kStartOption1, kStartOption2, kStartOption3, kStartRightThumb,
                      kStartLeftThumb, kStartKeyboardType},
                factory);

    // Once the converter is back to normal, the next attach reads exactly its own data.
    faultAt.Clear(Fault(fault));
    QVERIFY(WaitForAttach(dlg));
    QCOMPARE(Exchanges(converter.Host()), AttachWords());
    VerifyPages(dlg, kRecord, PatternImage());
    QVERIFY(boxes.Boxes().empty());
}

void FaultMatrixTest::apply()
{
    QFETCH(int, index);
    QFETCH(int, fault);
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, Quick());
    QVERIFY(WaitForAttach(dlg));
    const ConfigImage before = converter->Image();

    // An edit that needs the settings write and the image write.
    dlg.FunctionPage().ShowSettings(140, 0x4F, 0x00, 0xC8, 2);
    dlg.FunctionPage().SetChangeFlag(true);
    dlg.OyaMapPage(1).SetSlot(0x14, 0x33);
    dlg.OyaMapPage(1).SetChangeFlag(true);
    ConfigImage expected = before;
    expected[kThumbMapOffset[1] + 0x14] = 0x33;
    dlg.Tick();
    QVERIFY(dlg.IsApplyEnabled());

    converter->RecordRequests(true);
    FaultAt faultAt(converter.Host(), index, Fault(fault));
    dlg.OnApply();
    QVERIFY(faultAt.WaitForIdle(dlg));
    // Stopped at the fault and said so; the edits are still pending.
    QCOMPARE(Exchanges(converter.Host()), ApplyWords(true, true).mid(0, index + 1));
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("Error"));
    boxes.Clear();

    if (Fault(fault) == Fault::Unplug) {
        // The pending edits are kept for the converter. Plugged in again holding what they
        // were made against, it takes them up again; holding part of the write, it asks
        // whether to keep them, and answered No the pages show what it really holds.
        QVERIFY(WaitForDetach(dlg));
        QVERIFY(dlg.AnyChanged());
        const ConverterConfig base = dlg.BaseConfig();
        faultAt.Clear(Fault(fault));
        QVERIFY(WaitForAttach(dlg));
        QVERIFY(WaitForIdle(dlg));
        if (base == ConverterConfig{converter->Settings(), converter->Image()}) {
            QVERIFY(dlg.AnyChanged());
            QVERIFY(boxes.Boxes().empty());
            return;
        }
        QVERIFY(!dlg.AnyChanged());
        VerifyPages(dlg, converter->Settings(), converter->Image());
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
        QCOMPARE(boxes.Boxes().front().caption, CNubrelDlg::kKeepEditsCaption);
        return;
    }
    faultAt.Clear(Fault(fault));
    // Applying again writes everything, in step, and the converter holds exactly the edits.
    QVERIFY(dlg.IsApplyEnabled());
    QVERIFY(ApplyAndWait(dlg));
    QCOMPARE(Exchanges(converter.Host()), ApplyWords(true, true));
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("Write"));
    QVERIFY(converter->Image() == expected);
    using namespace FunctionSettings;
    QCOMPARE(At(converter->Settings(), kJudgementTime), std::uint8_t{140});
    QCOMPARE(At(converter->Settings(), kOption3), std::uint8_t{0xC8});
}

void FaultMatrixTest::veryLateAttach()
{
    QFETCH(int, index);
    QFETCH(int, lateMs);
    ModalRecorder boxes;
    EmulatedConverter initial;
    initial.SetSettings(kRecord);
    initial.SetImage(PatternImage());
    EmulatorFixture converter(initial);
    ArmLateAt(converter.Host(), index, lateMs);
    CNubrelDlg dlg(nullptr, QuickShort());

    // The program tries again until an attach goes through; the one that does shows
    // exactly the converter's own data.
    dlg.Tick();
    QVERIFY(QTest::qWaitFor([&] { return dlg.IsConnected() && !dlg.IsBusy(); }, 30000));
    QCOMPARE(dlg.StatusText(), QString::fromLatin1(EmulatedConverter::kFactoryVersion));
    VerifyPages(dlg, kRecord, PatternImage());
    QVERIFY(boxes.Boxes().empty());
}

void FaultMatrixTest::veryLateApply()
{
    QFETCH(int, index);
    QFETCH(int, lateMs);
    ModalRecorder boxes;
    EmulatorFixture converter;
    CNubrelDlg dlg(nullptr, QuickShort());
    QVERIFY(WaitForAttach(dlg));
    dlg.FunctionPage().ShowSettings(140, 0x4F, 0x00, 0xC8, 2);
    dlg.FunctionPage().SetChangeFlag(true);
    dlg.OyaMapPage(1).SetSlot(0x14, 0x33);
    dlg.OyaMapPage(1).SetChangeFlag(true);
    ConfigImage expected = converter->Image();
    expected[kThumbMapOffset[1] + 0x14] = 0x33;
    dlg.Tick();

    ArmLateAt(converter.Host(), index, lateMs);
    dlg.OnApply();
    QVERIFY(WaitForIdle(dlg, 30000));
    QCOMPARE(boxes.Boxes().size(), std::size_t{1});
    QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("Error"));  // answered いいえ: the edits stay

    // Applying again until a write goes through; "Write" is only ever said of a write the
    // converter holds exactly.
    constexpr int kMaxTries = 12;
    int tries = 0;
    for (; tries < kMaxTries; ++tries) {
        boxes.Clear();
        QVERIFY(QTest::qWaitFor([&] { return dlg.IsConnected() && !dlg.IsBusy(); }, 30000));
        dlg.Tick();
        QVERIFY(ApplyAndWait(dlg, 30000));
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
        if (boxes.Boxes().front().caption == QStringLiteral("Write"))
            break;
        QCOMPARE(boxes.Boxes().front().caption, QStringLiteral("Error"));
    }
    QVERIFY(tries < kMaxTries);
    QVERIFY(converter->Image() == expected);
    using namespace FunctionSettings;
    QCOMPARE(At(converter->Settings(), kJudgementTime), std::uint8_t{140});
    QCOMPARE(At(converter->Settings(), kOption3), std::uint8_t{0xC8});
}

QTEST_MAIN(FaultMatrixTest)
#include "fault_matrix_test.moc"
