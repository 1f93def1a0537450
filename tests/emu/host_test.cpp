// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated converter under a folder: its sysfs entry and node, raw 64-byte replies on
// the node, unplug and plug.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <string>

#include "emu/EmulatorHost.h"
#include "support/FileText.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFileText;

// Bound for waits that must end; a working emulator answers in milliseconds.
constexpr int kWaitMs = static_cast<int>(testsupport::kWaitBound.count());

class EmuHostTest : public ::testing::Test {
protected:
    // Closes the descriptors also when an ASSERT ended the test early. The test's own host is
    // already destroyed by then.
    void TearDown() override { CloseNode(); }
    // Opens the node the way the program does: once for writing, once for reading.
    void OpenNode(const EmulatorHost& host)
    {
        m_write = ::open(host.DevicePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        m_read = ::open(host.DevicePath().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_write, 0);
        ASSERT_GE(m_read, 0);
    }
    // Resetting both to -1 lets a test close the node itself, open it again after a plug, and
    // still leave TearDown nothing to close twice.
    void CloseNode()
    {
        if (m_write >= 0)
            ::close(m_write);
        if (m_read >= 0)
            ::close(m_read);
        m_write = m_read = -1;
    }
    // One 65-byte write (report ID 0 and the payload), one 64-byte read.
    std::optional<EmulatedConverter::Report> Exchange(const std::vector<std::uint8_t>& payload)
    {
        // Byte 0 stays zero as the report ID and the payload starts at byte 1, so the payload may
        // hold at most 64 bytes; shorter ones are padded with zeros.
        std::uint8_t report[65] = {};
        std::copy(payload.begin(), payload.end(), report + 1);
        if (::write(m_write, report, sizeof report) != static_cast<ssize_t>(sizeof report))
            return std::nullopt;
        pollfd pfd{m_read, POLLIN, 0};
        // Waiting with a bound before the read turns a missing reply into nullopt instead of a
        // test that hangs.
        if (::poll(&pfd, 1, kWaitMs) != 1)
            return std::nullopt;
        EmulatedConverter::Report reply{};
        // A partial report counts as a failure too, so a reply must arrive whole in a single read.
        if (::read(m_read, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
            return std::nullopt;
        return reply;
    }

    testsupport::TempDir m_dir{"nubrel-host-test"};
    const std::string m_temp = m_dir.Path();
    const std::string m_root = m_temp + "/converter";  // not there yet: the host creates it
    int m_write = -1;
    int m_read = -1;
};

TEST_F(EmuHostTest, CreatesTheDeviceTreeAndRemovesItAgain)
{
    {
        // The inner scope ends the host's life before the last two checks, which look at what its
        // destructor removed.
        EmulatorHost host(m_root);
        EXPECT_EQ(host.SysfsRoot(), m_root + "/sys");
        EXPECT_EQ(host.DevRoot(), m_root + "/dev");
        const std::string device = host.SysfsRoot() + "/class/hidraw/hidraw0/device";
        // The line breaks on both sides make this match a whole line, not part of a longer one.
        EXPECT_NE(ReadFileText(device + "/uevent").find("\nHID_ID=0003:00000AED:00000011\n"), std::string::npos);
        const std::string descriptor = ReadFileText(device + "/report_descriptor");
        EXPECT_EQ(std::vector<std::uint8_t>(descriptor.begin(), descriptor.end()), EmulatorHost::ReportDescriptor());
        // rfind with position 0 can match only at the start, so this tests a prefix: the node is a
        // link to a pseudo-terminal.
        EXPECT_EQ(fs::read_symlink(host.DevicePath()).string().rfind("/dev/pts/", 0), 0u);

        host.Unplug();
        EXPECT_FALSE(fs::exists(host.SysfsRoot() + "/class/hidraw/hidraw0"));
        // is_symlink looks at the link itself. exists would follow it and report a dangling link
        // as gone.
        EXPECT_FALSE(fs::is_symlink(host.DevicePath()));
        host.Plug();
        EXPECT_TRUE(fs::exists(device + "/uevent"));
        EXPECT_TRUE(fs::is_symlink(host.DevicePath()));
    }
    // The root, which the host created, goes away with it; the folder above was there before and
    // must stay.
    EXPECT_FALSE(fs::exists(m_root));
    EXPECT_TRUE(fs::exists(m_temp));
}

// The keyboard interface: a second entry of the same vendor and product with a keyboard's
// descriptor, on the next node number or on the first one, and gone with the settings node.
TEST_F(EmuHostTest, ShowsTheKeyboardInterfaceAfterOrBeforeTheSettingsInterface)
{
    struct Case {
        KeyboardInterface keyboard;
        const char* settingsNode;
        const char* keyboardNode;
    };
    for (const Case& c : {Case{KeyboardInterface::AfterSettings, "hidraw0", "hidraw1"},
                          Case{KeyboardInterface::BeforeSettings, "hidraw1", "hidraw0"}}) {
        // Each host is destroyed at the end of its pass, so the next one can build its tree under
        // the same root.
        EmulatorHost host(m_root, EmulatedConverter(), EmulatorHost::kNodeName, c.keyboard);
        EXPECT_EQ(host.DevicePath(), host.DevRoot() + "/" + c.settingsNode);
        EXPECT_EQ(host.KeyboardPath(), host.DevRoot() + "/" + c.keyboardNode);
        const std::string entries = host.SysfsRoot() + "/class/hidraw/";
        const std::string descriptor = ReadFileText(entries + c.keyboardNode + "/device/report_descriptor");
        EXPECT_EQ(std::vector<std::uint8_t>(descriptor.begin(), descriptor.end()), emukeyboard::ReportDescriptor());
        // The IDs equal those of the settings interface, so a program has to tell the two apart by
        // the report descriptor.
        EXPECT_NE(ReadFileText(entries + c.keyboardNode + "/device/uevent").find("\nHID_ID=0003:00000AED:00000011\n"),
                  std::string::npos);
        EXPECT_TRUE(fs::is_symlink(host.KeyboardPath()));
        host.Unplug();
        EXPECT_FALSE(fs::exists(entries + c.keyboardNode));
        EXPECT_FALSE(fs::is_symlink(host.KeyboardPath()));
        EXPECT_FALSE(host.Type({{emukeyboard::Thumb::None, 17}}));  // nothing to type on
    }
    // Without the fourth argument there is no keyboard interface: the path is empty and typing is
    // refused even while plugged in.
    EmulatorHost without(m_root);
    EXPECT_EQ(without.KeyboardPath(), "");
    EXPECT_FALSE(without.Type({{emukeyboard::Thumb::None, 17}}));
}

TEST_F(EmuHostTest, ControlBytesPassTheNodeUnchangedBothWays)
{
    EmulatorHost host(m_root);
    OpenNode(host);
    // Bytes a terminal would eat or translate: NUL, ^C, LF, CR, XON, XOFF.
    const std::vector<std::uint8_t> tricky = {0x00, 0x03, 0x0A, 0x0D, 0x11, 0x13, 0x0D, 0x0A, 0x7F, 0x1A};
    std::vector<std::uint8_t> write = {0x77, 0x01, 0x0A, 0x05};
    write.insert(write.end(), tricky.begin(), tricky.end());
    // Four header and ten tricky bytes make 14; 22 more XOFF bytes fill the 32 data bytes. A
    // terminal acting on XOFF would stop its output here.
    write.resize(36, 0x13);
    ASSERT_TRUE(Exchange(write).has_value());
    const ConfigImage stored = host.Image();
    // The data belongs to block 5, half 1, at image offset 352. This checks the way in; the read
    // that follows checks the way out.
    EXPECT_TRUE(std::equal(write.begin() + 4, write.end(), stored.bytes.begin() + 64 * 5 + 32));

    const auto reply = Exchange({0x72, 0x01, 0x00, 0x05});
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(std::equal(write.begin() + 4, write.end(), reply->begin() + 4));
    EXPECT_EQ((std::vector<std::uint8_t>(reply->begin(), reply->begin() + 4)),
              (std::vector<std::uint8_t>{0x72, 0x01, 0x00, 0x05}));

    // Replies keep their framing: one whole report per read, request after request.
    for (int i = 0; i < 3; ++i) {
        const auto version = Exchange({0x76});
        ASSERT_TRUE(version.has_value());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(version->data())), EmulatedConverter::kFactoryVersion);
    }
}

TEST_F(EmuHostTest, UnplugEndsABlockedReadAtOnceAndPlugServesAgain)
{
    EmulatorHost host(m_root);
    OpenNode(host);
    // The descriptor is captured by value, so the reading thread does not touch m_read while the
    // test runs on.
    auto blocked = std::async(std::launch::async, [fd = m_read] {
        std::uint8_t buffer[64];
        return ::read(fd, buffer, sizeof buffer);
    });
    // Still waiting after 100 ms shows that the read is blocked, so its end below is due to the
    // unplug.
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    host.Unplug();
    ASSERT_EQ(blocked.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    // A hang-up may reach the reader as end of file (0) or as an error (-1); both count as ended.
    EXPECT_LE(blocked.get(), 0);
    std::uint8_t report[65] = {0, 0x76};
    EXPECT_LT(::write(m_write, report, sizeof report), 0);
    CloseNode();

    host.Plug();
    // The old descriptors belong to the terminal that went away, so the node must be opened again
    // after the plug.
    OpenNode(host);
    EXPECT_TRUE(Exchange({0x76}).has_value());
}

TEST_F(EmuHostTest, SilentLeavesTheReaderWithoutReplyAndStoredWritesAreReported)
{
    EmulatorHost host(m_root);
    std::mutex mutex;
    // The handler may run on another thread than the test, so reported is written and read under
    // the mutex and announced through this condition.
    std::condition_variable changed;
    std::optional<FunctionSettings::Record> reported;
    host.SetStoredHandler([&](const EmulatedConverter& state) {
        std::lock_guard lock(mutex);
        reported = state.Settings();
        changed.notify_all();
    });
    OpenNode(host);

    host.Silent();
    std::uint8_t report[65] = {0, 0x76};
    // Written directly because Exchange would wait the full bound for a reply that must not come;
    // 200 ms of quiet is enough here.
    ASSERT_EQ(::write(m_write, report, sizeof report), 65);
    pollfd pfd{m_read, POLLIN, 0};
    EXPECT_EQ(::poll(&pfd, 1, 200), 0);
    host.Answer();

    const auto reply = Exchange({0x73, 0x0A, 0x5A, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x01});
    ASSERT_TRUE(reply.has_value());
    // Also shows that the request sent during the silence got no late answer: a version text would
    // have 'U' (0x55) in byte 1.
    EXPECT_EQ((*reply)[1], 0xA0);
    std::unique_lock lock(mutex);
    // The predicate is tested before waiting, so a handler that ran before this point is not
    // missed.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return reported.has_value(); }));
    EXPECT_EQ(*reported, (FunctionSettings::Record{0x5A, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x01}));
    EXPECT_EQ(host.Settings(), *reported);
}

}  // namespace
