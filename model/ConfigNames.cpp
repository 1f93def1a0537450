// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/ConfigNames.h"

#include <cstdio>
#include <map>
#include <vector>

#include "model/KeyTable.h"
#include "model/Utf8.h"

namespace config_names {

namespace {

// Gives the codes of the configuration names as UTF-8 text and finds the codes again from those
// names. The tables for both directions are built together on first use from the constant key and
// kana rows, and the lookups read only from them. A code without a name is written as hexadecimal
// by the text functions, while the name functions give nothing. The last part splits the option
// bytes of a settings record into the bits its check boxes show, their companion bits and the
// remaining bits.
constexpr std::string_view kNoOutputName = "無し";

// Name tables built once from the constant rows, UTF-8.
struct Names {
    // Without a value where the code has no name that leads back to it; UsageText then writes the
    // number.
    std::array<std::optional<std::string>, 256> usage;        // UsageName per code
    // std::less<> lets Lookup search with a string_view without building a string first.
    std::map<std::string, std::uint8_t, std::less<>> usageByName;
    std::array<std::string, kKeyRemapSize> deviceKey;         // DeviceKeyName per code
    std::map<std::string, std::uint8_t, std::less<>> deviceKeyByName;
    std::array<std::string, 256> glyph;                       // glyph of the first row per kana code
    std::map<std::string, std::uint8_t, std::less<>> kanaByGlyph;
    std::array<std::string, kThumbMapSize> slot;              // SlotName per slot
};

// The tables are built by the first call, which the language makes safe between threads, and are
// constant afterwards, so references into them stay valid.
const Names& TheNames()
{
    static const Names names = [] {
        Names n;
        const CKeyTable keys;
        n.usage[0] = std::string(kNoOutputName);
        n.usageByName.emplace(kNoOutputName, 0);
        for (const KeyEntry& row : g_keyTable) {
            const std::string name = ToUtf8(row.name);
            n.usageByName.emplace(name, keys.UsageFromName(row.name));  // keeps the first row
            // A name shared by several rows reads back as one code only. Storing it just for the
            // row with that code keeps another code from being written under a name that would
            // change it on reading.
            if (keys.UsageFromName(row.name) == row.usage)
                n.usage[row.usage] = name;
        }

        std::map<std::string, int> labelCount;
        // Labels are counted before any name is made, because the first key of a shared label
        // needs the suffix as much as the later ones. Code 0 is left out here and named by its
        // number below.
        for (std::size_t code = 1; code < kKeyRemapSize; ++code) {
            if (const KeyEntry* row = KeyRowForDeviceCode(static_cast<std::uint8_t>(code)))
                ++labelCount[ToUtf8(row->label)];
        }
        for (std::size_t code = 0; code < kKeyRemapSize; ++code) {
            const auto c = static_cast<std::uint8_t>(code);
            const KeyEntry* row = code == 0 ? nullptr : KeyRowForDeviceCode(c);
            std::string name = row ? ToUtf8(row->label) : Hex(c);
            // If codes 0x10 and 0x20 shared the label X, they would become "X (0x10)" and "X
            // (0x20)", so that each name leads back to one code.
            if (row && labelCount[name] > 1)
                name += " (" + Hex(c) + ")";
            n.deviceKey[code] = name;
            n.deviceKeyByName.emplace(name, c);
        }

        for (const KanaEntry& row : g_kanaTable) {
            const std::string glyph = ToUtf8(row.glyph);
            // The first row wins in both directions: a later row with the same kana code does not
            // replace the glyph, nor does a later row with the same glyph replace the code.
            if (n.glyph[row.kana].empty())
                n.glyph[row.kana] = glyph;
            n.kanaByGlyph.emplace(glyph, row.kana);
        }

        for (std::size_t s = 0; s < kThumbMapSize; ++s) {
            const std::optional<std::string>& name = n.usage[s];
            // Slot 0 takes its number, since the name of usage 0 means no output and does not name
            // a key.
            n.slot[s] = (s != 0 && name) ? *name : Hex(static_cast<std::uint8_t>(s));
        }
        // Must follow the loop above: for the slots in these rows the single key character
        // replaces the usage name.
        for (const KanaRow& row : kKanaRows) {
            for (std::size_t k = 0; k < row.keys.size(); ++k)
                n.slot[row.slots[k]] = std::string(1, row.keys[k]);
        }
        return n;
    }();
    return names;
}

using CodeByName = std::map<std::string, std::uint8_t, std::less<>>;

std::optional<std::uint8_t> Lookup(const CodeByName& codes, std::string_view name)
{
    const auto it = codes.find(name);
    return it == codes.end() ? std::nullopt : std::optional<std::uint8_t>(it->second);
}

bool IsDigitSlot(std::uint8_t slot)
{
    return slot >= 0x1E && slot <= 0x27;
}

// The ranges repeat the romaji groups of ConfigImage.cpp and must change with them. They hold 6 +
// 73 + 10 + 8 + 8 + 8 = 113 codes; one more would write past the array and stop the compile-time
// evaluation, while one fewer would leave a 0 at the end.
constexpr std::array<std::uint8_t, 113> BuildRomajiKana()
{
    std::array<std::uint8_t, 113> codes{};
    std::size_t next = 0;
    const std::pair<int, int> groups[] = {{4, 9}, {16, 88}, {96, 105}, {112, 119}, {128, 135}, {144, 151}};
    for (const auto& [first, last] : groups) {
        for (int c = first; c <= last; ++c)
            codes[next++] = static_cast<std::uint8_t>(c);
    }
    return codes;
}

constexpr std::array<std::uint8_t, 113> kRomajiKana = BuildRomajiKana();

}  // namespace

std::string Hex(std::uint8_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

std::optional<std::uint8_t> FromHex(std::string_view text)
{
    // Exactly two digits are required, so the value cannot exceed a byte; "0xA" is refused. "0x1F"
    // gives 1, then 16 + 15 = 31.
    if (text.size() != 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    unsigned value = 0;
    for (char c : text.substr(2)) {
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<std::string> UsageName(std::uint8_t usage)
{
    return TheNames().usage[usage];
}

std::string UsageText(std::uint8_t usage)
{
    const std::optional<std::string>& name = TheNames().usage[usage];
    return name ? *name : Hex(usage);
}

std::optional<std::uint8_t> UsageFromName(std::string_view name)
{
    return Lookup(TheNames().usageByName, name);
}

std::string DeviceKeyName(std::uint8_t deviceCode)
{
    // The range check guards the array, which ends at code 131.
    return deviceCode < kKeyRemapSize ? TheNames().deviceKey[deviceCode] : Hex(deviceCode);
}

std::optional<std::uint8_t> DeviceKeyFromName(std::string_view name)
{
    return Lookup(TheNames().deviceKeyByName, name);
}

std::optional<std::string> KanaName(std::uint8_t kana, std::uint8_t slot)
{
    // The glyph of kana code 2 depends on the slot it sits in, so it has a name only in the ten
    // digit slots.
    if (kana == 2) {
        if (!IsDigitSlot(slot))
            return std::nullopt;
        // "１".."９" for the keys 1..9 (0x1E..0x26), "０" for 0 (0x27).
        const std::uint8_t digitRow = slot == 0x27 ? 10 : static_cast<std::uint8_t>(slot - 0x1E + 1);
        return ToUtf8(g_kanaTable[digitRow].glyph);
    }
    const std::string& glyph = TheNames().glyph[kana];
    return glyph.empty() ? std::nullopt : std::optional<std::string>(glyph);
}

std::string KanaText(std::uint8_t kana, std::uint8_t slot)
{
    const std::optional<std::string> name = KanaName(kana, slot);
    return name ? *name : Hex(kana);
}

std::optional<std::uint8_t> KanaFromName(std::string_view glyph)
{
    return Lookup(TheNames().kanaByGlyph, glyph);
}

std::string SlotName(std::uint8_t slot)
{
    // Slots from 58 up lie outside the thumb maps and are written as numbers.
    return slot < kThumbMapSize ? TheNames().slot[slot] : Hex(slot);
}

const std::array<std::uint8_t, 113>& RomajiKana()
{
    return kRomajiKana;
}

std::string RomajiKanaName(std::uint8_t kana)
{
    const std::string& glyph = TheNames().glyph[kana];
    return glyph.empty() ? Hex(kana) : glyph;
}

std::optional<std::uint8_t> RomajiKanaFromName(std::string_view name)
{
    std::optional<std::uint8_t> kana = FromHex(name);
    if (!kana)
        kana = KanaFromName(name);
    // The last comparison admits only the spelling that RomajiKanaName writes. "0x1f" parses to 31
    // but is refused, because the name of 31 is a glyph or "0x1F"; a number is likewise refused
    // for a kana that has a glyph. Two spellings can therefore never name the same slot.
    if (!kana || !RomajiSlotFor(*kana) || RomajiKanaName(*kana) != name)
        return std::nullopt;
    return kana;
}

std::optional<std::string> KeyboardTypeName(std::uint8_t type)
{
    if (type >= FunctionSettings::kTypeCount)
        return std::nullopt;
    return std::string(FunctionSettings::kKeyboardTypeCaptions[type]);
}

std::string KeyboardTypeText(std::uint8_t type)
{
    const std::optional<std::string> name = KeyboardTypeName(type);
    return name ? *name : Hex(type);
}

// Takes exact captions only; a number as KeyboardTypeText writes it for an unknown type gives
// nothing here.
std::optional<std::uint8_t> KeyboardTypeFromName(std::string_view name)
{
    for (std::uint8_t type = 0; type < FunctionSettings::kTypeCount; ++type) {
        if (name == FunctionSettings::kKeyboardTypeCaptions[type])
            return type;
    }
    return std::nullopt;
}

namespace {

std::uint8_t RecordByte(const FunctionSettings::Record& record, std::size_t byte)
{
    return FunctionSettings::At(record, byte);
}

// The masks of one check box by option byte 1..3.
std::uint8_t BoxMask(const FunctionSettings::CheckMasks& box, int optionIndex)
{
    // Every index other than 1 and 2 selects the third mask, so callers must keep to 1..3.
    return optionIndex == 1 ? box.first : optionIndex == 2 ? box.second : box.third;
}

// Bits of an option byte that some check box shows or edits.
std::uint8_t EditedBits(int optionIndex)
{
    std::uint8_t bits = 0;
    for (const FunctionSettings::CheckMasks& box : FunctionSettings::g_checkMasks)
        bits = static_cast<std::uint8_t>(bits | BoxMask(box, optionIndex));
    return bits;
}

}  // namespace

const std::array<OtherBits, 3>& OtherBitsItems()
{
    // The complement of the edited bits: were the boxes to use 0x01 and 0x06 of a byte, 0xF8 would
    // remain. Each bit of the three bytes thus belongs to a check box or to one of these items.
    static const std::array<OtherBits, 3> items{{
        {FunctionSettings::kOption1, static_cast<std::uint8_t>(~EditedBits(1)), "option byte 1, other bits"},
        {FunctionSettings::kOption2, static_cast<std::uint8_t>(~EditedBits(2)), "option byte 2, other bits"},
        {FunctionSettings::kOption3, static_cast<std::uint8_t>(~EditedBits(3)), "option byte 3, other bits"},
    }};
    return items;
}

const std::vector<Companion>& Companions()
{
    static const std::vector<Companion> companions = [] {
        std::vector<Companion> list;
        // Iterated by reference because each companion keeps the address of its box; the address
        // of a loop copy would dangle.
        for (const FunctionSettings::CheckMasks& box : FunctionSettings::g_checkMasks) {
            for (int index = 1; index <= 3; ++index) {
                std::uint8_t mask = BoxMask(box, index);
                // Only the bits that display the box are removed, and only in the byte that
                // displays it. A mask of 0x05 shown by 0x01 leaves 0x04 as the companion; a mask
                // in another byte stays whole.
                if (index == box.shownByte)
                    mask = static_cast<std::uint8_t>(mask & ~box.shownMask);
                if (mask != 0)
                    list.push_back({&box, FunctionSettings::kOption1 + static_cast<std::size_t>(index - 1), mask,
                                    std::string("companion bit of ") + box.caption});
            }
        }
        return list;
    }();
    return companions;
}

bool IsChecked(const FunctionSettings::Record& record, const FunctionSettings::CheckMasks& box)
{
    using namespace FunctionSettings;
    const Options options{At(record, kOption1), At(record, kOption2), At(record, kOption3)};
    return IsShownChecked(options, box);
}

bool CompanionSet(const FunctionSettings::Record& record, const Companion& companion)
{
    // One set bit is enough when the mask has several: 0x02 under mask 0x06 counts as set.
    return (RecordByte(record, companion.byte) & companion.mask) != 0;
}

bool CompanionFollows(const FunctionSettings::Record& record, const Companion& companion)
{
    // True when both are set and also when both are clear; false means the companion bit departs
    // from what the box shows.
    return CompanionSet(record, companion) == IsChecked(record, *companion.box);
}

}  // namespace config_names
