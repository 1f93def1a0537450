// Matching the first of a device's hardware IDs against the converter's vendor and product.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "link/HardwareId.h"

namespace {

// A SetupAPI multi-string: each string ended by a zero, the list by one more.
std::u16string Multi(std::initializer_list<std::u16string_view> strings)
{
    std::u16string ids;
    for (std::u16string_view s : strings) {
        ids += s;
        ids += u'\0';
    }
    return ids + u'\0';
}

struct IdCase {
    const char* name;
    std::u16string ids;
    bool matches;
};

const IdCase kIdCases[] = {
    {"UpperCase", Multi({u"HID\\VID_0AED&PID_0011&REV_0100", u"HID\\VID_0AED&PID_0011"}), true},
    {"LowerCase", Multi({u"hid\\vid_0aed&pid_0011"}), true},
    {"MixedCase", Multi({u"HID\\Vid_0aEd&pId_0011&Col01"}), true},
    {"WithoutTheFinalZeros", u"USB\\VID_0AED&PID_0011", true},
    {"OtherVendor", Multi({u"HID\\VID_0AEE&PID_0011"}), false},
    {"OtherProduct", Multi({u"HID\\VID_0AED&PID_0012"}), false},
    {"VendorAndProductSwapped", Multi({u"HID\\VID_0011&PID_0AED"}), false},
    {"ShortDigits", Multi({u"HID\\VID_AED&PID_11"}), false},
    {"OtherSeparator", Multi({u"HID\\VID_0AED_PID_0011"}), false},
    {"CutShort", Multi({u"HID\\VID_0AED&PID_00"}), false},
    {"EmptyList", Multi({}), false},
    {"NothingAtAll", u"", false},
    {"OnlyInALaterString", Multi({u"HID\\VID_046D&PID_C52B", u"HID\\VID_0AED&PID_0011"}), false},
};

class LinkHardwareIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(LinkHardwareIdTest, OnlyTheFirstIdCountsInAnyLetterCase)
{
    EXPECT_EQ(HardwareIdMatches(GetParam().ids, 0x0AED, 0x0011), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Ids, LinkHardwareIdTest, ::testing::ValuesIn(kIdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkHardwareId, MatchTextHasFourLowerCaseDigitsEach)
{
    EXPECT_EQ(HardwareIdMatchText(0x0AED, 0x0011), u"vid_0aed&pid_0011");
    EXPECT_EQ(HardwareIdMatchText(0x1, 0xABCD), u"vid_0001&pid_abcd");
}

}  // namespace
