// The hidraw transport against fake sysfs trees: discovery, opening, the report framing
// and the checks made before any I/O.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "link/HidDevice.h"
#include "link/LinkTestSupport.h"

namespace {

using linktest::EnvOverride;
using linktest::FakeSysfs;
using linktest::HidId;
using linktest::TempDir;
using linktest::VendorDescriptor;

constexpr int kVendor = 0x0AED;
constexpr int kProduct = 0x0011;

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Entry {
    std::string name;
    std::optional<std::string> uevent;  // nothing: no uevent file
};

struct FindCase {
    const char* name;
    std::vector<Entry> entries;
    const char* found;  // entry name expected, or nullptr for none
};

std::string Uevent(const std::string& hidId) { return "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=x\n"; }

const FindCase kFindCases[] = {
    {"NoEntries", {}, nullptr},
    {"OnlyOtherProducts",
     {{"hidraw0", Uevent("0003:00000AED:00000012")}, {"hidraw1", Uevent("0003:0000046D:00000011")}},
     nullptr},
    {"UpperCaseHex", {{"hidraw0", Uevent("0003:00000AED:00000011")}}, "hidraw0"},
    {"LowerCaseHex", {{"hidraw0", Uevent("0003:00000aed:00000011")}}, "hidraw0"},
    {"AfterOtherDevices",
     {{"hidraw0", Uevent("0003:0000046D:0000C52B")}, {"hidraw1", Uevent("0005:00000AED:00000011")}},
     "hidraw1"},
    {"LowestNumberWinsNotNameOrder",
     {{"hidraw10", Uevent("0003:00000AED:00000011")}, {"hidraw2", Uevent("0003:00000aed:00000011")}},
     "hidraw2"},
    {"EntryWithoutUeventIsSkipped",
     {{"hidraw1", std::nullopt}, {"hidraw3", Uevent("0003:00000AED:00000011")}},
     "hidraw3"},
    {"UeventWithoutHidIdDoesNotMatch", {{"hidraw0", std::string("DRIVER=hid-generic\n")}}, nullptr},
    {"NamesThatAreNotHidrawAreIgnored",
     {{"hidrawx", Uevent("0003:00000AED:00000011")}, {"event0", Uevent("0003:00000AED:00000011")}},
     nullptr},
};

class LinkFindDeviceTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(LinkFindDeviceTest, FindsTheFirstConverterInNumberOrder)
{
    const FindCase& c = GetParam();
    TempDir temp;
    FakeSysfs tree(temp.Path());
    for (const Entry& e : c.entries)
        tree.AddEntry(e.name, e.uevent);
    EnvOverride env(tree.Sysfs(), tree.Dev());

