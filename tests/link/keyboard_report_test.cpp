// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's keyboard reports: where a report descriptor puts the keys, what one report
// says is held (and which reports are refused), and the presses and releases of a run of
// reports.
#include <gtest/gtest.h>

#include <vector>

#include "link/KeyboardReport.h"
#include "link/ReportDescriptor.h"
#include "support/FakeHidraw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::BootKeyboardDescriptor;
using testsupport::VendorDescriptor;

// A keyboard (report ID 1) and consumer keys (report ID 2) on one interface.
Bytes KeyboardAndConsumerKeys()
{
    Bytes d = BootKeyboardDescriptor(1);
    const Bytes consumer = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x03,
                            0x19, 0x00, 0x2A, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0};
    // The second collection goes after the keyboard's, and each has its own report ID. The parser
    // must still give ID 1 and 9 bytes for the keyboard, and a report that starts with 2 must be
    // told apart from it.
    d.insert(d.end(), consumer.begin(), consumer.end());
    return d;
}

// Report ID 3: the modifiers, then one bit for each key 0x04..0x73.
Bytes BitmapKeyboard()
{
    // The report is 16 bytes long: the ID, one byte of modifiers, and 112 key bits in 14 bytes.
    // Key bit n stands for key 0x04 + n, so the top bit of the last byte is n = 111, key 0x73.
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x03, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,
            0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x19, 0x04, 0x29, 0x73, 0x95, 0x70, 0x81, 0x02, 0xC0};
}

Bytes Mouse()
{
    return {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03,
            0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x03, 0xC0, 0xC0};
}

// A keyboard collection with only its LEDs.
Bytes LedsOnly()
{
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05,
            0x95, 0x05, 0x75, 0x01, 0x91, 0x02, 0xC0};
}

