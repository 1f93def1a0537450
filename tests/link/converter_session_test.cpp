// SPDX-License-Identifier: GPL-2.0-or-later
// The converter session's whole operations against the emulated converter: what each fault
// makes of an attach read and of an Apply, and the reason it gives.
#include <gtest/gtest.h>

#include "link/ConverterSession.h"
#include "support/EmulatedLink.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;

// Short: a silent converter costs little; the emulator's replies still come far within it.
constexpr int kBoundMs = 300;

enum class Fault { Silent, Unplugged, Nack, Corrupt, InUse };

struct SessionCase {
    const char* name;
    Fault fault;
    bool settings;  // the plan has a settings write (for the Apply cases)
    bool image;     // the plan has an image write; neither: the attach read
    LinkError error;
    WriteOutcome settingsOutcome;
    WriteOutcome imageOutcome;
};

const SessionCase kCases[] = {
    {"ReadSilent", Fault::Silent, false, false, LinkError::TimedOut, {}, {}},
    {"ReadUnplugged", Fault::Unplugged, false, false, LinkError::Gone, {}, {}},
    {"ReadInUse", Fault::InUse, false, false, LinkError::InUse, {}, {}},
    {"SettingsNack", Fault::Nack, true, false, LinkError::NotAcknowledged, WriteOutcome::Failed, WriteOutcome::NotSent},
    // A refused settings write stops the Apply: the image is not written.
    {"SettingsNackStopsTheImage", Fault::Nack, true, true, LinkError::NotAcknowledged, WriteOutcome::Failed,
     WriteOutcome::NotSent},
    {"ImageNack", Fault::Nack, false, true, LinkError::NotAcknowledged, WriteOutcome::NotSent, WriteOutcome::Failed},
    {"ImageReadBackDiffers", Fault::Corrupt, false, true, LinkError::ReadBackDiffers, WriteOutcome::NotSent,
     WriteOutcome::Failed},
    {"ImageSilent", Fault::Silent, false, true, LinkError::TimedOut, WriteOutcome::NotSent, WriteOutcome::Failed},
    {"SettingsUnplugged", Fault::Unplugged, true, true, LinkError::Gone, WriteOutcome::Failed, WriteOutcome::NotSent},
};

class LinkSessionTest : public ::testing::TestWithParam<SessionCase> {
protected:
    TempDir m_temp;
    testsupport::EmulatedLink m_link{m_temp.Path() + "/emu"};
    testsupport::ServedHost& m_host = m_link.Host();
    ConverterSession m_session{kBoundMs};
};

TEST_P(LinkSessionTest, EachFaultGivesItsReasonAndNothingHalfDone)
{
    const SessionCase& c = GetParam();
    ConverterSession other;
    if (c.fault == Fault::InUse) {
        ASSERT_TRUE(other.OpenFirst());
        EXPECT_EQ(m_session.OpenFirst().error, LinkError::InUse);
        EXPECT_FALSE(m_session.IsOpen());
        return;
    }
    ASSERT_TRUE(m_session.OpenFirst());
    switch (c.fault) {
    case Fault::Silent: m_host.Silent(); break;
    case Fault::Unplugged: m_host.Unplug(); break;
    case Fault::Nack: m_host.Nack(); break;
    case Fault::Corrupt: m_host.Corrupt(); break;
    case Fault::InUse: break;
    }

    if (!c.settings && !c.image) {
        ConverterSnapshot snapshot;
        snapshot.version = u"unchanged";
        EXPECT_EQ(m_session.ReadAll(snapshot).error, c.error);
        EXPECT_EQ(snapshot.version, u"unchanged");  // all or nothing
        return;
    }
    const ConfigImage before = m_host.Image();
    ApplyPlan plan;
    if (c.settings)
        plan.settings = FunctionSettings::Record{0x5A, 99, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2};
    ConfigImage image = before;
    image[100] ^= 0xFF;
    if (c.image)
        plan.image = image;
    const ApplyResult result = m_session.Apply(plan);
    EXPECT_EQ(result.status.error, c.error);
    EXPECT_EQ(result.settings, c.settingsOutcome);
    EXPECT_EQ(result.image, c.imageOutcome);
    EXPECT_FALSE(result.Succeeded());
    if (c.imageOutcome == WriteOutcome::NotSent && c.fault != Fault::Unplugged) {
        EXPECT_EQ(m_host.Image(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, LinkSessionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkSession, WithoutAConverterOpenFirstSaysNotFound)
{
    TempDir temp;
    testsupport::EmulatedLink link(temp.Path() + "/emu");
    link.Host().Unplug();
    ConverterSession session;
    EXPECT_EQ(session.OpenFirst().error, LinkError::NotFound);
    EXPECT_FALSE(session.IsOpen());
}

}  // namespace
