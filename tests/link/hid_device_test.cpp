// SPDX-License-Identifier: GPL-2.0-or-later
// The hidraw transport against fake sysfs trees: discovery (the settings interface and the
// keyboard interface of one converter, in either order), opening, the report framing and
// the checks made before any I/O; and reading the keyboard interface.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <iterator>

#include "link/HidDevice.h"
#include "link/KeyboardReader.h"
#include "support/FakeHidraw.h"
#include "support/FileText.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace {

using testsupport::BootKeyboardDescriptor;
using testsupport::EnvOverride;
using testsupport::FakeSysfs;
using testsupport::HidId;
using testsupport::PtyPair;
using testsupport::TempDir;
using testsupport::VendorDescriptor;

constexpr int kVendor = 0x0AED;
constexpr int kProduct = 0x0011;
// Given to the device as its time-out, so that tests which run into it stay quick.
constexpr int kShortBoundMs = 50;

// An absent file and an unsuitable one are different cases, hence the optionals. A row that leaves
// the descriptor out gets a good settings interface, so rows about the uevent text are decided by
// that text alone.
struct Entry {
    std::string name;
    std::optional<std::string> uevent;  // nothing: no uevent file
    // Nothing: no report_descriptor file. The converter's settings interface by default.
    std::optional<std::vector<std::uint8_t>> descriptor = VendorDescriptor(64, 64);
};

struct FindCase {
    const char* name;
    std::vector<Entry> entries;
    const char* found;     // entry name expected for the settings interface, or nullptr for none
    const char* keyboard;  // entry name expected for the keyboard interface, or nullptr for none
};

std::string Uevent(const std::string& hidId) { return "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=x\n"; }
// This string and the descriptor below are copied into kFindCases while the program starts.
// Objects in one source file are initialised in the order they are defined, so both must stay
// above the table.
const std::string kConverter = Uevent("0003:00000AED:00000011");
const std::vector<std::uint8_t> kKeyboard = BootKeyboardDescriptor();

// The rows list entries in the order they are created, which need not be the order they are
// searched in. In LowestNumberWinsNotNameOrder a comparison by text would put hidraw10 before
// hidraw2; the number after the prefix decides, so hidraw2 is expected.
const FindCase kFindCases[] = {
    {"NoEntries", {}, nullptr, nullptr},
    {"OnlyOtherProducts",
     {{"hidraw0", Uevent("0003:00000AED:00000012")}, {"hidraw1", Uevent("0003:0000046D:00000011")}},
     nullptr, nullptr},
    {"UpperCaseHex", {{"hidraw0", Uevent("0003:00000AED:00000011")}}, "hidraw0", nullptr},
    {"LowerCaseHex", {{"hidraw0", Uevent("0003:00000aed:00000011")}}, "hidraw0", nullptr},
    {"AfterOtherDevices",
     {{"hidraw0", Uevent("0003:0000046D:0000C52B")}, {"hidraw1", Uevent("0003:00000AED:00000011")}},
     "hidraw1", nullptr},
    {"OtherBusesNeverMatch",  // Bluetooth and I2C number their vendors differently
     {{"hidraw0", Uevent("0005:00000AED:00000011")}, {"hidraw1", Uevent("0018:00000AED:00000011")}},
     nullptr, nullptr},
    {"LowestNumberWinsNotNameOrder",
     {{"hidraw10", Uevent("0003:00000AED:00000011")}, {"hidraw2", Uevent("0003:00000aed:00000011")}},
     "hidraw2", nullptr},
    {"EntryWithoutUeventIsSkipped",
     {{"hidraw1", std::nullopt}, {"hidraw3", Uevent("0003:00000AED:00000011")}},
     "hidraw3", nullptr},
    {"UeventWithoutHidIdDoesNotMatch", {{"hidraw0", std::string("DRIVER=hid-generic\n")}}, nullptr, nullptr},
    {"NamesThatAreNotHidrawAreIgnored",
     {{"hidrawx", Uevent("0003:00000AED:00000011")}, {"event0", Uevent("0003:00000AED:00000011")}},
     nullptr, nullptr},
    // One converter, two interfaces of the same vendor and product, in either order.
    {"KeyboardInterfaceFirst", {{"hidraw0", kConverter, kKeyboard}, {"hidraw1", kConverter}}, "hidraw1", "hidraw0"},
    {"KeyboardInterfaceAfter", {{"hidraw0", kConverter}, {"hidraw1", kConverter, kKeyboard}}, "hidraw0", "hidraw1"},
    {"OnlyTheKeyboardInterface", {{"hidraw0", kConverter, kKeyboard}}, nullptr, "hidraw0"},
    // An interface whose reports cannot carry the exchanges, or whose descriptor cannot be
    // read, is not the settings interface.
    {"ShortReportsAreNotTheSettings", {{"hidraw0", kConverter, VendorDescriptor(8, 1)}, {"hidraw1", kConverter}},
     "hidraw1", nullptr},
    {"NoDescriptorIsSkipped", {{"hidraw0", kConverter, std::nullopt}, {"hidraw1", kConverter}}, "hidraw1", nullptr},
    {"HugeReportsAreSkipped",
     {{"hidraw0", kConverter, std::vector<std::uint8_t>{0x75, 0x08, 0x96, 0xFF, 0x7F, 0x81, 0x02, 0x91, 0x02}},
      {"hidraw1", kConverter}},
     "hidraw1", nullptr},
    {"AnotherVendorsKeyboardIsNotTheConverters",
     {{"hidraw0", Uevent("0003:0000046D:0000C52B"), kKeyboard}, {"hidraw1", kConverter}}, "hidraw1", nullptr},
};

