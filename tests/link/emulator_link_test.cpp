// SPDX-License-Identifier: GPL-2.0-or-later
// The real transport and protocol against the emulated converter's device node, found the
// way the program finds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "link/ConverterSession.h"
#include "link/HidDevice.h"
#include "link/KeyboardReader.h"
#include "link/Protocol.h"
#include "support/EmulatedLink.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;

// Generous bound for operations that must end; far above the reply time-out.
constexpr auto kMustEndWithin = std::chrono::seconds(30);
// A short reply bound, for the tests where the converter is silent or late: a silent
// converter costs little, and the emulator's replies still come far within it.
constexpr int kBoundMs = 300;

class LinkEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path;
        ASSERT_EQ(m_device.FindDevice(0x0AED, 0x0011, path), 1);
        EXPECT_EQ(path, m_host.DevicePath());
        ASSERT_TRUE(m_device.Open(path));
    }

    // Runs f on another thread and gives its result, failing the test if it does not end
    // within the generous bound (the thread is then left behind rather than joined).
    template <typename F>
    auto MustEnd(F f) -> decltype(f())
    {
        auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
        auto result = task->get_future();
        std::thread([task] { (*task)(); }).detach();
        if (result.wait_for(kMustEndWithin) != std::future_status::ready) {
            ADD_FAILURE() << "operation did not end";
            std::abort();
        }
        return result.get();
    }

    TempDir m_temp;
    testsupport::EmulatedLink m_link{m_temp.Path() + "/emu"};
    testsupport::ServedHost& m_host = m_link.Host();
    CHidDevice m_device;
    ExchangeBuffer m_buffer{};
    ConverterProtocol m_protocol{m_device, m_buffer};
};

TEST_F(LinkEmulatorTest, AttachReadsAndAFullImageRoundTripKeepsEveryByte)
{
    EXPECT_EQ(m_protocol.ReadVersion(), std::optional<std::u16string>(u"NUBREL-EMU Ver1.00"));
    EXPECT_EQ(m_protocol.ReadSettings(), std::optional<FunctionSettings::Record>(m_host.Settings()));

    // Every byte value, and the ones a terminal would eat or translate in long runs.
    ConfigImage image;
    const std::uint8_t tricky[] = {0x00, 0x03, 0x0A, 0x0D, 0x11, 0x13};
    for (std::size_t i = 0; i < kImageSize; ++i)
        image[i] = i < 256 ? static_cast<std::uint8_t>(i) : tricky[i % std::size(tricky)];
    EXPECT_EQ(m_protocol.WriteImage(image), WriteOutcome::Succeeded);
    EXPECT_EQ(m_host.Image(), image);
    ConfigImage readBack;
    ASSERT_TRUE(m_protocol.ReadImage(readBack));
    EXPECT_EQ(readBack, image);
}

TEST_F(LinkEmulatorTest, NackAndCorruptFailTheWritesAndTheNextWritesSucceed)
{
    const FunctionSettings::Record record = {0x00, 0x13, 0x0A, 0x0D, 0x11, 0x03, 0x00, 0x01};
    m_host.Nack();
    EXPECT_EQ(m_protocol.WriteSettings(record), WriteOutcome::Failed);
    EXPECT_EQ(m_protocol.WriteSettings(record), WriteOutcome::Succeeded);

    ConfigImage image = m_host.Image();
    image[511] ^= 0x5A;
    m_host.Nack();
    EXPECT_EQ(m_protocol.WriteImage(image), WriteOutcome::Failed);
    m_host.Corrupt();
    EXPECT_EQ(m_protocol.WriteImage(image), WriteOutcome::Failed);
    EXPECT_EQ(m_protocol.WriteImage(image), WriteOutcome::Succeeded);
}

TEST_F(LinkEmulatorTest, SilentConverterGivesFalseWithinTheBoundAndAnswersAgainAfter)
{
    m_device.SetReplyTimeoutMs(kBoundMs);
    m_host.Silent();
    EXPECT_EQ(MustEnd([this] { return m_protocol.ReadVersion(); }), std::nullopt);
    m_host.Answer();
    EXPECT_EQ(m_protocol.ReadVersion(), std::optional<std::u16string>(u"NUBREL-EMU Ver1.00"));
}

TEST_F(LinkEmulatorTest, ALateReplyIsNeverTakenForTheReplyToALaterRequest)
{
    // The version reply comes after the bound: the exchange fails, and the link gets back in
    // step before it returns, so the next requests get their own replies.
    m_device.SetReplyTimeoutMs(kBoundMs);
    m_host.Late(kBoundMs * 3 / 2);  // after the bound, within the quiet the link waits for
    EXPECT_EQ(MustEnd([this] { return m_protocol.ReadVersion(); }), std::nullopt);
    EXPECT_EQ(m_device.LastStatus().error, LinkError::TimedOut);
    EXPECT_TRUE(m_device.IsOpen());
    EXPECT_EQ(m_protocol.ReadSettings(), std::optional<FunctionSettings::Record>(m_host.Settings()));
    ConfigImage image;
    ASSERT_TRUE(m_protocol.ReadImage(image));
    EXPECT_EQ(image, m_host.Image());
}

