// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/ConfigFile.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

// toml++ is used header-only, by the reader alone, so the model needs nothing but the
// standard library at link time.
#include <toml++/toml.h>

#include "format/ConfigFileMask.h"
#include "format/ConfigFileSyntax.h"
#include "model/ConfigNames.h"
#include "format/SafeFile.h"
#include "model/Utf8.h"

namespace cn = config_names;
using namespace config_file;

namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;  // a configuration is about 10 KiB

using Kind = ConfigFileErrorKind;
using Subject = ConfigSubject;
using Type = ConfigValueType;

// Thrown inside the reader to stop at the first error; never leaves this file.
struct ReadError {
    ConfigFileError error;
};

std::size_t LineOf(const toml::node& node)
{
    return node.source().begin.line;
}

std::size_t LineOf(const toml::key& key)
{
    return key.source().begin.line;
}

[[noreturn]] void Fail(ConfigFileError error)
{
    throw ReadError{std::move(error)};
}

// An error about a value: its kind, its line, what the value is for.
ConfigFileError About(Kind kind, const toml::node& node, const Subject& subject)
{
    ConfigFileError error;
    error.kind = kind;
    error.line = LineOf(node);
    error.subject = subject;
    return error;
}

Type TypeOf(const toml::node& node)
{
    switch (node.type()) {
    case toml::node_type::table: return Type::Table;
    case toml::node_type::array: return Type::List;
    case toml::node_type::string: return Type::Text;
    case toml::node_type::integer: return Type::Number;
    case toml::node_type::floating_point: return Type::Fraction;
    case toml::node_type::boolean: return Type::Boolean;
    case toml::node_type::date: return Type::Date;
    case toml::node_type::time: return Type::Time;
    case toml::node_type::date_time: return Type::DateTime;
    default: return Type::Nothing;
    }
}

Subject Entry(std::string_view name)
{
    return {Subject::Kind::Entry, std::string(name)};
}

[[noreturn]] void FailType(const toml::node& node, const Subject& subject, Type expected)
{
    ConfigFileError error = About(Kind::WrongType, node, subject);
    error.expected = expected;
    error.found = TypeOf(node);
    Fail(std::move(error));
}

// An error about a text of the file: the value's kind, line and subject, and the text.
[[noreturn]] void FailText(Kind kind, const toml::node& node, const Subject& subject, std::string text)
{
    ConfigFileError error = About(kind, node, subject);
    error.text = std::move(text);
    Fail(std::move(error));
}

std::int64_t IntegerIn(const toml::node& node, const Subject& subject, std::int64_t low, std::int64_t high)
{
    const toml::value<std::int64_t>* value = node.as_integer();
    if (!value)
        FailType(node, subject, Type::Number);
    const std::int64_t v = value->get();
    if (v < low || v > high) {
        ConfigFileError error = About(Kind::OutOfRange, node, subject);
        error.value = v;
        error.low = low;
        error.high = high;
        Fail(std::move(error));
    }
    return v;
}

std::uint8_t Byte(const toml::node& node, const Subject& subject)
{
    return static_cast<std::uint8_t>(IntegerIn(node, subject, 0, 255));
}

bool Boolean(const toml::node& node, const Subject& subject)
{
    const toml::value<bool>* value = node.as_boolean();
    if (!value)
        FailType(node, subject, Type::Boolean);
    return value->get();
}

// A usage code: a key name or a number.
std::uint8_t UsageCode(const toml::node& node, const Subject& subject, const MaskedToml& mask)
{
    if (const std::optional<std::string> name = mask.StringOf(node)) {
        if (const std::optional<std::uint8_t> usage = cn::UsageFromName(ComposeKana(*name)))
            return *usage;
        FailText(Kind::UnknownKeyName, node, subject, *name);
    }
    if (!node.is_integer())
        FailType(node, subject, Type::KeyNameOrNumber);
    return Byte(node, subject);
}