class LinkFindDeviceTest : public ::testing::TestWithParam<FindCase> {};

// Runs both searches over one tree, since the two interfaces of a converter share vendor and
// product and are told apart by their descriptors. For KeyboardInterfaceFirst the settings search
// must pass over hidraw0 and give hidraw1, while the keyboard search gives hidraw0.
TEST_P(LinkFindDeviceTest, FindsTheFirstConverterInNumberOrder)
{
    const FindCase& c = GetParam();
    TempDir temp;
    FakeSysfs tree(temp.Path());
    for (const Entry& e : c.entries)
        tree.AddEntry(e.name, e.uevent, e.descriptor);
    EnvOverride env(tree.Sysfs(), tree.Dev());

    CHidDevice device;
    // A marker, to show that a search without a result leaves the caller's path as it was.
    std::string path = "unchanged";
    const int found = device.FindDevice(kVendor, kProduct, path);
    if (c.found == nullptr) {
        EXPECT_EQ(found, 0);
        EXPECT_EQ(path, "unchanged");
    } else {
        // The result is 1 even where two entries match, as in LowestNumberWinsNotNameOrder: it
        // tells whether a device was found, not how many there are.
        EXPECT_EQ(found, 1);
        EXPECT_EQ(path, tree.Dev() + "/" + c.found);
    }
    const std::optional<std::string> keyboard = KeyboardReader::Find(kVendor, kProduct);
    if (c.keyboard == nullptr)
        EXPECT_EQ(keyboard, std::nullopt);
    else
        EXPECT_EQ(keyboard, tree.Dev() + "/" + c.keyboard);
}

INSTANTIATE_TEST_SUITE_P(Trees, LinkFindDeviceTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFindDevice, MissingSysfsFolderFindsNothing)
{
    // Neither folder is created, so the search has nothing to list. That counts as no converter,
    // with the same result as an empty tree, and not as a failure of its own.
    TempDir temp;
    EnvOverride env(temp.Path() + "/no-sys", temp.Path() + "/no-dev");
    std::string path = "unchanged";
    EXPECT_EQ(CHidDevice().FindDevice(kVendor, kProduct, path), 0);
    EXPECT_EQ(path, "unchanged");
}

// A converter entry whose node is a pseudo-terminal: what the transport writes arrives at
// the master side, so each test sees exactly which bytes went out, and whether any did.
class LinkHidDeviceTest : public ::testing::Test {
protected:
    // Call this before Open. The lengths are payload lengths, without the report ID byte that goes
    // in front of each report on the node.
    void MakeDevice(int inputBytes, int outputBytes)
    {
        m_tree.AddPtyDevice("hidraw0", m_pty, VendorDescriptor(inputBytes, outputBytes));
    }
    std::string Node() const { return m_tree.Dev() + "/hidraw0"; }

