// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows transport: discovery through SetupAPI and through the pipe stand-in, and the
// checks made when opening.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "emu/EmulatorPipeHost.h"
#include "link/HidDevice.h"
#include "link/KeyboardReader.h"
#include "support/EnvVar.h"
#include "support/FakeHidraw.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace {

constexpr int kVendor = 0x0AED;
constexpr int kProduct = 0x0011;

TEST(LinkWinFindDevice, TheSystemsHidInterfacesHoldNoConverterAndThePathStaysUnchanged)
{
    // No stand-in: SetupAPI enumerates the HID interfaces present (none that is a
    // converter on a test machine, none at all under Wine).
    testsupport::EnvVar noStandIn(EmulatorPipeHost::kEnvironmentVariable, std::nullopt);
    CHidDevice device;
    std::string path = "unchanged";
    EXPECT_EQ(device.FindDevice(kVendor, kProduct, path), 0);
    EXPECT_EQ(path, "unchanged");
}

TEST(LinkWinFindDevice, TheStandInIsFoundWhilePluggedAndOnlyForTheConvertersIds)
{
    EmulatorPipeHost host;
    testsupport::EnvVar standIn(EmulatorPipeHost::kEnvironmentVariable, host.DevicePath());
    CHidDevice device;
    std::string path = "unchanged";
    EXPECT_EQ(device.FindDevice(kVendor, kProduct + 1, path), 0);
    EXPECT_EQ(device.FindDevice(kVendor + 1, kProduct, path), 0);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(device.FindDevice(kVendor, kProduct, path), 1);
    EXPECT_EQ(path, host.DevicePath());

    // Found while the program has it open too (both instances taken).
    ASSERT_TRUE(device.Open(path));
    std::string again;
    EXPECT_EQ(CHidDevice().FindDevice(kVendor, kProduct, again), 1);
    device.Close();

    host.Unplug();
    path = "unchanged";
    EXPECT_EQ(device.FindDevice(kVendor, kProduct, path), 0);
    EXPECT_EQ(path, "unchanged");
    host.Plug();
    EXPECT_EQ(device.FindDevice(kVendor, kProduct, path), 1);
}

TEST(LinkWinOpen, NothingThereOrAFileInsteadOfADeviceIsRefusedWithoutIo)
{
    testsupport::EnvVar noStandIn(EmulatorPipeHost::kEnvironmentVariable, std::nullopt);
    testsupport::TempDir temp;
    CHidDevice device;
    EXPECT_FALSE(device.Open(temp.Path() + "\\missing"));
    EXPECT_EQ(device.LastStatus().error, LinkError::OpenFailed);
    EXPECT_EQ(device.LastStatus().sysError, ENOENT);
    EXPECT_FALSE(device.IsOpen());

    const std::string file = temp.Path() + "\\file";
    testsupport::WriteText(file, "data");
    EXPECT_FALSE(device.Open(file));
    EXPECT_EQ(device.LastStatus().error, LinkError::NotADevice);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.OutputPayloadLength(), 0);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");
}

TEST(LinkWinOpen, ASecondProgramFindsTheConverterInUseUntilTheFirstCloses)
{
    EmulatorPipeHost host;
    testsupport::EnvVar standIn(EmulatorPipeHost::kEnvironmentVariable, host.DevicePath());
    CHidDevice first;
    CHidDevice second;
    ASSERT_TRUE(first.Open(host.DevicePath()));
    EXPECT_EQ(first.InputPayloadLength(), 64);
    EXPECT_EQ(first.OutputPayloadLength(), 64);
    EXPECT_FALSE(second.Open(host.DevicePath()));
    EXPECT_EQ(second.LastStatus().error, LinkError::InUse);
    first.Close();
    EXPECT_TRUE(second.Open(host.DevicePath()));
}

// The keyboard stand-in listed first, as a composite device's interface 0 often is: it is
// probed and passed over, and opening it for settings is refused before it is opened.
TEST(LinkWinFindDevice, TheKeyboardStandInIsNeverTakenForSettings)
{
    for (const KeyboardInterface order : {KeyboardInterface::BeforeSettings, KeyboardInterface::AfterSettings}) {
        EmulatorPipeHost host(EmulatedConverter(), EmulatorPipeHost::UniquePipeName(), order);
        testsupport::EnvVar standIn(EmulatorPipeHost::kEnvironmentVariable, host.EnvironmentValue());
        testsupport::EnvVar keyboard(EmulatorPipeHost::kKeyboardVariable, host.KeyboardPath());
        CHidDevice device;
        std::string path;
        EXPECT_EQ(device.FindDevice(kVendor, kProduct, path), 1);
        EXPECT_EQ(path, host.DevicePath());
        EXPECT_FALSE(device.Open(host.KeyboardPath()));
        EXPECT_EQ(device.LastStatus().error, LinkError::NotADevice);
        EXPECT_EQ(KeyboardReader::Find(kVendor, kProduct), host.KeyboardPath());
        KeyboardReader reader;
        EXPECT_FALSE(reader.Open(host.DevicePath()));  // the settings pipe is no keyboard to read
    }
}

}  // namespace