TEST_F(LinkEmulatorTest, UnplugInTheMiddleOfAnImageWriteFailsAtOnce)
{
    // After the fourth stored half the converter stops answering and a helper thread pulls
    // it out, so the write is certainly cut short in the middle. (The handler runs on the
    // host's own thread and must not unplug it itself.)
    std::mutex mutex;
    std::condition_variable cv;
    int stored = 0;
    m_host.SetStoredHandler([&](const EmulatedConverter&) {
        std::lock_guard lock(mutex);
        if (++stored == 4) {
            m_host.Silent();
            cv.notify_all();
        }
    });
    std::thread unplugger([&] {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return stored >= 4; });
        lock.unlock();
        m_host.Unplug();
    });

    const ConfigImage before = m_host.Image();
    ConfigImage image;
    image.bytes.fill(0x13);
    EXPECT_EQ(MustEnd([&] { return m_protocol.WriteImage(image); }), WriteOutcome::Failed);
    unplugger.join();
    m_host.SetStoredHandler(nullptr);
    // The first four halves arrived, nothing after the converter went silent.
    const ConfigImage after = m_host.Image();
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.begin() + 4 * 32, after.bytes.begin()));
    EXPECT_TRUE(std::equal(before.bytes.begin() + 4 * 32, before.bytes.end(), after.bytes.begin() + 4 * 32));

    std::string path = "gone";
    EXPECT_EQ(m_device.FindDevice(0x0AED, 0x0011, path), 0);
    const std::uint8_t request[1] = {kCmdVersion};
    EXPECT_FALSE(MustEnd([&] { return m_device.Transact(request, 1, nullptr); }));
}

// The converter with its keyboard interface listed before or after its settings interface:
// the settings session takes the settings interface whatever the order, and the keys it then
// types, with the record just written, are read from the keyboard interface while the
// session stays open.
class LinkEmulatorKeyboardTest : public ::testing::TestWithParam<KeyboardInterface> {};

TEST_P(LinkEmulatorKeyboardTest, SettingsGoToTheSettingsInterfaceAndKeysComeFromTheKeyboard)
{
    TempDir temp;
    testsupport::EmulatedLink link(temp.Path() + "/emu", EmulatedConverter(), GetParam());
    testsupport::ServedHost& host = link.Host();
    ConverterSession session(kBoundMs);
    ASSERT_TRUE(session.OpenFirst());
    EXPECT_EQ(session.Path(), host.DevicePath());
    ConverterSnapshot snapshot;
    ASSERT_TRUE(session.ReadAll(snapshot));
    FunctionSettings::Record record = snapshot.record;
    FunctionSettings::At(record, FunctionSettings::kOption3) |= FunctionSettings::kRomajiOutputMask;
    ASSERT_TRUE(session.WriteSettings(record));

    KeyboardReader reader;
    ASSERT_TRUE(reader.OpenFirst());
    EXPECT_EQ(reader.Path(), host.KeyboardPath());
    std::string error;
    const auto strokes = emukeyboard::ParseStrokes("L+W R+; Q", error);
    ASSERT_TRUE(strokes) << error;
    ASSERT_TRUE(host.Type(*strokes));

    // え (E), っ (L T U), 。 (.)
    const std::vector<std::uint8_t> expected = {0x08, 0x0F, 0x17, 0x18, 0x37};
    std::vector<std::uint8_t> pressed;
    const auto giveUp = std::chrono::steady_clock::now() + kMustEndWithin;
    while (pressed.size() < expected.size() && std::chrono::steady_clock::now() < giveUp) {
        const KeyboardReader::Batch batch = reader.Read(std::chrono::milliseconds(50));
        ASSERT_TRUE(batch.status);
        EXPECT_TRUE(batch.problems.empty());
        for (const KeyEvent& event : batch.events) {
            if (event.pressed)
                pressed.push_back(event.usage);
        }
    }
    EXPECT_EQ(pressed, expected);
    EXPECT_TRUE(session.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Orders, LinkEmulatorKeyboardTest,
                         ::testing::Values(KeyboardInterface::AfterSettings, KeyboardInterface::BeforeSettings),
                         [](const auto& info) {
                             return info.param == KeyboardInterface::AfterSettings ? "KeyboardAfter" : "KeyboardBefore";
                         });

}  // namespace