    // The order of these members matters. The tree is built inside the temporary folder and the
    // override takes its paths from the tree. Destruction runs the other way, so the device is
    // gone before its pseudo-terminal and the folder are.
    TempDir m_temp;
    FakeSysfs m_tree{m_temp.Path()};
    EnvOverride m_env{m_tree.Sysfs(), m_tree.Dev()};
    PtyPair m_pty;
    CHidDevice m_device{kShortBoundMs};
};

TEST_F(LinkHidDeviceTest, OpenFailsWithoutNodeOrDescriptorAndLeavesItClosed)
{
    // Makes the sysfs entry without a node in the device folder. The device number is set here
    // already, so that the link made further down is the right node and the missing descriptor is
    // the one thing left to fail on.
    m_tree.AddDevice("hidraw0", HidId(kVendor, kProduct), VendorDescriptor(64, 64));
    m_tree.SetDev("hidraw0", m_pty.DevText());
    EXPECT_FALSE(m_device.Open(Node()));  // no node
    EXPECT_EQ(m_device.LastOpenError(), ENOENT);
    EXPECT_EQ(m_device.LastStatus().error, LinkError::OpenFailed);
    EXPECT_FALSE(m_device.IsOpen());

    std::filesystem::remove(m_tree.EntryDir("hidraw0") + "/report_descriptor");
    std::filesystem::create_symlink(m_pty.SlaveName(), Node());
    EXPECT_FALSE(m_device.Open(Node()));  // node, but no descriptor
    EXPECT_FALSE(m_device.IsOpen());
    // A failed open must not leave lengths behind, or a later write could be checked against a
    // device that is not there.
    EXPECT_EQ(m_device.InputPayloadLength(), 0);
    EXPECT_EQ(m_device.OutputPayloadLength(), 0);
    const std::uint8_t request[1] = {0x76};
    EXPECT_FALSE(m_device.WriteReport(request, 1));
    EXPECT_EQ(m_device.LastStatus().error, LinkError::NotOpen);
}

// The two lengths differ so that mixing up input and output would show. The request has 3 bytes
// and the output payload 70, so 71 bytes go out: the ID 0, the 3 request bytes and 67 zeros. Among
// them is 0x13, which a terminal may take as a control character; it has to arrive unchanged.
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
    EXPECT_EQ(m_pty.TakeWritten(), expected);
}

// Tests both sides of the limit. With a payload of 64, a request of 65 bytes is refused before
// anything is written, and one of 64 goes out as 65 bytes with its ID.
TEST_F(LinkHidDeviceTest, RequestLongerThanTheOutputPayloadFailsWithoutIo)
{
    MakeDevice(64, 64);
    ASSERT_TRUE(m_device.Open(Node()));
    std::uint8_t request[65] = {0x77};
    std::uint8_t reply[64];
    // A fill value that shows whether the refused exchange touched the caller's reply buffer.
    std::fill(std::begin(reply), std::end(reply), std::uint8_t{0xEE});
    EXPECT_FALSE(m_device.WriteReport(request, 65));
    EXPECT_FALSE(m_device.Transact(request, 65, reply));
    EXPECT_TRUE(m_pty.TakeWritten().empty());
    EXPECT_EQ(reply[0], 0xEE);
    EXPECT_TRUE(m_device.WriteReport(request, 64));  // exactly the payload is fine
    EXPECT_EQ(m_pty.TakeWritten().size(), 65u);
}

