// SPDX-License-Identifier: GPL-2.0-or-later
// Matching the first of a device's hardware IDs, and a hidraw entry's uevent text, against
// the converter's vendor and product.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "link/HardwareId.h"

namespace {

// A SetupAPI multi-string: each string ended by a zero, the list by one more.
std::u16string Multi(std::initializer_list<std::u16string_view> strings)
{
    // The zeros are appended as single characters, so they become part of the string's length.
    // Written inside a plain literal, the first of them would end the text when it was converted.
    std::u16string ids;
    for (std::u16string_view s : strings) {
        ids += s;
        ids += u'\0';
    }
    // An empty list gives a string of one zero, not an empty string, so EmptyList and NothingAtAll
    // are two different inputs.
    return ids + u'\0';
}

struct IdCase {
    const char* name;
    std::u16string ids;
    bool matches;
};

// Each refused row differs from a good ID in one respect. CutShort ends after two of the four
// product digits, so a match has to cope with text that stops early. OnlyInALaterString has the
// right ID in second place, where it must not count.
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

// Short numbers are padded on the left: 0x1 becomes 0001. Without the padding the text could not
// be found in a real ID.
TEST(LinkHardwareId, MatchTextHasFourLowerCaseDigitsEach)
{
    EXPECT_EQ(HardwareIdMatchText(0x0AED, 0x0011), u"vid_0aed&pid_0011");
    EXPECT_EQ(HardwareIdMatchText(0x1, 0xABCD), u"vid_0001&pid_abcd");
}

struct UeventCase {
    const char* name;
    const char* text;
    bool matches;
};

// HID_ID holds bus, vendor and product in hexadecimal, and bus 3 is USB. The fields are compared
// as numbers, so 3:aed:11 matches as well as the padded form. A field has a limit of eight digits
// all the same: NineDigits has the right value and is refused for its length.
const UeventCase kUeventCases[] = {
    {"Usb", "DRIVER=hid-generic\nHID_ID=0003:00000AED:00000011\nHID_NAME=x\n", true},
    {"LowerCaseAndFewerDigits", "HID_ID=3:aed:11", true},
    {"Bluetooth", "HID_ID=0005:00000AED:00000011\n", false},
    {"I2c", "HID_ID=0018:00000AED:00000011\n", false},
    {"OtherProduct", "HID_ID=0003:00000AED:00000012\n", false},
    {"NineDigits", "HID_ID=0003:000000AED:00000011\n", false},
    {"TrailingBlank", "HID_ID=0003:00000AED:00000011 \n", false},
    {"MissingField", "HID_ID=0003:00000AED\n", false},
    {"EmptyField", "HID_ID=0003::00000011\n", false},
    {"NotAtTheLineStart", "X_HID_ID=0003:00000AED:00000011\n", false},
    {"OnlyTheFirstHidIdCounts", "HID_ID=0003:0000046D:0000C52B\nHID_ID=0003:00000AED:00000011\n", false},
    {"NoHidId", "DRIVER=hid-generic\n", false},
    {"Empty", "", false},
};

class LinkUeventTest : public ::testing::TestWithParam<UeventCase> {};

TEST_P(LinkUeventTest, OnlyAUsbHidIdWithTheVendorAndProductMatches)
{
    EXPECT_EQ(UeventMatches(GetParam().text, 0x0AED, 0x0011), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Uevents, LinkUeventTest, ::testing::ValuesIn(kUeventCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
