// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows back-end's decisions that need no Windows: which errors mean the converter
// went away, which of a composite device's matching interfaces is taken, which report
// lengths carry the converter's exchanges.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "link/HidDevice.h"
#include "link/WinHidPolicy.h"

namespace {

using winhid::Probe;

// One system error code and the LinkError that a failed transfer must turn it into.
struct ErrorCase {
    const char* name;
    std::uint32_t error;
    LinkError expected;
};

// The split matters to the caller: Gone means the device has left, while IoError and TimedOut
// describe one exchange that failed with the device still present. The code 12345 stands for a
// value without a constant here and must land on IoError rather than Gone.
const ErrorCase kTransferCases[] = {
    // A removed device (and the stand-in pipe's server going away): gone.
    {"DeviceNotConnected", winhid::kErrorDeviceNotConnected, LinkError::Gone},
    {"DevNotExist", winhid::kErrorDevNotExist, LinkError::Gone},
    {"NoSuchDevice", winhid::kErrorNoSuchDevice, LinkError::Gone},
    {"BadCommand", winhid::kErrorBadCommand, LinkError::Gone},
    {"BrokenPipe", winhid::kErrorBrokenPipe, LinkError::Gone},
    {"PipeNotConnected", winhid::kErrorPipeNotConnected, LinkError::Gone},
    {"NoData", winhid::kErrorNoData, LinkError::Gone},
    // The device is still there: one failed exchange, the pending edits kept.
    {"GenFailure", winhid::kErrorGenFailure, LinkError::IoError},
    {"OperationAbortedBySystem", winhid::kErrorOperationAborted, LinkError::IoError},
    {"InvalidHandle", winhid::kErrorInvalidHandle, LinkError::IoError},
    {"FileNotFound", winhid::kErrorFileNotFound, LinkError::IoError},
    {"AccessDenied", winhid::kErrorAccessDenied, LinkError::IoError},
    {"Unknown", 12345, LinkError::IoError},
    {"Timeout", winhid::kErrorTimeout, LinkError::TimedOut},
};

class WinTransferError : public testing::TestWithParam<ErrorCase> {};

// Besides the category, each case must keep a non-zero system error and count as a transfer
// failure, so that even an unknown code cannot pass for success.
TEST_P(WinTransferError, OnlyARemovedDeviceIsGone)
{
    const LinkStatus status = winhid::TransferStatus(GetParam().error);
    EXPECT_EQ(status.error, GetParam().expected);
    EXPECT_NE(status.sysError, 0);
    EXPECT_TRUE(status.IsTransferFailure());
}

INSTANTIATE_TEST_SUITE_P(Errors, WinTransferError, testing::ValuesIn(kTransferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening reads the same codes differently from a transfer: access denied is NoPermission here but
// IoError in the table above. The second member is an errno value, EBUSY for both busy codes, and
// a general failure falls back to OpenFailed with EIO.
TEST(WinOpenError, SharingAndAccessAreToldApartFromOtherFailures)
{
    EXPECT_EQ(winhid::OpenStatus(winhid::kErrorSharingViolation), (LinkStatus{LinkError::InUse, EBUSY}));
    EXPECT_EQ(winhid::OpenStatus(winhid::kErrorPipeBusy), (LinkStatus{LinkError::InUse, EBUSY}));
    EXPECT_EQ(winhid::OpenStatus(winhid::kErrorAccessDenied), (LinkStatus{LinkError::NoPermission, EACCES}));
    EXPECT_EQ(winhid::OpenStatus(winhid::kErrorFileNotFound), (LinkStatus{LinkError::OpenFailed, ENOENT}));
    EXPECT_EQ(winhid::OpenStatus(winhid::kErrorGenFailure), (LinkStatus{LinkError::OpenFailed, EIO}));
}

// Lengths include the report ID byte, so a 64-byte payload needs 65. Each direction is checked on
// its own against both the lower and the upper limit.
TEST(WinReportLengths, A64BytePayloadEachWayUpToTheLargestReport)
{
    constexpr int kMax = CHidDevice::kMaxReportLength + 1;  // report ID included
    EXPECT_TRUE(winhid::ReportLengthsFit(65, 65));
    EXPECT_TRUE(winhid::ReportLengthsFit(kMax, 65));
    // One past the maximum is refused in either direction, even though the other length is fine.
    EXPECT_FALSE(winhid::ReportLengthsFit(kMax + 1, 65));
    EXPECT_FALSE(winhid::ReportLengthsFit(65, kMax + 1));
    EXPECT_FALSE(winhid::ReportLengthsFit(64, 65));  // one byte short of a reply
    EXPECT_FALSE(winhid::ReportLengthsFit(65, 64));
    EXPECT_FALSE(winhid::ReportLengthsFit(9, 2));    // a keyboard collection: keys in, LEDs out
    EXPECT_FALSE(winhid::ReportLengthsFit(0, 0));
}

// Two conditions have to hold together: the usage must not be a keyboard's, page 0x01 with usage
// 0x06, and the report lengths must fit.
TEST(WinInterfaceFits, TheSettingsInterfaceNeverTheKeyboard)
{
    EXPECT_TRUE(winhid::InterfaceFits(0xFF00, 0x01, 65, 65));
    EXPECT_TRUE(winhid::InterfaceFits(0x0C, 0x01, 65, 65));  // any page but a keyboard's
    EXPECT_FALSE(winhid::InterfaceFits(0x01, 0x06, 65, 65));  // a keyboard, even with 64-byte reports
    // The usage is acceptable here, so the refusal comes from the lengths alone.
    EXPECT_FALSE(winhid::InterfaceFits(0xFF00, 0x01, 9, 2));
    const auto fits = [](const winhid::Caps& caps) {
        return winhid::InterfaceFits(caps.usagePage, caps.usage, caps.inputReportLength, caps.outputReportLength);
    };
    EXPECT_TRUE(fits(winhid::kStandInSettingsCaps));
    EXPECT_FALSE(fits(winhid::kStandInKeyboardCaps));
}

// Pieces are split at semicolons, trimmed of spaces and dropped when nothing is left. " a ; ;b;"
// yields " a ", " ", "b" and "", of which a and b remain, in that order. Order counts because the
// interface choice below prefers earlier entries.
TEST(WinStandInPipes, AListInTheOrderGiven)
{
    using List = std::vector<std::u16string>;
    EXPECT_EQ(winhid::SplitPipeList(u"\\\\.\\pipe\\a"), (List{u"\\\\.\\pipe\\a"}));
    EXPECT_EQ(winhid::SplitPipeList(u"kb;settings"), (List{u"kb", u"settings"}));
    EXPECT_EQ(winhid::SplitPipeList(u" a ; ;b;"), (List{u"a", u"b"}));
    EXPECT_EQ(winhid::SplitPipeList(u""), List{});
    EXPECT_EQ(winhid::SplitPipeList(u";"), List{});
}

// The probe results of the matching interfaces in the order found, and the index to be taken, or
// -1 when there is nothing to open.
struct ChoiceCase {
    const char* name;
    std::vector<Probe> probes;
    int chosen;
};

// Rank comes before position: Fits beats InUse, which beats NoPermission, and position decides
// between equals. With {Unusable, NoPermission, InUse} the answer is 2, although index 1 was also
// a candidate. Taking a busy or refused interface lets the later open report that reason instead
// of claiming no device was found.
const ChoiceCase kChoiceCases[] = {
    {"None", {}, -1},
    {"TheOnlyOne", {Probe::Fits}, 0},
    {"KeyboardCollectionFirst", {Probe::Unusable, Probe::Fits}, 1},
    {"FirstOfTwoThatFit", {Probe::Unusable, Probe::Fits, Probe::Fits}, 1},
    {"FitsBeatsInUseAndRefusedBeforeIt", {Probe::NoPermission, Probe::InUse, Probe::Fits}, 2},
    {"InUseSoThatOpeningSaysSo", {Probe::Unusable, Probe::NoPermission, Probe::InUse}, 2},
    {"RefusedSoThatOpeningSaysSo", {Probe::Unusable, Probe::NoPermission}, 1},
    {"NothingUsable", {Probe::Unusable, Probe::Unusable}, -1},
};

class WinInterfaceChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(WinInterfaceChoice, TakesTheFirstThatFitsAndNeverAnUnusableOne)
{
    // An empty list must give -1 as well, so the choice may not assume a first element.
    EXPECT_EQ(winhid::ChooseInterface(GetParam().probes), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Probes, WinInterfaceChoice, testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