// An input payload of 63, one byte short, does not stop the open, but an exchange needs 64 and is
// refused. The refusal has to come before the write: a request sent without a way to take its
// reply would leave the converter and the program out of step.
TEST_F(LinkHidDeviceTest, InputPayloadUnder64FailsEveryTransactBeforeWriting)
{
    MakeDevice(63, 64);
    ASSERT_TRUE(m_device.Open(Node()));
    EXPECT_EQ(m_device.InputPayloadLength(), 63);
    const std::uint8_t request[1] = {0x76};
    // Twice, so that the first refusal is seen not to change the outcome of the next.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(m_device.Transact(request, 1, nullptr));
    EXPECT_TRUE(m_pty.TakeWritten().empty());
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
    // Close clears the lengths too, so a closed device looks the same as one that failed to open.
    EXPECT_EQ(m_device.OutputPayloadLength(), 0);
    const std::uint8_t request[1] = {0x76};
    EXPECT_FALSE(m_device.WriteReport(request, 1));
    EXPECT_FALSE(m_device.Transact(request, 1, nullptr));
    EXPECT_TRUE(m_pty.TakeWritten().empty());
    ASSERT_TRUE(m_device.Open(Node()));  // and it opens again
}

// Both devices live in this one process, so the exclusion has to work between two opens and not
// just between two processes. A lock owned by the process as a whole would let the second open
// through. After the first closes, the roles are swapped to show that the lock went with the close
// and now belongs to the second.
TEST_F(LinkHidDeviceTest, OneProgramAtATimeTheSecondOpenIsInUseUntilTheFirstCloses)
{
    MakeDevice(64, 64);
    ASSERT_TRUE(m_device.Open(Node()));
    CHidDevice second(kShortBoundMs);
    EXPECT_FALSE(second.Open(Node()));
    EXPECT_EQ(second.LastStatus().error, LinkError::InUse);
    EXPECT_FALSE(second.IsOpen());
    m_device.Close();
    EXPECT_TRUE(second.Open(Node()));
    EXPECT_FALSE(m_device.Open(Node()));
    EXPECT_EQ(m_device.LastStatus().error, LinkError::InUse);
}

TEST_F(LinkHidDeviceTest, AConverterThatStopsReadingTimesOutTheWrite)
{
    // Fill the line until a write would block: the converter takes nothing more.
    MakeDevice(64, 64);
    ASSERT_TRUE(m_device.Open(Node()));
    const std::uint8_t request[64] = {0x77};
    bool failed = false;
    // Nothing reads the master side, so reports of 65 bytes pile up until the line is full. The
    // count limits the loop, so the test ends and fails at the assertion below even if no write
    // ever does.
    for (int i = 0; i < 4096 && !failed; ++i)
        failed = !m_device.WriteReport(request, 64);
    ASSERT_TRUE(failed);  // and did not wait for ever
    // A report that no longer fits whole fails as it stands; one that finds no room at all
    // waits for the bound.
    EXPECT_TRUE(m_device.LastStatus().error == LinkError::TimedOut ||
                m_device.LastStatus().error == LinkError::IoError);
}

// Nodes and sysfs entries that are not the converter's: each is refused, without waiting.
enum class Bad {
    NodeIsFifo,
    NodeIsFile,
    // A character device like a real node, so the file type alone does not give it away; its
    // device number does.
    NodeIsDevZero,
    NodeIsFolder,
    NodeLinksToFifo,
    NodeLinksToFile,
    NodeLinksToFolder,
    // The right kind of device with the wrong number: the sysfs entry names the first
    // pseudo-terminal and the node leads to a second.
    NodeIsAnotherPty,
    // From here to DescriptorIsFifo the node is the right one and a sysfs file is at fault.
    // Without a readable device number or descriptor the node cannot be tied to the converter, so
    // it is refused.
    DevFileIsFifo,
    DevFileMissing,
    DescriptorIsFifo,
    HugeReports,
    KeyboardInterface,
};

// The rows all expect NotADevice. That sets these refusals apart from OpenFailed, which a missing
// node gives, and from InUse.
struct BadNodeCase {
    const char* name;
    Bad bad;
    LinkError error;
};

