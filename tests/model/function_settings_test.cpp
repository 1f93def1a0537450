// SPDX-License-Identifier: GPL-2.0-or-later
// Option bit edits of the function settings check boxes, with their companion bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "model/FunctionSettings.h"

namespace {

using FunctionSettings::CheckMasks;
using FunctionSettings::Options;

// Fetches the table entry that the edit and show cases below work on. The result is dereferenced,
// so the id passed in must be one the table holds, here 1005 to 1016; the id is printed if the
// lookup fails.
const CheckMasks& Masks(int control)
{
    const CheckMasks* masks = FunctionSettings::MasksFor(control);
    EXPECT_NE(masks, nullptr) << control;
    return *masks;
}

::testing::AssertionResult Same(const Options& actual, const Options& expected)
{
    if (actual.first == expected.first && actual.second == expected.second && actual.third == expected.third)
        return ::testing::AssertionSuccess();
    // The casts to int make the values stream as hex numbers; a byte-sized type would stream as
    // characters. Returning an AssertionResult lets a failed EXPECT_TRUE show all three bytes of
    // both sides.
    return ::testing::AssertionFailure() << std::hex << "got " << int(actual.first) << " " << int(actual.second)
                                         << " " << int(actual.third) << ", want " << int(expected.first) << " "
                                         << int(expected.second) << " " << int(expected.third);
}

TEST(FunctionSettings, CheckBoxesInShowingOrder)
{
    // The table's order is part of what is tested: entry i must belong to order[i], so moving an
    // entry fails here even if its masks stay right.
    const int order[] = {1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(FunctionSettings::g_checkMasks[i].control, order[i]);
    // The ids just outside either end of the range have no entry, and the lookup answers null for
    // them.
    EXPECT_EQ(FunctionSettings::MasksFor(1004), nullptr);
    EXPECT_EQ(FunctionSettings::MasksFor(1017), nullptr);
}

TEST(FunctionSettings, EditsSetAndClearOnlyTheirMasks)
{
    struct Case {
        int control;
        bool checked;
        Options before;
        Options after;
    };
    // Starting from zeros shows which bits a check sets, starting from 0xFF which ones an uncheck
    // clears. Control 1005 owns 0x40 and its companion 0x08 in the third byte, so 0x80 becomes
    // 0xC8 and 0xFF becomes 0xB7. The pair of 1008 spans two bytes: 0x08 in the second and 0x01 in
    // the third.
    const Case cases[] = {
        {1005, true, {0, 0, 0x80}, {0, 0, 0xC8}},
        {1005, false, {0, 0, 0xC8}, {0, 0, 0x80}},
        {1005, false, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xB7}},
        {1008, true, {0, 0x00, 0x80}, {0, 0x08, 0x81}},
        {1008, false, {0, 0x08, 0x81}, {0, 0x00, 0x80}},
        {1008, false, {0xFF, 0xFF, 0xFF}, {0xFF, 0xF7, 0xFE}},
        {1006, true, {0, 0, 0x80}, {0, 0, 0xA0}},
        {1007, true, {0, 0, 0}, {0, 0, 0x10}},
        {1009, false, {0x4F, 0, 0}, {0x4B, 0, 0}},
        {1010, true, {0xF0, 0, 0}, {0xF8, 0, 0}},
        {1011, true, {0xF0, 0, 0}, {0xF1, 0, 0}},
        {1012, false, {0xFF, 0, 0}, {0xFD, 0, 0}},
        {1013, true, {0, 0xC4, 0}, {0, 0xC6, 0}},
        {1014, true, {0, 0, 0}, {0, 0x01, 0}},
        {1015, false, {0, 0xFF, 0}, {0, 0xEF, 0}},
        {1016, true, {0, 0, 0}, {0, 0x20, 0}},
    };
    for (const Case& c : cases) {
        // EditBits changes its argument in place, so each case works on a copy.
        Options options = c.before;
        FunctionSettings::EditBits(options, Masks(c.control), c.checked);
        EXPECT_TRUE(Same(options, c.after)) << "control " << c.control << (c.checked ? " checked" : " unchecked");
    }
}

TEST(FunctionSettings, EveryBoxEditsItsOwnBitsOnly)
{
    // Checking and unchecking every box in turn on a value with other bits set returns the
    // bits no box shows untouched.
    std::set<int> seen;
    for (const CheckMasks& masks : FunctionSettings::g_checkMasks) {
        // insert reports false for an id already seen, so a control listed twice fails.
        EXPECT_TRUE(seen.insert(masks.control).second);
        // These are exactly the bits outside all the masks: the boxes use 0x0F of the first byte,
        // 0x3B of the second and 0x79 of the third, leaving 0xF0, 0xC4 and 0x86. Every box
        // therefore starts unchecked, and the round trip must end on the same value.
        Options options{0xF0, 0xC4, 0x86};
        FunctionSettings::EditBits(options, masks, true);
        EXPECT_TRUE(FunctionSettings::IsShownChecked(options, masks)) << masks.control;
        FunctionSettings::EditBits(options, masks, false);
        EXPECT_FALSE(FunctionSettings::IsShownChecked(options, masks)) << masks.control;
        EXPECT_TRUE(Same(options, {0xF0, 0xC4, 0x86})) << masks.control;
    }
}

TEST(FunctionSettings, OnlyTheShownBitDecidesTheCheckMark)
{
    struct Case {
        int control;
        Options options;
        bool shown;
    };
    // Some cases set every bit of a byte except the box's own: 0xFE for 1014 and 0xEF for 1007
    // must still show unchecked. The 0xF0 cases do the same for the four boxes that share the low
    // half of the first byte.
    const Case cases[] = {
        {1005, {0, 0, 0x08}, false},  // companion bit alone
        {1005, {0, 0, 0x40}, true},
        {1008, {0, 0x08, 0x00}, false},  // companion bit alone
        {1008, {0, 0x00, 0x01}, true},
        {1009, {0xF0, 0, 0}, false},
        {1010, {0xF0, 0, 0}, false},
        {1011, {0xF0, 0, 0}, false},
        {1012, {0xF0, 0, 0}, false},
        {1009, {0x4F, 0, 0}, true},
        {1012, {0x4F, 0, 0}, true},
        {1013, {0, 0x02, 0}, true},
        {1014, {0, 0xFE, 0}, false},
        {1006, {0, 0, 0x80}, false},
        {1007, {0xFF, 0xFF, 0xEF}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FunctionSettings::IsShownChecked(c.options, Masks(c.control)), c.shown) << "control " << c.control;
}

TEST(FunctionSettings, StartingRecordShowsTheFourKeyFunctionBoxesOnly)
{
    const Options start{FunctionSettings::kStartOption1, FunctionSettings::kStartOption2,
                        FunctionSettings::kStartOption3};
    for (const CheckMasks& masks : FunctionSettings::g_checkMasks) {
        // Controls 1009 to 1012 are the ones whose bits are 0x04, 0x08, 0x01 and 0x02 of the first
        // option byte, so the start value must have all four set.
        const bool expected = masks.control >= 1009 && masks.control <= 1012;
        EXPECT_EQ(FunctionSettings::IsShownChecked(start, masks), expected) << masks.control;
    }
}

}  // namespace
