// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/ConfigFile.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "format/ConfigFileSyntax.h"
#include "model/ConfigNames.h"
#include "model/KeyTable.h"
#include "model/Utf8.h"

namespace cn = config_names;
using namespace config_file;

namespace {

// The parameter is unsigned on purpose: a UTF-8 byte such as 0xE3 would be negative as a signed
// char and would pass the test for being below 0x20.
bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// text between two quote marks. Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict)
// on a literal added to a temporary string.
std::string Enclosed(char quote, std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    out.append(text);
    out += quote;
    return out;
}

}  // namespace

// One pass rules out forms and the first form left is used. it's stays plain and becomes "it's";
// a"b is not plain but may be literal, so it becomes 'a"b'; a text with both ' and " falls through
// to the escaped form. An empty text gives "".
std::string config_file::Quote(std::string_view text)
{
    bool plain = true;
    bool literalOk = true;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\')
            plain = false;
        if (NeedsEscape(c)) {
            plain = false;
            literalOk = false;
        }
        // A literal string has no escapes, so it cannot hold its own quote mark. The basic form
        // can, which is why plain is left alone here.
        if (ch == '\'')
            literalOk = false;
    }
    if (plain)
        return Enclosed('"', text);
    if (literalOk)
        return Enclosed('\'', text);
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (NeedsEscape(c)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

namespace {

// The key is quoted here, but the value goes in as it stands, so callers must pass finished TOML:
// a quoted text, a number, a list or true/false. Key "a" with value "1" gives "a" = 1.
std::string Line(std::string_view key, std::string_view value)
{
    return Quote(key) + " = " + std::string(value) + "\n";
}

// A usage code as a value: its name, or the code.
std::string UsageValue(std::uint8_t usage)
{
    const std::optional<std::string> name = cn::UsageName(usage);
    return name ? Quote(*name) : cn::Hex(usage);
}

// A kana code in a slot as a value: its glyph, or the code.
std::string KanaValue(std::uint8_t kana, std::uint8_t slot)
{
    // The slot takes part in the lookup, so a glyph is chosen for a code at a place on the
    // keyboard, not for the code alone.
    const std::optional<std::string> name = cn::KanaName(kana, slot);
    return name ? Quote(*name) : cn::Hex(kana);
}

// The clock type counts in UTC, hence the fixed Z at the end. A time 86461 seconds after the epoch
// splits into day 1 and 61 seconds and gives 1970-01-02T00:01:01Z.
std::string FormatTime(std::chrono::sys_seconds time)
{
    using namespace std::chrono;
    // floor, not a truncating cast: for a time before 1970 truncation would round toward the epoch
    // and leave a negative time of day.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<seconds> clock(time - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

void WriteFunction(std::string& out, const FunctionSettings::Record& record)
{
    using namespace FunctionSettings;
    out += "# 機能設定: the function settings, each check box by its caption.\n";
    out.append("[").append(kFunctionSection).append("]\n");
    out += Line(kJudgementTimeCaption, std::to_string(At(record, kJudgementTime)));
    const std::uint8_t type = At(record, kKeyboardType);
    const std::optional<std::string> typeName = cn::KeyboardTypeName(type);
    out += Line(kKeyboardCaption, typeName ? Quote(*typeName) : cn::Hex(type));
    for (const CheckMasks& box : g_checkMasks)
        out += Line(box.caption, cn::IsChecked(record, box) ? "true" : "false");
    out += "# The PC keys the thumb keys send.\n";
    out += Line(kRightThumbName, UsageValue(At(record, kRightThumb)));
    out += Line(kLeftThumbName, UsageValue(At(record, kLeftThumb)));
    out += "# Bits no check box shows, and the byte the converter keeps for itself: carried unchanged.\n";
    // Only the bits under the mask are written, so bits with a line of their own are not repeated:
    // byte 0xA5 under mask 0x0F gives 0x05.
    for (const cn::OtherBits& bits : cn::OtherBitsItems())
        out += Line(bits.name, cn::Hex(static_cast<std::uint8_t>(At(record, bits.byte) & bits.mask)));
    // A companion bit normally follows its check box; it is written only where it does not.
    for (const cn::Companion& companion : cn::Companions()) {
        if (!cn::CompanionFollows(record, companion))
            out += Line(companion.name, cn::CompanionSet(record, companion) ? "true" : "false");
    }
    out += Line(cn::kKeptByteName, cn::Hex(At(record, kKeptByte)));
}

void WriteKeys(std::string& out, const ConfigImage& image)
{
    out += "\n# キー設定: the key remap table, one key of the keyboard per line = the PC key it sends.\n";
    out.append("[").append(kKeysSection).append("]\n");
    for (std::size_t code = 0; code < kKeyRemapSize; ++code) {
        const std::uint8_t usage = image[kKeyRemapOffset + code];
        std::string value = UsageValue(usage);
        // 0xE4..0xE7, the right-hand modifiers, share their names with the left-hand ones.
        if (!cn::UsageName(usage)) {
            // The name follows as a TOML comment, so the value that is read back is still the
            // number. This works because Line puts nothing but the line end after the value.
            if (const std::string name = ToUtf8(CKeyTable().NameFromUsage(usage)); !name.empty())
                value += "  # " + name;
        }
        out += Line(cn::DeviceKeyName(static_cast<std::uint8_t>(code)), value);
    }
}

void WriteKana(std::string& out, const ConfigImage& image)
{
    out += "\n# The thumb-shift kana maps, one line per keyboard row; each character of a row's name is\n"
           "# one key, left to right. \"other\" holds the slots no key of the page shows.\n";
    for (std::size_t map = 0; map < kThumbMapCount; ++map) {
        const std::size_t base = kThumbMapOffset[map];
        // Only the map's name is quoted; the dot stays outside the quotes, so each map is a table
        // inside the kana table.
        out.append("[").append(kKanaSection).append(".").append(Quote(cn::kThumbMapNames[map])).append("]\n");
        for (const cn::KanaRow& row : cn::kKanaRows) {
            std::string values = "[";
            // The same index runs over the row's name and its slots, so the name must have one
            // byte per key and at least as many slots as bytes.
            for (std::size_t k = 0; k < row.keys.size(); ++k) {
                if (k > 0)
                    values += ", ";
                values += KanaValue(image[base + row.slots[k]], row.slots[k]);
            }
            out += Line(row.keys, values + "]");
        }
        // The other slots form an inline table, which TOML 1.0 wants on one line and without a
        // comma after the last entry.
        std::string others = "{ ";
        for (std::size_t i = 0; i < cn::kKanaOtherSlots.size(); ++i) {
            const std::uint8_t slot = cn::kKanaOtherSlots[i];
            if (i > 0)
                others += ", ";
            others += Quote(cn::SlotName(slot)) + " = " + KanaValue(image[base + slot], slot);
        }
        out += std::string(kOtherSlotsKey) + " = " + others + " }\n";
        // Blank lines go between maps only; the romaji section brings its own leading line break.
        if (map + 1 < kThumbMapCount)
            out += "\n";
    }
}

void WriteRomaji(std::string& out, const ConfigImage& image)
{
    out += "\n# The romaji table: the PC keys that spell each kana when romaji output is on.\n";
    out.append("[").append(kRomajiSection).append("]\n");
    for (std::uint8_t kana : cn::RomajiKana()) {
        // The dereference relies on RomajiSlotFor finding a slot for each kana that RomajiKana
        // lists.
        const RomajiSlot slot = *RomajiSlotFor(kana);
        // Trailing zero bytes are padding and are dropped: a slot of width 4 holding 0x16, 0x0B,
        // 0, 0 is written as two keys. A zero before the last used byte is kept as a value, and a
        // slot of zeros gives an empty list.
        std::size_t used = slot.width;
        while (used > 0 && image[slot.offset + used - 1] == 0)
            --used;
        std::string values = "[";
        for (std::size_t i = 0; i < used; ++i) {
            if (i > 0)
                values += ", ";
            values += UsageValue(image[slot.offset + i]);
        }
        out += Line(cn::RomajiKanaName(kana), values + "]");
    }
}

}  // namespace

// The header entries must come before the first section, because TOML assigns a key to whichever
// table was opened last. Optional entries are left out when empty instead of being written as
// empty texts.
std::string FormatConfigFile(const ConfigDocument& document)
{
    std::string out;
    out += "# Nubrel converter configuration: UTF-8 TOML. Names must match the program's texts exactly;\n"
           "# a code without a name is written as a number (0xF0).\n";
    out += std::string(kFormatKey) + " = " + Quote(kConfigFormatName) + "\n";
    out += std::string(kVersionKey) + " = " + std::to_string(kConfigFormatVersion) + "\n";
    if (!document.converterVersion.empty())
        out += std::string(kConverterKey) + " = " + Quote(ValidUtf8(document.converterVersion)) + "\n";
    // Written without quotes, so that TOML reads a date and time and not a text.
    if (document.saved)
        out += std::string(kSavedKey) + " = " + FormatTime(*document.saved) + "\n";
    if (!document.backupBefore.empty())
        out += std::string(kBackupBeforeKey) + " = " + Quote(ValidUtf8(document.backupBefore)) + "\n";
    if (!document.backupRestoring.empty())
        out += std::string(kBackupRestoringKey) + " = " + Quote(ValidUtf8(document.backupRestoring)) + "\n";
    out += "\n";
    // The function settings come from the decoded record, the three tables after them from the raw
    // image.
    WriteFunction(out, document.config.record);
    WriteKeys(out, document.config.image);
    WriteKana(out, document.config.image);
    WriteRomaji(out, document.config.image);
    return out;
}