const BadNodeCase kBadNodes[] = {
    {"NodeIsFifo", Bad::NodeIsFifo, LinkError::NotADevice},
    {"NodeIsFile", Bad::NodeIsFile, LinkError::NotADevice},
    {"NodeIsDevZero", Bad::NodeIsDevZero, LinkError::NotADevice},
    {"NodeIsFolder", Bad::NodeIsFolder, LinkError::NotADevice},
    {"NodeLinksToFifo", Bad::NodeLinksToFifo, LinkError::NotADevice},
    {"NodeLinksToFile", Bad::NodeLinksToFile, LinkError::NotADevice},
    {"NodeLinksToFolder", Bad::NodeLinksToFolder, LinkError::NotADevice},
    {"NodeIsAnotherPty", Bad::NodeIsAnotherPty, LinkError::NotADevice},
    {"DevFileIsFifo", Bad::DevFileIsFifo, LinkError::NotADevice},
    {"DevFileMissing", Bad::DevFileMissing, LinkError::NotADevice},
    {"DescriptorIsFifo", Bad::DescriptorIsFifo, LinkError::NotADevice},
    {"HugeReports", Bad::HugeReports, LinkError::NotADevice},
    {"KeyboardInterface", Bad::KeyboardInterface, LinkError::NotADevice},  // never opened for settings
};

class LinkBadNodeTest : public ::testing::TestWithParam<BadNodeCase> {};

TEST_P(LinkBadNodeTest, IsRefusedWithoutIo)
{
    const BadNodeCase& c = GetParam();
    TempDir temp;
    FakeSysfs tree(temp.Path());
    EnvOverride env(tree.Sysfs(), tree.Dev());
    PtyPair pty;
    PtyPair other;
    const std::string node = tree.Dev() + "/hidraw0";
    const std::string elsewhere = temp.Path() + "/elsewhere";
    // Starts from a good descriptor, so that a case about the node or the device number has that
    // as its single fault.
    std::vector<std::uint8_t> descriptor = VendorDescriptor(64, 64);
    if (c.bad == Bad::HugeReports)
        descriptor = {0x75, 0x08, 0x96, 0xFF, 0x7F, 0x81, 0x02};  // 32767 one-byte input fields
    if (c.bad == Bad::KeyboardInterface)
        descriptor = BootKeyboardDescriptor();
    tree.AddDevice("hidraw0", HidId(kVendor, kProduct), descriptor);
    // The entry carries the number of pty. The cases that link the node to this terminal therefore
    // pass the number check, and must be refused for another reason.
    tree.SetDev("hidraw0", pty.DevText());

    switch (c.bad) {
    // Opening a FIFO can block until somebody opens its other end, and nobody does here. A check
    // that opened it first and looked afterwards could hang the test.
    case Bad::NodeIsFifo: ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0); break;
    case Bad::NodeIsFile: testsupport::WriteText(node, ""); break;
    case Bad::NodeIsDevZero: std::filesystem::create_symlink("/dev/zero", node); break;
    case Bad::NodeIsFolder: std::filesystem::create_directory(node); break;
    // The cases with a link show that the target is judged and not the link. A link as such is no
    // reason to refuse: the KeyboardInterface case ends with a reader opening the node through
    // one.
    case Bad::NodeLinksToFifo:
        ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0600), 0);
        std::filesystem::create_symlink(elsewhere, node);
        break;
    case Bad::NodeLinksToFile:
        testsupport::WriteText(elsewhere, "");
        std::filesystem::create_symlink(elsewhere, node);
        break;
    case Bad::NodeLinksToFolder:
        std::filesystem::create_directory(elsewhere);
        std::filesystem::create_symlink(elsewhere, node);
        break;
    case Bad::NodeIsAnotherPty: std::filesystem::create_symlink(other.SlaveName(), node); break;
    case Bad::DevFileIsFifo:
        // The regular file has to go first, since mkfifo fails on a name that exists.
        std::filesystem::remove(tree.Sysfs() + "/class/hidraw/hidraw0/dev");
        ASSERT_EQ(::mkfifo((tree.Sysfs() + "/class/hidraw/hidraw0/dev").c_str(), 0600), 0);
        std::filesystem::create_symlink(pty.SlaveName(), node);
        break;
    case Bad::DevFileMissing:
        std::filesystem::remove(tree.Sysfs() + "/class/hidraw/hidraw0/dev");
        std::filesystem::create_symlink(pty.SlaveName(), node);
        break;
    case Bad::DescriptorIsFifo:
        std::filesystem::remove(tree.EntryDir("hidraw0") + "/report_descriptor");
        ASSERT_EQ(::mkfifo((tree.EntryDir("hidraw0") + "/report_descriptor").c_str(), 0600), 0);
        std::filesystem::create_symlink(pty.SlaveName(), node);
        break;
    // The fault is in the descriptor chosen above, so the node itself is the right one.
    case Bad::HugeReports:
    case Bad::KeyboardInterface: std::filesystem::create_symlink(pty.SlaveName(), node); break;
    }

    // Discovery passes over an entry whose descriptor is not the converter's; opening its
    // node all the same is refused before anything is opened.
    CHidDevice device(kShortBoundMs);
    EXPECT_FALSE(device.Open(node));
    EXPECT_EQ(device.LastStatus().error, c.error);
    EXPECT_FALSE(device.IsOpen());
    // In the cases where the node leads to this terminal, this shows that no bytes reached it
    // before the refusal.
    EXPECT_TRUE(pty.TakeWritten().empty());
    if (c.bad == Bad::NodeLinksToFile || c.bad == Bad::NodeIsFile) {
        // file_size follows links, so for NodeLinksToFile this measures the target.
        EXPECT_EQ(std::filesystem::file_size(node), 0u);  // nothing was written into the file
    }
    if (c.bad == Bad::KeyboardInterface) {
        // Not locked either: the system and a reader of the keys open it as before.
        KeyboardReader reader;
        // This also shows that the node and its number are in order, so the refusal above came
        // from the descriptor.
        EXPECT_TRUE(reader.Open(node));
    }
}