    CHidDevice device;
    std::string path = "unchanged";
    const int found = device.FindDevice(kVendor, kProduct, path);
    if (c.found == nullptr) {
        EXPECT_EQ(found, 0);
        EXPECT_EQ(path, "unchanged");
    } else {
        EXPECT_EQ(found, 1);
        EXPECT_EQ(path, tree.Dev() + "/" + c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, LinkFindDeviceTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFindDevice, MissingSysfsFolderFindsNothing)
{
    TempDir temp;
    EnvOverride env(temp.Path() + "/no-sys", temp.Path() + "/no-dev");
    std::string path = "unchanged";
    EXPECT_EQ(CHidDevice().FindDevice(kVendor, kProduct, path), 0);
    EXPECT_EQ(path, "unchanged");
}

// A device whose node is a plain file: what the transport writes lands in the file, so
// each test sees exactly which bytes went out, and whether any did.
class LinkHidDeviceTest : public ::testing::Test {
protected:
    void MakeDevice(int inputBytes, int outputBytes)
    {
        m_tree.AddDevice("hidraw0", HidId(kVendor, kProduct), VendorDescriptor(inputBytes, outputBytes));
        std::ofstream(Node()).flush();
    }
    std::string Node() const { return m_tree.Dev() + "/hidraw0"; }

    TempDir m_temp;
    FakeSysfs m_tree{m_temp.Path()};
    EnvOverride m_env{m_tree.Sysfs(), m_tree.Dev()};
    CHidDevice m_device;
};

TEST_F(LinkHidDeviceTest, OpenFailsWithoutNodeOrDescriptorAndLeavesItClosed)
{
    m_tree.AddDevice("hidraw0", HidId(kVendor, kProduct), VendorDescriptor(64, 64));
    EXPECT_FALSE(m_device.Open(Node()));  // no node
    EXPECT_EQ(m_device.LastOpenError(), ENOENT);
    EXPECT_FALSE(m_device.IsOpen());

    std::filesystem::remove(m_tree.EntryDir("hidraw0") + "/report_descriptor");
    std::ofstream(Node()).flush();
    EXPECT_FALSE(m_device.Open(Node()));  // node, but no descriptor
    EXPECT_FALSE(m_device.IsOpen());
    EXPECT_EQ(m_device.InputPayloadLength(), 0);
    EXPECT_EQ(m_device.OutputPayloadLength(), 0);
    const std::uint8_t request[1] = {0x76};
    EXPECT_FALSE(m_device.WriteReport(request, 1));
}

TEST_F(LinkHidDeviceTest, OpenLearnsLengthsAndAReportIsIdZeroThenPaddedPayload)
{
    MakeDevice(64, 70);
    ASSERT_TRUE(m_device.Open(Node()));
    EXPECT_EQ(m_device.InputPayloadLength(), 64);
    EXPECT_EQ(m_device.OutputPayloadLength(), 70);

    const std::uint8_t request[3] = {0x72, 0x01, 0x13};
    ASSERT_TRUE(m_device.WriteReport(request, 3));
    std::vector<std::uint8_t> expected(71, 0);
    expected[1] = 0x72;
    expected[2] = 0x01;
    expected[3] = 0x13;
    EXPECT_EQ(ReadFileBytes(Node()), expected);
}

TEST_F(LinkHidDeviceTest, RequestLongerThanTheOutputPayloadFailsWithoutIo)
{
    MakeDevice(64, 64);
    ASSERT_TRUE(m_device.Open(Node()));
    std::uint8_t request[65] = {0x77};
    std::uint8_t reply[64];
    std::fill(std::begin(reply), std::end(reply), std::uint8_t{0xEE});
    EXPECT_FALSE(m_device.WriteReport(request, 65));
    EXPECT_FALSE(m_device.Transact(request, 65, reply));
    EXPECT_TRUE(ReadFileBytes(Node()).empty());
    EXPECT_EQ(reply[0], 0xEE);
    EXPECT_TRUE(m_device.WriteReport(request, 64));  // exactly the payload is fine
    EXPECT_EQ(ReadFileBytes(Node()).size(), 65u);
}

TEST_F(LinkHidDeviceTest, InputPayloadUnder64FailsEveryTransactBeforeWriting)
{
    MakeDevice(63, 64);
    ASSERT_TRUE(m_device.Open(Node()));
    EXPECT_EQ(m_device.InputPayloadLength(), 63);
    const std::uint8_t request[1] = {0x76};
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(m_device.Transact(request, 1, nullptr));
    EXPECT_TRUE(ReadFileBytes(Node()).empty());
}

TEST_F(LinkHidDeviceTest, CloseTwiceAndOnANeverOpenedDeviceIsHarmless)
{
    CHidDevice neverOpened;
    neverOpened.Close();
    neverOpened.Close();
    EXPECT_FALSE(neverOpened.IsOpen());

    MakeDevice(64, 64);
    ASSERT_TRUE(m_device.Open(Node()));
    m_device.Close();
    m_device.Close();
    EXPECT_FALSE(m_device.IsOpen());
    EXPECT_EQ(m_device.OutputPayloadLength(), 0);
    const std::uint8_t request[1] = {0x76};
    EXPECT_FALSE(m_device.WriteReport(request, 1));
    EXPECT_FALSE(m_device.Transact(request, 1, nullptr));
    EXPECT_TRUE(ReadFileBytes(Node()).empty());
    ASSERT_TRUE(m_device.Open(Node()));  // and it opens again
}

}  // namespace
