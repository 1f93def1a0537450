// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/EmulatedKeyboard.h"

#include <cstdio>

#include "model/KeyTable.h"
#include "model/Utf8.h"

namespace emukeyboard {

namespace {

// Where the tables lie in the image.
constexpr std::size_t kRemapTable = 380;
constexpr std::size_t kThumbMaps[3] = {206, 264, 322};
constexpr std::uint8_t kLeftThumb = 103;
constexpr std::uint8_t kRightThumb = 104;

// The romaji table: runs of kana codes whose slots have one width, one after the other.
struct Run {
    unsigned first;
    unsigned last;
    unsigned width;
    unsigned start;
};
constexpr Run kRuns[] = {
    {4, 9, 1, 0}, {16, 88, 2, 6}, {96, 105, 3, 152}, {112, 119, 1, 182}, {128, 135, 1, 190}, {144, 151, 1, 198},
};

constexpr std::uint8_t kLeftShiftBit = 0x02;

struct Key {
    std::uint8_t usage;
    bool shift;
};

// The keys that spell a kana code; nothing for one without a slot.
std::vector<Key> Spelling(const ConfigImage& image, unsigned kana)
{
    std::vector<Key> keys;
    for (const Run& run : kRuns) {
        if (kana < run.first || kana > run.last)
            continue;
        const unsigned at = run.start + (kana - run.first) * run.width;
        for (unsigned i = 0; i < run.width; ++i) {
            const std::uint8_t usage = image[at + i];
            if (usage == 0)
                break;
            keys.push_back({usage, kana >= 128 && kana <= 135});
        }
    }
    return keys;
}

Report Press(Key key)
{
    Report report{};
    if (key.usage >= 0xE0 && key.usage <= 0xE7)
        report[0] = static_cast<std::uint8_t>(1u << (key.usage - 0xE0));
    else
        report[2] = key.usage;
    if (key.shift)
        report[0] |= kLeftShiftBit;
    return report;
}

// Whether a key table row carries the device key code.
bool IsKey(unsigned code)
{
    if (code == 0)
        return false;
    for (const KeyEntry& row : g_keyTable) {
        if (row.deviceCode == code)
            return true;
    }
    return false;
}

std::optional<std::uint8_t> KeyFromWord(const std::string& word)
{
    if (word.size() == 4 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        unsigned code = 0;
        if (std::sscanf(word.c_str() + 2, "%2x", &code) == 1 && IsKey(code) &&
            word.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
            return static_cast<std::uint8_t>(code);
        return std::nullopt;
    }
    const std::u16string label = Utf8ToUtf16(word);
    for (const KeyEntry& row : g_keyTable) {
        if (row.deviceCode != 0 && row.label == label)
            return row.deviceCode;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<std::uint8_t>& ReportDescriptor()
{
    static const std::vector<std::uint8_t> descriptor = {
        0x05, 0x01,        // Usage Page (Generic Desktop)
        0x09, 0x06,        // Usage (Keyboard)
        0xA1, 0x01,        // Collection (Application)
        0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
        0x19, 0xE0,        //   Usage Minimum (0xE0)
        0x29, 0xE7,        //   Usage Maximum (0xE7)
        0x15, 0x00,        //   Logical Minimum (0)
        0x25, 0x01,        //   Logical Maximum (1)
        0x75, 0x01,        //   Report Size (1)
        0x95, 0x08,        //   Report Count (8)
        0x81, 0x02,        //   Input (Data, Variable, Absolute): the modifiers
        0x95, 0x01,        //   Report Count (1)
        0x75, 0x08,        //   Report Size (8)
        0x81, 0x03,        //   Input (Constant): the reserved byte
        0x95, 0x05,        //   Report Count (5)
        0x75, 0x01,        //   Report Size (1)
        0x05, 0x08,        //   Usage Page (LEDs)
        0x19, 0x01,        //   Usage Minimum (1)
        0x29, 0x05,        //   Usage Maximum (5)
        0x91, 0x02,        //   Output (Data, Variable, Absolute): the LEDs
        0x95, 0x01,        //   Report Count (1)
        0x75, 0x03,        //   Report Size (3)
        0x91, 0x03,        //   Output (Constant)
        0x95, 0x06,        //   Report Count (6)
        0x75, 0x08,        //   Report Size (8)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
        0x19, 0x00,        //   Usage Minimum (0)
        0x29, 0xFF,        //   Usage Maximum (255)
        0x81, 0x00,        //   Input (Data, Array): six keys
        0xC0,              // End Collection
    };
    return descriptor;
}

std::optional<std::vector<Stroke>> ParseStrokes(const std::string& words, std::string& error)
{
    std::vector<Stroke> strokes;
    std::size_t pos = 0;
    for (;;) {
        while (pos < words.size() && (words[pos] == ' ' || words[pos] == '\t'))
            ++pos;
        if (pos >= words.size())
            break;
        // One word: up to the next blank outside double quotes; the quotes are not part of it.
        std::string word;
        bool quoted = false;
        const std::size_t begin = pos;
        for (; pos < words.size() && (quoted || (words[pos] != ' ' && words[pos] != '\t')); ++pos) {
            if (words[pos] == '"')
                quoted = !quoted;
            else
                word += words[pos];
        }
        const std::string written = words.substr(begin, pos - begin);
        if (quoted) {
            error = "unclosed quote in " + written;
            return std::nullopt;
        }
        Stroke stroke;
        if (word.rfind("L+", 0) == 0 && word.size() > 2) {
            stroke.thumb = Thumb::Left;
            word.erase(0, 2);
        } else if (word.rfind("R+", 0) == 0 && word.size() > 2) {
            stroke.thumb = Thumb::Right;
            word.erase(0, 2);
        }
        const std::optional<std::uint8_t> key = KeyFromWord(word);
        if (!key) {
            error = "no key is labelled " + written;
            return std::nullopt;
        }
        stroke.deviceKey = *key;
        strokes.push_back(stroke);
    }
    return strokes;
}

std::vector<Report> ReportsFor(const FunctionSettings::Record& record, const ConfigImage& image, Stroke stroke)
{
    std::uint8_t usage = image[kRemapTable + stroke.deviceKey];
    if (stroke.deviceKey == kLeftThumb)
        usage = record[FunctionSettings::kLeftThumb - FunctionSettings::kKeptByte];
    else if (stroke.deviceKey == kRightThumb)
        usage = record[FunctionSettings::kRightThumb - FunctionSettings::kKeptByte];

    std::vector<Key> keys;
    const bool romaji = (record[FunctionSettings::kOption3 - FunctionSettings::kKeptByte] & 0x40) != 0;
    if (usage == 0) {
        // nothing
    } else if (!romaji || usage > 0x39) {
        keys.push_back({usage, false});
    } else {
        const unsigned kana = image[kThumbMaps[static_cast<unsigned>(stroke.thumb)] + usage];
        if (kana == 0 || kana == 2)
            keys.push_back({usage, false});
        else
            keys = Spelling(image, kana);  // 1 and codes without a slot spell nothing
    }

    std::vector<Report> reports;
    for (const Key& key : keys) {
        reports.push_back(Press(key));
        reports.push_back(Report{});
    }
    return reports;
}

}  // namespace emukeyboard