INSTANTIATE_TEST_SUITE_P(Nodes, LinkBadNodeTest, ::testing::ValuesIn(kBadNodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFindDevice, AUeventThatIsAFifoIsSkippedWithoutWaiting)
{
    TempDir temp;
    FakeSysfs tree(temp.Path());
    EnvOverride env(tree.Sysfs(), tree.Dev());
    // Added without a uevent file so that the FIFO can take its name. A plain blocking read of it
    // would wait for a writer that does not exist. The good entry has the higher number, so the
    // search meets the FIFO first and must go on past it.
    tree.AddEntry("hidraw0", std::nullopt);
    ASSERT_EQ(::mkfifo((tree.EntryDir("hidraw0") + "/uevent").c_str(), 0600), 0);
    tree.AddEntry("hidraw1", Uevent("0003:00000AED:00000011"), VendorDescriptor(64, 64));
    std::string path;
    EXPECT_EQ(CHidDevice().FindDevice(kVendor, kProduct, path), 1);
    EXPECT_EQ(path, tree.Dev() + "/hidraw1");
}


// The converter's keyboard interface as a pseudo-terminal whose master side plays the
// converter's reports. VMIN is the report length, so that the reader is woken only for whole
// reports, as a hidraw node hands them over; 1 where a test sends a report cut short.
class KeyboardReaderTest : public ::testing::Test {
protected:
    // Call this before Send, which uses the terminal without checking that there is one. A second
    // call replaces the terminal, and the old one is closed, as happens in the loop over the
    // report IDs. The name hidraw1 leaves hidraw0 free for a settings interface.
    void MakeKeyboard(const std::vector<std::uint8_t>& descriptor, int vmin)
    {
        m_pty.emplace(vmin);
        m_tree.AddPtyDevice("hidraw1", *m_pty, descriptor);
    }
    std::string Node() const { return m_tree.Dev() + "/hidraw1"; }
    void Send(const std::vector<std::uint8_t>& report)
    {
        // A report has to go out in one write, as a short count would leave the reader with a
        // partial report. A failed assertion here ends this helper but not the test that called
        // it.
        ASSERT_EQ(::write(m_pty->Master(), report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
    // Reads until at least `reports` reports came, within the test bound.
    KeyboardReader::Batch ReadReports(std::size_t reports)
    {
        // One read may bring several reports or none, so the batches are added up, and the result
        // may hold more reports than were asked for. If the time runs out, the caller gets what
        // has come so far and its own checks fail. The status is that of the last read.
        KeyboardReader::Batch all;
        const auto give_up = std::chrono::steady_clock::now() + testsupport::kWaitBound;
        while (all.reports < reports && std::chrono::steady_clock::now() < give_up) {
            KeyboardReader::Batch batch = m_reader.Read(std::chrono::milliseconds(50));
            all.status = batch.status;
            all.reports += batch.reports;
            all.events.insert(all.events.end(), batch.events.begin(), batch.events.end());
            all.problems.insert(all.problems.end(), batch.problems.begin(), batch.problems.end());
            // Stops at the first failure to keep its reason. After a hang-up the reader is closed,
            // and one more read would replace Gone with NotOpen.
            if (!batch.status)
                break;
        }
        return all;
    }

    TempDir m_temp;
    FakeSysfs m_tree{m_temp.Path()};
    EnvOverride m_env{m_tree.Sysfs(), m_tree.Dev()};
    // Optional because the read length is known only inside each test, and because resetting it is
    // how a test pulls the converter out.
    std::optional<PtyPair> m_pty;
    KeyboardReader m_reader;
};

using Events = std::vector<KeyEvent>;

// Sends the same keys without a report ID and with ID 7. The ID puts one byte in front, so a
// report has 9 bytes instead of 8 and the fields move along by one; the events must come out the
// same.
TEST_F(KeyboardReaderTest, ReportsBecomePressesAndReleasesWithOrWithoutAReportId)
{
    for (const std::uint8_t id : {0, 7}) {
        SCOPED_TRACE(int(id));
        // Each round gets a tree in a folder of its own, so no entry of the round before can be
        // found. The override has to follow this line, because it takes its paths from the new
        // tree.
        m_tree = FakeSysfs(m_temp.Path() + "/" + std::to_string(id));
        EnvOverride env(m_tree.Sysfs(), m_tree.Dev());
        const std::vector<std::uint8_t> head = id == 0 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{id};
        const auto report = [&](std::vector<std::uint8_t> body) {
            body.insert(body.begin(), head.begin(), head.end());
            return body;
        };
        MakeKeyboard(BootKeyboardDescriptor(id), id == 0 ? 8 : 9);
        ASSERT_EQ(KeyboardReader::Find(kVendor, kProduct), Node());
        ASSERT_TRUE(m_reader.OpenFirst());
        EXPECT_EQ(m_reader.Layout().reportId, id);

        // The first byte holds the modifiers as bits, the second is not a key, and the other six
        // are the keys held. Bit 1, value 0x02, is left Shift, which is reported as usage 0xE0 + 1
        // = 0xE1.
        Send(report({0x02, 0, 0x38, 0, 0, 0, 0, 0}));  // Shift and "/"
        Send(report({0x00, 0, 0x38, 0x0E, 0, 0, 0, 0}));  // "K" too, Shift let go
        Send(report({0, 0, 0, 0, 0, 0, 0, 0}));
        const KeyboardReader::Batch batch = ReadReports(3);
        EXPECT_TRUE(batch.status);
        EXPECT_TRUE(batch.problems.empty());
        // An event holds the usage, whether it was pressed, and the modifiers after the report.
        // The second report still has 0x38, so it gives no event for that key, just Shift released
        // and 0x0E pressed. In the last report 0x0E is released before 0x38 although 0x38 came
        // first in the report: the keys follow their usage numbers, not their places.
        EXPECT_EQ(batch.events, (Events{{0xE1, true, 0x02},
                                        {0x38, true, 0x02},
                                        {0xE1, false, 0x00},
                                        {0x0E, true, 0x00},
                                        {0x0E, false, 0x00},
                                        {0x38, false, 0x00}}));
        // The next round opens the same reader on another terminal, so this one is let go first.
        m_reader.Close();
    }
}

TEST_F(KeyboardReaderTest, BadReportsAreToldAndChangeNothing)
{
    // A read length of 1 lets the three bytes sent below wake the reader. With 8 it would go on
    // waiting for the rest.
    MakeKeyboard(BootKeyboardDescriptor(), 1);
    ASSERT_TRUE(m_reader.Open(Node()));
    Send({0, 0, 0x04, 0, 0, 0, 0, 0});  // "A" held
    EXPECT_EQ(ReadReports(1).events, (Events{{0x04, true, 0}}));

    // Taken as a full report, this would release 0x04 and press 0x05. It must be told as a problem
    // of length 3 and give no event.
    Send({0, 0, 0x05});  // cut short
    KeyboardReader::Batch batch = ReadReports(1);
    ASSERT_EQ(batch.problems.size(), 1u);
    EXPECT_EQ(batch.problems[0].error, KeyboardReportError::WrongLength);
    EXPECT_EQ(batch.problems[0].length, 3u);
    EXPECT_TRUE(batch.events.empty());

    Send({0, 0, 1, 1, 1, 1, 1, 1});  // rollover: what is held is unknown, and stays as it was
    batch = ReadReports(1);
    ASSERT_EQ(batch.problems.size(), 1u);
    EXPECT_EQ(batch.problems[0].error, KeyboardReportError::RollOver);
    EXPECT_TRUE(batch.events.empty());

    // The proof that the held keys survived both bad reports: exactly 0x04 is released. Had the
    // rollover been taken as no keys held, there would be nothing left to release here.
    Send({0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(ReadReports(1).events, (Events{{0x04, false, 0}}));
}

TEST_F(KeyboardReaderTest, ReadsNothingFromBeforeItOpenedAndAWaitIsBounded)
{
    MakeKeyboard(BootKeyboardDescriptor(), 8);
    Send({0, 0, 0x04, 0, 0, 0, 0, 0});  // typed before anyone asked
    ASSERT_TRUE(m_reader.Open(Node()));
    // Reads directly, because ReadReports would wait its whole bound for a report that is not
    // coming. A wait that ends without one is no error: the status is good and the count is 0.
    const KeyboardReader::Batch batch = m_reader.Read(std::chrono::milliseconds(20));
    EXPECT_TRUE(batch.status);
    EXPECT_EQ(batch.reports, 0u);
    EXPECT_TRUE(batch.events.empty());
}

// Follows one reader from open to unplug. Unlike the settings device, the keyboard node takes a
// second open while the first is in use, because a lock would get in the way of the system's own
// reading. The second reader is opened but does not read, so the report sent here is left for the
// first.
TEST_F(KeyboardReaderTest, ReadOnlyUnlockedAndClosedWhenTheConverterGoes)
{
    MakeKeyboard(BootKeyboardDescriptor(), 8);
    m_tree.AddDevice("hidraw0", HidId(kVendor, kProduct), VendorDescriptor(64, 64));
    ASSERT_TRUE(m_reader.Open(Node()));
    KeyboardReader second;  // the system reads the keyboard too
    EXPECT_TRUE(second.Open(Node()));
    Send({0, 0, 0x04, 0, 0, 0, 0, 0});
    EXPECT_EQ(ReadReports(1).events.size(), 1u);
    EXPECT_TRUE(m_pty->TakeWritten().empty());  // nothing ever goes to the keyboard

    // Destroying the pair closes the master side, which the reader sees as a hang-up. It reports
    // Gone once and closes itself, so the read after that says NotOpen.
    m_pty.reset();  // unplugged: the node hangs up
    const KeyboardReader::Batch batch = ReadReports(1);
    EXPECT_EQ(batch.status.error, LinkError::Gone);
    EXPECT_FALSE(m_reader.IsOpen());
    EXPECT_EQ(m_reader.Read(std::chrono::milliseconds(0)).status.error, LinkError::NotOpen);
}

// The vendor and product are right and the descriptor is not a keyboard's. Opening the node by
// name gives that as the reason, while the search passes over the entry and can say no more than
// NotFound.
TEST_F(KeyboardReaderTest, AnInterfaceThatDeclaresNoKeyboardIsNotRead)
{
    MakeKeyboard(VendorDescriptor(64, 64), 64);
    EXPECT_EQ(KeyboardReader::Find(kVendor, kProduct), std::nullopt);
    EXPECT_EQ(m_reader.Open(Node()).error, LinkError::NotAKeyboard);
    EXPECT_FALSE(m_reader.IsOpen());
    EXPECT_EQ(m_reader.OpenFirst().error, LinkError::NotFound);
}

}  // namespace