// A kana code in a thumb-map slot: a glyph or a number. A digit glyph (the key's own
// character) is taken only on that digit's own key, as the page shows it; on any other key it
// would send the key's own letter, not the digit.
std::uint8_t KanaCode(const toml::node& node, const Subject& subject, std::uint8_t slot, const MaskedToml& mask)
{
    if (const std::optional<std::string> glyph = mask.StringOf(node)) {
        const std::string composed = ComposeKana(*glyph);
        if (const std::optional<std::uint8_t> kana = cn::KanaFromName(composed)) {
            if (*kana == 2 && cn::KanaName(2, slot) != composed)
                FailText(Kind::DigitElsewhere, node, subject, *glyph);
            return *kana;
        }
        FailText(Kind::UnknownKana, node, subject, *glyph);
    }
    if (!node.is_integer())
        FailType(node, subject, Type::KanaOrNumber);
    return Byte(node, subject);
}

const toml::table& TableOf(const toml::node& node, const Subject& subject)
{
    const toml::table* table = node.as_table();
    if (!table)
        FailType(node, subject, Type::Table);
    return *table;
}

const toml::array& ListOf(const toml::node& node, const Subject& subject)
{
    const toml::array* array = node.as_array();
    if (!array)
        FailType(node, subject, Type::List);
    return *array;
}