// Takes its own copy, so the source stays whole. The size must not exceed the length of the bytes,
// because resize would then add zeros instead of cutting.
Bytes CutTo(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// For a row that expects an error, the report ID and length are not compared, and the zeros there
// say nothing about the parser's layout.
struct DescriptorCase {
    const char* name;
    Bytes descriptor;
    KeyboardDescriptorError error;
    // 0 when the reports carry no ID.
    std::uint8_t reportId;
    // Counts the ID byte where there is one: the boot keyboard's 8 bytes become 9 with report ID
    // 7.
    std::size_t length;
    bool fitsConverter;  // taken for the settings interface
};

// A keyboard collection is not enough to count as a keyboard: without key fields, or cut off
// before them, it gives NoKeyboard. A key array that is too large has its own error, TooLong.
const DescriptorCase kDescriptors[] = {
    {"BootKeyboard", BootKeyboardDescriptor(), KeyboardDescriptorError::None, 0, 8, false},
    {"WithReportId", BootKeyboardDescriptor(7), KeyboardDescriptorError::None, 7, 9, false},
    {"BesideConsumerKeys", KeyboardAndConsumerKeys(), KeyboardDescriptorError::None, 1, 9, false},
    {"Bitmap", BitmapKeyboard(), KeyboardDescriptorError::None, 3, 16, false},
    {"ConvertersSettings", VendorDescriptor(64, 64), KeyboardDescriptorError::NoKeyboard, 0, 0, true},
    {"Mouse", Mouse(), KeyboardDescriptorError::NoKeyboard, 0, 0, false},
    {"KeyboardWithoutKeys", LedsOnly(), KeyboardDescriptorError::NoKeyboard, 0, 0, false},
    {"CutAfterTheCollection", CutTo(BootKeyboardDescriptor(), 7), KeyboardDescriptorError::NoKeyboard, 0, 0, false},
    {"Empty", {}, KeyboardDescriptorError::NoKeyboard, 0, 0, false},
    {"HugeKeyArray",
     {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0x00, 0x29, 0xFF, 0x75, 0x08, 0x96, 0xFF, 0x7F, 0x81, 0x00,
      0xC0},
     KeyboardDescriptorError::TooLong, 0, 0, false},
};

class KeyboardDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(KeyboardDescriptorTest, FindsTheKeyboardsReport)
{
    const DescriptorCase& c = GetParam();
    const KeyboardDescriptor parsed = ParseKeyboardDescriptor(c.descriptor.data(), c.descriptor.size());
    EXPECT_EQ(parsed.error, c.error);
    if (c.error == KeyboardDescriptorError::None) {
        EXPECT_EQ(parsed.layout.reportId, c.reportId);
        EXPECT_EQ(parsed.layout.length, c.length);
    }
    // Asked for the rows with errors too, since a descriptor without a keyboard is not thereby the
    // converter's: the mouse and the empty one must both be refused.
    EXPECT_EQ(DescriptorFitsConverter(c.descriptor.data(), c.descriptor.size()), c.fitsConverter);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, so a new
// row's name must be too.
INSTANTIATE_TEST_SUITE_P(Descriptors, KeyboardDescriptorTest, ::testing::ValuesIn(kDescriptors),
                         [](const auto& info) { return std::string(info.param.name); });

// A vendor interface with 64-byte reports that also declares a keyboard is not taken for
// settings either.
TEST(KeyboardDescriptor, AVendorInterfaceThatAlsoDeclaresAKeyboardIsNotTheConverters)
{
    Bytes both = BootKeyboardDescriptor(1);
    const Bytes vendor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x75, 0x08,
                          0x95, 0x40, 0x81, 0x02, 0x95, 0x40, 0x91, 0x02, 0xC0};
    both.insert(both.end(), vendor.begin(), vendor.end());
    EXPECT_FALSE(DescriptorFitsConverter(both.data(), both.size()));
    // The same bytes must also be seen to hold a keyboard, even with another collection after it.
    EXPECT_TRUE(DeclaresKeyboard(both.data(), both.size()));
}

// The descriptor of a row must parse without error, since its layout is what the report is read
// with.
struct ReportCase {
    const char* name;
    Bytes descriptor;
    Bytes report;
    KeyboardReportError error;
    // Bit n stands for key 0xE0 + n, so 0xE5 found in a key slot sets 0x20 here and is left out of
    // the keys.
    std::uint8_t modifiers;
    // In ascending order without repeats, as the vectors are compared element by element: slots
    // 0x1A, 0x04, 0x1A give 0x04, 0x1A.
    Bytes keys;
};

// The ID is judged before the length: with ID 7 expected, eight bytes starting with 0x01 are
// OtherReport, while four bytes starting with 7 are WrongLength. An empty report has no ID to
// judge and is WrongLength. A single slot holding 1 refuses the whole report, even with 0x04
// beside it, whereas a value above the logical range is dropped and the other keys stay.
const ReportCase kReports[] = {
    {"NothingHeld", BootKeyboardDescriptor(), {0, 0, 0, 0, 0, 0, 0, 0}, KeyboardReportError::None, 0, {}},
    {"ShiftAndA", BootKeyboardDescriptor(), {0x02, 0, 0x04, 0, 0, 0, 0, 0}, KeyboardReportError::None, 0x02, {0x04}},
    {"KeysInAnyOrderOnce", BootKeyboardDescriptor(), {0, 0, 0x1A, 0x04, 0x1A, 0, 0, 0}, KeyboardReportError::None, 0,
     {0x04, 0x1A}},
    {"AModifierInAKeySlot", BootKeyboardDescriptor(), {0, 0, 0xE5, 0x04, 0, 0, 0, 0}, KeyboardReportError::None, 0x20,
     {0x04}},
    {"UsageCodesWithoutANameAreKept", BootKeyboardDescriptor(), {0, 0, 0x31, 0xE8, 0, 0, 0, 0}, KeyboardReportError::None,
     0, {0x31, 0xE8}},
    {"OutOfTheLogicalRangeIsNoKey", BootKeyboardDescriptor(0, 0x65), {0, 0, 0x04, 0x80, 0, 0, 0, 0},
     KeyboardReportError::None, 0, {0x04}},
    {"OneByteShort", BootKeyboardDescriptor(), {0, 0, 0x04, 0, 0, 0, 0}, KeyboardReportError::WrongLength, 0, {}},
    {"OneByteLong", BootKeyboardDescriptor(), {0, 0, 0x04, 0, 0, 0, 0, 0, 0}, KeyboardReportError::WrongLength, 0, {}},
    {"EmptyReport", BootKeyboardDescriptor(), {}, KeyboardReportError::WrongLength, 0, {}},
    {"RollOverInEverySlot", BootKeyboardDescriptor(), {0x02, 0, 1, 1, 1, 1, 1, 1}, KeyboardReportError::RollOver, 0, {}},
    {"RollOverInOneSlot", BootKeyboardDescriptor(), {0, 0, 0x04, 1, 0, 0, 0, 0}, KeyboardReportError::RollOver, 0, {}},
    {"PostFail", BootKeyboardDescriptor(), {0, 0, 2, 2, 2, 2, 2, 2}, KeyboardReportError::KeyboardError, 0, {}},
    {"Numbered", BootKeyboardDescriptor(7), {7, 0x01, 0, 0x14, 0, 0, 0, 0, 0}, KeyboardReportError::None, 0x01, {0x14}},
    {"NumberedWithoutItsId", BootKeyboardDescriptor(7), {0x01, 0, 0x14, 0, 0, 0, 0, 0}, KeyboardReportError::OtherReport,
     0, {}},
    {"NumberedShort", BootKeyboardDescriptor(7), {7, 0, 0, 0x14}, KeyboardReportError::WrongLength, 0, {}},
    {"NumberedEmpty", BootKeyboardDescriptor(7), {}, KeyboardReportError::WrongLength, 0, {}},
    {"TheConsumerKeysReport", KeyboardAndConsumerKeys(), {2, 0xE9, 0x00}, KeyboardReportError::OtherReport, 0, {}},
    {"Bitmap", BitmapKeyboard(), {3, 0x10, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
     KeyboardReportError::None, 0x10, {0x04, 0x73}},
};

class KeyboardReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(KeyboardReportTest, SaysWhatIsHeldOrWhyNot)
{
    const ReportCase& c = GetParam();
    const KeyboardDescriptor parsed = ParseKeyboardDescriptor(c.descriptor.data(), c.descriptor.size());
    // Stops the case here, because without a valid layout the report checks below would mean
    // nothing.
    ASSERT_EQ(parsed.error, KeyboardDescriptorError::None);
    const KeyboardReportResult result = ParseKeyboardReport(parsed.layout, c.report.data(), c.report.size());
    EXPECT_EQ(result.error, c.error);
    // A refused report is checked for its error alone; its state is not compared.
    if (c.error == KeyboardReportError::None) {
        EXPECT_EQ(result.state.modifiers, c.modifiers);
        EXPECT_EQ(result.state.keys, c.keys);
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, KeyboardReportTest, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

// Each update is compared with the state left by the one before, so the steps depend on their
// order. Every event carries the modifiers of the new report, which is why the release of 0xE1
// comes with 0x00.
TEST(KeyTracker, PressesAndReleasesFromConsecutiveReports)
{
    // Starts with nothing held, so everything in the first report counts as a press.
    KeyTracker tracker;
    using E = std::vector<KeyEvent>;
    // Shift and "/" at once: Shift first, so that "/" sees it held.
    EXPECT_EQ(tracker.Update({0x02, {0x38}}), (E{{0xE1, true, 0x02}, {0x38, true, 0x02}}));
    // The same again: nothing new.
    EXPECT_EQ(tracker.Update({0x02, {0x38}}), E{});
    // "/" let go and "A" pressed, Shift held on: the release comes first.
    EXPECT_EQ(tracker.Update({0x02, {0x04}}), (E{{0x38, false, 0x02}, {0x04, true, 0x02}}));
    // Everything let go: keys, then modifiers.
    EXPECT_EQ(tracker.Update({0x00, {}}), (E{{0x04, false, 0x00}, {0xE1, false, 0x00}}));
    // A reset forgets what was held without a word.
    tracker.Update({0x00, {0x04, 0x05}});
    tracker.Reset();
    // Without the reset this report would give only the release of 0x04, as 0x05 was already held.
    // After it, 0x05 is a new press and 0x04 gets no release.
    EXPECT_EQ(tracker.Update({0x00, {0x05}}), (E{{0x05, true, 0x00}}));
}

}  // namespace