// A table's entries in the order the file writes them (toml++ keeps them sorted by key), so
// that the first error reported is the first in the file.
std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(const toml::table& table)
{
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, value] : table)
        entries.emplace_back(&key, &value);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const toml::source_position& pa = a.first->source().begin;
        const toml::source_position& pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return entries;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Entries of one section: each name read once, every required name present (or, when the
// caller asked for it, left at its factory value).
class Entries {
public:
    Entries(const toml::table& table, std::string section, bool fillFactory, const MaskedToml& mask)
        : m_table(table), m_section(std::move(section)), m_fill(fillFactory), m_mask(mask)
    {
    }

    // Calls handle(canonical name, value) for each entry; resolve maps a written name to the
    // canonical one, or gives nothing for an unknown name.
    void Read(const std::function<std::optional<std::string>(std::string_view)>& resolve,
              const std::function<void(const std::string&, const toml::node&)>& handle, ConfigEntryKind kind)
    {
        for (const auto& [key, value] : InFileOrder(m_table)) {
            const std::string written = m_mask.KeyOf(*key);
            const std::optional<std::string> name = resolve(ComposeKana(written));
            if (!name)
                Fail({.kind = Kind::UnknownEntry, .line = LineOf(*key), .section = m_section, .name = written, .entry = kind});
            const auto [it, inserted] = m_seen.emplace(*name, LineOf(*key));
            if (!inserted)
                Fail({.kind = Kind::Duplicate, .line = LineOf(*key), .section = m_section, .name = *name, .firstLine = it->second});
            handle(*name, *value);
        }
    }

    void Require(std::string_view name) const
    {
        if (!m_fill && !m_seen.count(std::string(name)))
            Fail({.kind = Kind::MissingEntry, .line = LineOf(m_table), .section = m_section, .name = std::string(name)});
    }

private:
    const toml::table& m_table;
    std::string m_section;
    bool m_fill;
    const MaskedToml& m_mask;
    std::map<std::string, std::size_t, std::less<>> m_seen;
};

class Reader {
public:
    Reader(const toml::table& root, const ConfigFileOptions& options, const MaskedToml& mask)
        : m_root(root), m_options(options), m_mask(mask)
    {
    }

    ConfigDocument Read()
    {
        Header();
        std::set<std::string, std::less<>> seen;
        for (const auto& [keyPointer, valuePointer] : InFileOrder(m_root)) {
            const toml::key& key = *keyPointer;
            const toml::node& value = *valuePointer;
            const std::string name = m_mask.KeyOf(key);
            if (name == kFormatKey || name == kVersionKey)
                continue;
            if (name == kConverterKey) {
                m_document.converterVersion = Text(value, std::string(kConverterKey));
            } else if (name == kSavedKey) {
                m_document.saved = Time(value);
            } else if (name == kBackupBeforeKey) {
                m_document.backupBefore = Text(value, name);
            } else if (name == kBackupRestoringKey) {
                m_document.backupRestoring = Text(value, name);
            } else if (name == kFunctionSection) {
                Function(TableOf(value, Subject{Subject::Kind::Section, std::string(name)}));
            } else if (name == kKeysSection) {
                Keys(TableOf(value, Subject{Subject::Kind::Section, std::string(name)}));
            } else if (name == kKanaSection) {
                Kana(TableOf(value, Subject{Subject::Kind::Section, std::string(name)}));
            } else if (name == kRomajiSection) {
                Romaji(TableOf(value, Subject{Subject::Kind::Section, std::string(name)}));
            } else {
                Fail({.kind = Kind::UnknownTopLevel, .line = LineOf(key), .name = name});
            }
            seen.insert(name);
        }
        for (std::string_view section : {kFunctionSection, kKeysSection, kKanaSection, kRomajiSection}) {
            if (!seen.count(section) && !m_options.fillFactory)
                Fail({.kind = Kind::MissingSection, .section = std::string(section)});
        }
        m_document.config = m_config;
        return m_document;
    }

private:
    void Header()
    {
        const toml::node* format = m_root.get(kFormatKey);
        const toml::node* version = m_root.get(kVersionKey);
        if (!format || !version)
            Fail({.kind = Kind::MissingHeader, .line = 1});
        const std::optional<std::string> formatName = m_mask.StringOf(*format);
        if (!formatName || *formatName != kConfigFormatName)
            Fail({.kind = Kind::NotConfiguration, .line = LineOf(*format)});
        const toml::value<std::int64_t>* number = version->as_integer();
        if (!number || number->get() < 1)
            Fail({.kind = Kind::BadVersion, .line = LineOf(*version)});
        if (number->get() > kConfigFormatVersion)
            Fail({.kind = Kind::NewerVersion, .line = LineOf(*version), .value = number->get()});
    }

    std::string Text(const toml::node& node, const std::string& name) const
    {
        const std::optional<std::string> text = m_mask.StringOf(node);
        if (!text)
            FailType(node, Subject{Subject::Kind::Entry, name}, Type::Text);
        return *text;
    }

    static std::chrono::sys_seconds Time(const toml::node& node)
    {
        const toml::value<toml::date_time>* value = node.as_date_time();
        if (!value || !value->get().offset)
            Fail({.kind = Kind::SavedNotATime, .line = LineOf(node)});
        const toml::date_time& dt = value->get();
        using namespace std::chrono;
        const year_month_day date{year{dt.date.year}, month{dt.date.month}, day{dt.date.day}};
        const sys_seconds local = sys_days(date) + hours(dt.time.hour) + minutes(dt.time.minute) + seconds(dt.time.second);
        return local - minutes(dt.offset->minutes);
    }

    std::uint8_t& RecordByte(std::size_t byte) { return FunctionSettings::At(m_config.record, byte); }

    void Function(const toml::table& table)
    {
        using namespace FunctionSettings;
        // Every written name maps to one item; a check box caption may be written without
        // its blanks at either end.
        std::map<std::string, std::function<void(const toml::node&)>, std::less<>> items;
        std::vector<std::string> required;
        auto item = [&](std::string name, bool isRequired, std::function<void(const toml::node&)> read) {
            if (isRequired)
                required.push_back(name);
            items.emplace(std::move(name), std::move(read));
        };
        item(kJudgementTimeCaption, true, [this](const toml::node& v) {
            RecordByte(kJudgementTime) = m_options.anyRecordValue
                                             ? Byte(v, Entry(kJudgementTimeCaption))
                                             : static_cast<std::uint8_t>(IntegerIn(v, Entry(kJudgementTimeCaption), kJudgementMin, kJudgementMax));
        });
        item(kKeyboardCaption, true, [this](const toml::node& v) {
            if (const std::optional<std::string> name = m_mask.StringOf(v)) {
                const std::optional<std::uint8_t> type = cn::KeyboardTypeFromName(ComposeKana(*name));
                if (!type)
                    FailText(Kind::UnknownKeyboardType, v, Entry(kKeyboardCaption), *name);
                RecordByte(kKeyboardType) = *type;
            } else {
                RecordByte(kKeyboardType) = m_options.anyRecordValue
                                                ? Byte(v, Entry(kKeyboardCaption))
                                                : static_cast<std::uint8_t>(IntegerIn(v, Entry(kKeyboardCaption), 0, kTypeCount - 1));
            }
        });
        // Boxes first set or clear every bit they edit, companions included; a companion
        // written on its own is applied after all boxes.
        for (const CheckMasks& box : g_checkMasks) {
            item(box.caption, true, [this, &box](const toml::node& v) {
                Options options{RecordByte(kOption1), RecordByte(kOption2), RecordByte(kOption3)};
                EditBits(options, box, Boolean(v, Entry(box.caption)));
                RecordByte(kOption1) = options.first;
                RecordByte(kOption2) = options.second;
                RecordByte(kOption3) = options.third;
            });
        }
        item(std::string(kRightThumbName), true, [this](const toml::node& v) { RecordByte(kRightThumb) = UsageCode(v, Entry(kRightThumbName), m_mask); });
        item(std::string(kLeftThumbName), true, [this](const toml::node& v) { RecordByte(kLeftThumb) = UsageCode(v, Entry(kLeftThumbName), m_mask); });
        for (const cn::OtherBits& bits : cn::OtherBitsItems()) {
            item(std::string(bits.name), true, [this, &bits](const toml::node& v) {
                const std::uint8_t value = Byte(v, Entry(bits.name));
                if ((value & ~bits.mask) != 0)
                    Fail({.kind = Kind::BitsOutsideMask, .line = LineOf(v), .subject = Entry(bits.name), .value = value,
                          .high = bits.mask});
                RecordByte(bits.byte) = static_cast<std::uint8_t>((RecordByte(bits.byte) & ~bits.mask) | value);
            });
        }
        std::vector<std::pair<const cn::Companion*, bool>> companions;
        for (const cn::Companion& companion : cn::Companions()) {
            item(companion.name, false, [&companions, &companion](const toml::node& v) {
                companions.emplace_back(&companion, Boolean(v, Entry(companion.name)));
            });
        }
        item(std::string(cn::kKeptByteName), true, [this](const toml::node& v) { RecordByte(kKeptByte) = Byte(v, Entry(cn::kKeptByteName)); });

        Entries entries(table, "function", m_options.fillFactory, m_mask);
        entries.Read(
            [&items](std::string_view name) -> std::optional<std::string> {
                if (items.count(name))
                    return std::string(name);
                for (const auto& [known, read] : items) {
                    if (Trimmed(known) == Trimmed(name) && !Trimmed(name).empty())
                        return known;
                }
                return std::nullopt;
            },
            [&items](const std::string& name, const toml::node& value) { items.find(name)->second(value); },
            ConfigEntryKind::Name);
        for (const std::string& name : required)
            entries.Require(name);
        // A box left out under fillFactory keeps its factory bits, so its companion follows.
        for (const auto& [companion, set] : companions) {
            std::uint8_t& byte = RecordByte(companion->byte);
            byte = static_cast<std::uint8_t>(set ? (byte | companion->mask) : (byte & ~companion->mask));
        }
    }

    void Keys(const toml::table& table)
    {
        Entries entries(table, "keys", m_options.fillFactory, m_mask);
        entries.Read(
            [](std::string_view name) -> std::optional<std::string> {
                if (cn::DeviceKeyFromName(name))
                    return std::string(name);
                return std::nullopt;
            },
            [this](const std::string& name, const toml::node& value) {
                m_config.image[kKeyRemapOffset + *cn::DeviceKeyFromName(name)] = UsageCode(value, Entry(name), m_mask);
            },
            ConfigEntryKind::DeviceKey);
        for (std::size_t code = 0; code < kKeyRemapSize; ++code)
            entries.Require(cn::DeviceKeyName(static_cast<std::uint8_t>(code)));
    }

    void Kana(const toml::table& table)
    {
        Entries maps(table, "kana", m_options.fillFactory, m_mask);
        maps.Read(
            [](std::string_view name) -> std::optional<std::string> {
                for (std::string_view map : cn::kThumbMapNames) {
                    if (map == name)
                        return std::string(name);
                }
                return std::nullopt;
            },
            [this](const std::string& name, const toml::node& value) {
                std::size_t map = 0;
                while (cn::kThumbMapNames[map] != name)
                    ++map;
                ThumbMap(TableOf(value, Subject{Subject::Kind::Section, "kana." + Quote(name)}), map);
            },
            ConfigEntryKind::ThumbMap);
        for (std::string_view map : cn::kThumbMapNames)
            maps.Require(map);
    }

    void ThumbMap(const toml::table& table, std::size_t map)
    {
        const std::string section = "kana." + Quote(cn::kThumbMapNames[map]);
        const std::size_t base = kThumbMapOffset[map];
        Entries entries(table, section, m_options.fillFactory, m_mask);
        entries.Read(
            [](std::string_view name) -> std::optional<std::string> {
                if (name == kOtherSlotsKey)
                    return std::string(name);
                for (const cn::KanaRow& row : cn::kKanaRows) {
                    if (row.keys == name)
                        return std::string(name);
                }
                return std::nullopt;
            },
            [this, base, &section](const std::string& name, const toml::node& value) {
                if (name == kOtherSlotsKey) {
                    OtherSlots(TableOf(value, Entry(kOtherSlotsKey)), base, section);
                    return;
                }
                const cn::KanaRow* row = &cn::kKanaRows[0];
                while (row->keys != name)
                    ++row;
                const toml::array& values = ListOf(value, Subject{Subject::Kind::Row, name});
                if (values.size() != row->keys.size())
                    Fail({.kind = Kind::RowLength, .line = LineOf(value), .subject = {Subject::Kind::Row, name},
                          .value = static_cast<std::int64_t>(values.size()),
                          .high = static_cast<std::int64_t>(row->keys.size())});
                for (std::size_t k = 0; k < row->keys.size(); ++k)
                    m_config.image[base + row->slots[k]] = KanaCode(values[k], Subject{Subject::Kind::Key, std::string(row->keys.substr(k, 1))}, row->slots[k], m_mask);
            },
            ConfigEntryKind::KeyboardRow);
        for (const cn::KanaRow& row : cn::kKanaRows)
            entries.Require(row.keys);
        entries.Require(kOtherSlotsKey);
    }

    void OtherSlots(const toml::table& table, std::size_t base, const std::string& section)
    {
        Entries entries(table, section + ".other", m_options.fillFactory, m_mask);
        auto slotOf = [](std::string_view name) -> std::optional<std::uint8_t> {
            for (std::uint8_t slot : cn::kKanaOtherSlots) {
                if (cn::SlotName(slot) == name)
                    return slot;
            }
            return std::nullopt;
        };
        entries.Read(
            [&slotOf](std::string_view name) -> std::optional<std::string> {
                if (slotOf(name))
                    return std::string(name);
                return std::nullopt;
            },
            [this, base, &slotOf](const std::string& name, const toml::node& value) {
                m_config.image[base + *slotOf(name)] = KanaCode(value, Subject{Subject::Kind::Slot, name}, *slotOf(name), m_mask);
            },
            ConfigEntryKind::Slot);
        for (std::uint8_t slot : cn::kKanaOtherSlots)
            entries.Require(cn::SlotName(slot));
    }

    void Romaji(const toml::table& table)
    {
        Entries entries(table, "romaji", m_options.fillFactory, m_mask);
        entries.Read(
            [](std::string_view name) -> std::optional<std::string> {
                if (cn::RomajiKanaFromName(name))
                    return std::string(name);
                return std::nullopt;
            },
            [this](const std::string& name, const toml::node& value) {
                const RomajiSlot slot = *RomajiSlotFor(*cn::RomajiKanaFromName(name));
                const toml::array& keys = ListOf(value, Subject{Subject::Kind::RomajiKana, name});
                if (keys.size() > slot.width)
                    Fail({.kind = Kind::RomajiTooLong, .line = LineOf(value), .subject = {Subject::Kind::RomajiKana, name},
                          .value = static_cast<std::int64_t>(keys.size()), .high = static_cast<std::int64_t>(slot.width)});
                for (std::size_t i = 0; i < slot.width; ++i)
                    m_config.image[slot.offset + i] = i < keys.size() ? UsageCode(keys[i], Subject{Subject::Kind::RomajiKana, name}, m_mask) : 0;
            },
            ConfigEntryKind::Kana);
        for (std::uint8_t kana : cn::RomajiKana())
            entries.Require(cn::RomajiKanaName(kana));
    }

    const toml::table& m_root;
    const ConfigFileOptions& m_options;
    const MaskedToml& m_mask;
    ConverterConfig m_config = ConverterConfig::Factory();
    ConfigDocument m_document;
};

// The deepest nesting a configuration ever needs is [kana."MAP"] other = { SLOT = ... }, four
// levels; a row is three tables and a list. The TOML library follows nesting by recursion, once
// per level, so a file of a few hundred kilobytes of "a.a.a…" or "[[[…" would exhaust the stack.
// The text is therefore measured before the library sees it: the levels of the table header in
// force, of each dotted name, of each list and inline table and of the names inside those.
// Only valid TOML must be measured exactly: the library stops at the first error, and up to it
// the text is valid, so a count that is right for valid TOML is right for every text.
constexpr int kMaxNesting = 8;

std::optional<ConfigFileError> FindTooDeep(std::string_view text)
{
    enum class Mode { Key, Value, Header };
    struct Level {
        char bracket;    // '[' a list, '{' an inline table, 0 the line itself
        int keyLevels;   // levels of the dotted name being given at this level
    };
    std::vector<Level> levels{{0, 0}};
    Mode mode = Mode::Key;
    int headerLevels = 0;    // of the table header in force
    int dots = 0;            // dots of the name being read
    bool lineStarted = false;  // the line holds something other than blanks
    std::size_t line = 1;
    const auto at = [&](std::size_t i, std::string_view part) { return text.substr(i, part.size()) == part; };
    const auto depth = [&] {
        int total = headerLevels;
        for (const Level& level : levels)
            total += level.keyLevels + (level.bracket == '[' ? 1 : 0);  // an inline table is its name's level
        return total;
    };
    const auto tooDeep = [&](std::size_t where) {
        return ConfigFileError{.kind = Kind::TooDeep, .line = where, .high = kMaxNesting};
    };
    // Past a string that starts at text[i]; counts the lines it spans.
    const auto skipString = [&](std::size_t i) {
        const char quote = text[i];
        if (at(i, quote == '"' ? "\"\"\"" : "'''")) {
            const std::string_view close = quote == '"' ? "\"\"\"" : "'''";
            i += 3;
            while (i < text.size() && !at(i, close)) {
                if (text[i] == '\n')
                    ++line;
                if (quote == '"' && text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                    ++i;
                ++i;
            }
            i += 3;
            while (i < text.size() && text[i] == quote)
                ++i;
            return i;
        }
        for (++i; i < text.size() && text[i] != '\n'; ++i) {
            if (quote == '"' && text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
            else if (text[i] == quote)
                return i + 1;
        }
        return i;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            if (levels.size() == 1) {  // a line ends a statement outside lists and inline tables
                levels.back().keyLevels = 0;
                mode = Mode::Key;
                dots = 0;
                lineStarted = false;
            }
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            i = skipString(i);
            lineStarted = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (mode == Mode::Header) {
            if (c == '.') {
                if (depth() + ++dots > kMaxNesting)  // a name cut short is measured too
                    return tooDeep(line);
            } else if (c == ']') {
                headerLevels += dots;  // the header's own levels; a [[list]] was counted at its start
                if (depth() > kMaxNesting)
                    return tooDeep(line);
                mode = Mode::Value;  // nothing but a comment may follow
                // Skip the second bracket of a [[header]].
                if (at(i, "]]"))
                    ++i;
            }
            ++i;
            continue;
        }
        if (mode == Mode::Key) {
            if (c == '[' && levels.size() == 1 && !lineStarted) {
                mode = Mode::Header;
                headerLevels = at(i, "[[") ? 2 : 1;
                dots = 0;
                i += at(i, "[[") ? 2 : 1;
                lineStarted = true;
                continue;
            }
            lineStarted = true;
            if (c == '.') {
                if (depth() + ++dots + 1 > kMaxNesting)
                    return tooDeep(line);
            } else if (c == '=') {
                levels.back().keyLevels = dots + 1;
                dots = 0;
                mode = Mode::Value;
                if (depth() > kMaxNesting)
                    return tooDeep(line);
            } else if (c == '}' && levels.size() > 1) {  // an empty inline table
                levels.pop_back();
                mode = Mode::Value;
            }
            ++i;
            continue;
        }
        // A value.
        lineStarted = true;
        if (c == '[' || c == '{') {
            levels.push_back({c, 0});
            if (depth() > kMaxNesting)
                return tooDeep(line);
            mode = c == '{' ? Mode::Key : Mode::Value;
            dots = 0;
        } else if ((c == ']' || c == '}') && levels.size() > 1) {
            levels.pop_back();
        } else if (c == ',' && levels.back().bracket == '{') {
            levels.back().keyLevels = 0;
            mode = Mode::Key;
            dots = 0;
        }
        ++i;
    }
    return std::nullopt;
}

// A """ string whose line continued by a backslash goes on with a character that is not
// ASCII is refused: there the library would test that character as white space, which it
// cannot do safely (the masked copy it reads would hide the fault, and a later version may
// take the file). Only string values can span lines, so only they are looked at: each one's
// text in the masked copy, from its opening quotes to its closing ones.
std::optional<ConfigFileError> ContinuationIn(std::string_view text, std::size_t at, std::size_t line,
                                              const MaskedToml& mask)
{
    if (text.substr(at, 3) != "\"\"\"")
        return std::nullopt;
    bool continued = false;  // after a line-ending backslash
    for (std::size_t i = at + 3; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        const Utf8Char ch = DecodeUtf8At(text, i);
        if (continued) {
            if (c == ' ' || c == '\t' || c == '\r' || (ch.length > 1 && IsNonAsciiTomlSpace(ch.code))) {
                i += std::max<std::size_t>(1, ch.length);
                continue;
            }
            if (ch.length > 1 && mask.IsMasked(ch.code)) {
                const std::size_t length = ch.length + DecodeUtf8At(text, i + ch.length).length;
                return ConfigFileError{.kind = Kind::ContinuedLine, .line = line, .text = mask.Unmasked(text.substr(i, length))};
            }
            continued = false;
        }
        if (c == '\\') {
            std::size_t next = i + 1;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r'))
                ++next;
            if (next < text.size() && text[next] == '\n') {
                continued = true;
                i = next;
                continue;
            }
            i += 2;  // past the escaped character
            continue;
        }
        if (text.substr(i, 3) == "\"\"\"")
            return std::nullopt;
        ++i;
    }
    return std::nullopt;
}

// The first such line anywhere under a table or a list (a string's error lies on a line after
// its opening quotes and before the next string's, so the lowest line is the first).
std::optional<ConfigFileError> FindNonAsciiContinuation(const toml::node& node, const MaskedToml& mask)
{
    std::optional<ConfigFileError> first;
    const auto consider = [&](const toml::node& value) {
        const std::optional<ConfigFileError> found =
            value.is_string() ? ContinuationIn(mask.Text(), mask.OffsetOf(value.source().begin), value.source().begin.line, mask)
                              : FindNonAsciiContinuation(value, mask);  // depth bounded: measured before parsing
        if (found && (!first || found->line < first->line))
            first = found;
    };
    if (const toml::table* table = node.as_table()) {
        for (const auto& [key, value] : *table)
            consider(value);
    } else if (const toml::array* array = node.as_array()) {
        for (const toml::node& value : *array)
            consider(value);
    }
    return first;
}

// For a name that the library refuses as given twice on a line: the name as the line gives it
// (its last part, where it is dotted or a header) and the line where it was given first, found
// in what the lines before it hold. Nothing when that cannot be told (both in one inline table).
std::optional<std::pair<std::string, std::size_t>> FirstDefinition(std::string_view text, std::size_t line)
{
    std::size_t start = 0;
    for (std::size_t l = 1; l < line && start < text.size(); ++l) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        start = end + 1;
    }
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string name;
    try {
        const toml::table given = toml::parse(text.substr(start, end - start));
        const toml::table* table = &given;
        while (table && table->size() == 1) {
            const toml::table* inner = nullptr;
            for (const auto& [key, value] : *table) {
                name = std::string(key.str());
                inner = value.as_table();
            }
            table = inner;
        }
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    if (name.empty())
        return std::nullopt;
    std::size_t first = 0;
    try {
        const toml::table before = toml::parse(text.substr(0, start));
        // Depth is bounded: the text was measured before the library saw it.
        const std::function<void(const toml::table&)> search = [&](const toml::table& table) {
            for (const auto& [key, value] : table) {
                if (key.str() == name && LineOf(key) < line)
                    first = std::max(first, LineOf(key));
                if (const toml::table* inner = value.as_table())
                    search(*inner);
            }
        };
        search(before);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    if (first == 0)
        return std::nullopt;
    return std::pair{name, first};
}

}  // namespace


ConfigFileResult ParseConfigFile(std::string_view text, const ConfigFileOptions& options)
{
    ConfigFileResult result;
    if (std::optional<ConfigFileError> tooDeep = FindTooDeep(text)) {
        result.error = *tooDeep;
        return result;
    }
    const MaskedToml mask(text);
    try {
        const toml::table root = toml::parse(mask.Text());
        if (std::optional<ConfigFileError> continuation = FindNonAsciiContinuation(root, mask)) {
            result.error = *continuation;
            return result;
        }
        result.document = Reader(root, options, mask).Read();
    } catch (const toml::parse_error& error) {
        const toml::source_position& where = error.source().begin;
        result.error.line = where.line;
        // The library words a repeated name as a redefinition and quotes it garbled.
        if (std::string_view(error.description()).find("cannot redefine existing") != std::string_view::npos) {
            result.error.kind = Kind::Duplicate;
            if (const auto first = FirstDefinition(mask.Text(), where.line)) {
                result.error.name = mask.Unmasked(first->first);
                result.error.firstLine = first->second;
            }
        } else {
            result.error.kind = Kind::Syntax;
            // Characters named as they are in the file.
            result.error.text = mask.Unmasked(error.description(), mask.CharacterAt(where.line, where.column));
        }
    } catch (const ReadError& error) {
        result.error = error.error;
    }
    return result;
}

ConfigFileResult ReadConfigFile(const std::string& path, const ConfigFileOptions& options)
{
    ConfigFileResult result;
    std::string text;
    FileReadError why;
    if (!ReadFileLimited(path, kMaxFileSize, text, why)) {
        result.error.kind = why.kind == FileReadError::Kind::TooLarge  ? Kind::TooLarge
                            : why.kind == FileReadError::Kind::Missing ? Kind::Missing
                                                                       : Kind::Unreadable;
        result.error.file = why;
        return result;
    }
    return ParseConfigFile(text, options);
}
