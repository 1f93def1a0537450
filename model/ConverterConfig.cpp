// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/ConverterConfig.h"

#include "model/ConfigNames.h"
#include "model/KeyTable.h"

namespace cn = config_names;

// Builds the factory configuration and works out, item by item, how two configurations differ.
// Diff hands both to a DiffBuilder, which walks the sections in ConfigSection order and turns the
// bytes on both sides into config_names texts; an item enters the list only when its two texts
// differ. FormatChange makes one line of such an entry and can pass it through JapaneseItem and
// JapaneseValue. Those two recognise entries by their exact text, so a text changed on one side
// must change on the other.
ConverterConfig ConverterConfig::Factory()
{
    using namespace FunctionSettings;
    ConverterConfig config;
    // The values are positional, in the order of record bytes 2 to 9. The right thumb comes before
    // the left, and swapping them would still compile.
    config.record = {kStartKept,  kStartJudgementTime, kStartOption1,   kStartOption2,
                     kStartOption3, kStartRightThumb,  kStartLeftThumb, kStartKeyboardType};
    CKeyTable().BuildDefaultImage(&config.image);
    return config;
}

ConverterConfig WithKeptByteOf(ConverterConfig target, const FunctionSettings::Record& converters)
{
    using namespace FunctionSettings;
    At(target.record, kKeptByte) = At(converters, kKeptByte);
    return target;
}

const char* SectionName(ConfigSection section)
{
    // A value outside the enumeration falls through to the empty text below, so a caller gets a
    // valid pointer in either case.
    switch (section) {
    case ConfigSection::Function: return "機能設定";
    case ConfigSection::KeyRemap: return "キー設定";
    case ConfigSection::KanaNone: return "親指シフト無し";
    case ConfigSection::KanaLeft: return "親指シフト左";
    case ConfigSection::KanaRight: return "親指シフト右";
    case ConfigSection::Romaji: return "ローマ字";
    }
    return "";
}

namespace {

using Area = ConfigChange::Area;

std::string OnOff(bool on)
{
    return on ? "on" : "off";
}

std::string CompanionText(const FunctionSettings::Record& record, const cn::Companion& companion)
{
    // While the bit equals its box the text is "follows" whatever the value. A box going from off
    // to on with its companion bit is thus one change, not two.
    return cn::CompanionFollows(record, companion) ? "follows" : OnOff(cn::CompanionSet(record, companion));
}

// The usage codes of a romaji slot as key names, blank-separated; trailing zeros are
// unused places and not shown.
std::string RomajiText(const ConfigImage& image, const RomajiSlot& slot)
{
    // Only zeros at the end are cut. For 0x0E 0x04 0x00 used drops from 3 to 2 and two names are
    // joined; a zero between two codes stays and reads 無し.
    std::size_t used = slot.width;
    while (used > 0 && image[slot.offset + used - 1] == 0)
        --used;
    if (used == 0)
        return "(none)";
    std::string text;
    for (std::size_t i = 0; i < used; ++i) {
        if (i > 0)
            text += ' ';
        text += cn::UsageText(image[slot.offset + i]);
    }
    return text;
}

// Holds references to both configurations, so it must not outlive them. Build moves the list out
// and is meant to run once per object.
class DiffBuilder {
public:
    DiffBuilder(const ConverterConfig& a, const ConverterConfig& b) : m_a(a), m_b(b) {}

    std::vector<ConfigChange> Build()
    {
        Function();
        KeyRemap();
        for (std::size_t map = 0; map < kThumbMapCount; ++map)
            ThumbMap(map);
        Romaji();
        return std::move(m_changes);
    }

private:
    // Compares texts, not bytes, so two codes sharing one text would hide a change; the Hex
    // fallback for codes without a name prevents that. The area tells whether offset counts record
    // or image bytes.
    void Add(ConfigSection section, std::string item, std::string before, std::string after, Area area,
             std::size_t offset, std::size_t length = 1)
    {
        if (before != after)
            m_changes.push_back({section, std::move(item), std::move(before), std::move(after), area, offset, length});
    }

    std::uint8_t RecordA(std::size_t byte) const { return FunctionSettings::At(m_a.record, byte); }
    std::uint8_t RecordB(std::size_t byte) const { return FunctionSettings::At(m_b.record, byte); }

    void Function()
    {
        using namespace FunctionSettings;
        const auto section = ConfigSection::Function;
        Add(section, kJudgementTimeCaption, std::to_string(RecordA(kJudgementTime)),
            std::to_string(RecordB(kJudgementTime)), Area::Record, kJudgementTime);
        Add(section, kKeyboardCaption, cn::KeyboardTypeText(RecordA(kKeyboardType)),
            cn::KeyboardTypeText(RecordB(kKeyboardType)), Area::Record, kKeyboardType);
        for (const CheckMasks& box : g_checkMasks) {
            // shownByte counts from 1, so a box shown from byte 3 lies at kOption1 + 2.
            Add(section, box.caption, OnOff(cn::IsChecked(m_a.record, box)), OnOff(cn::IsChecked(m_b.record, box)),
                Area::Record, kOption1 + static_cast<std::size_t>(box.shownByte - 1));
        }
        Add(section, "親指右", cn::UsageText(RecordA(kRightThumb)), cn::UsageText(RecordB(kRightThumb)), Area::Record,
            kRightThumb);
        Add(section, "親指左", cn::UsageText(RecordA(kLeftThumb)), cn::UsageText(RecordB(kLeftThumb)), Area::Record,
            kLeftThumb);
        for (const cn::OtherBits& bits : cn::OtherBitsItems()) {
            // The mask keeps the check boxes' bits out of this item: with mask 0xC4 a byte 0x47
            // reads 0x44, and flipping bit 0 changes nothing here.
            Add(section, std::string(bits.name), cn::Hex(static_cast<std::uint8_t>(RecordA(bits.byte) & bits.mask)),
                cn::Hex(static_cast<std::uint8_t>(RecordB(bits.byte) & bits.mask)), Area::Record, bits.byte);
        }
        for (const cn::Companion& companion : cn::Companions()) {
            Add(section, companion.name, CompanionText(m_a.record, companion), CompanionText(m_b.record, companion),
                Area::Record, companion.byte);
        }
        Add(section, std::string(cn::kKeptByteName), cn::Hex(RecordA(kKeptByte)), cn::Hex(RecordB(kKeptByte)),
            Area::Record, kKeptByte);
    }

    void KeyRemap()
    {
        for (std::size_t code = 0; code < kKeyRemapSize; ++code) {
            const std::size_t offset = kKeyRemapOffset + code;
            Add(ConfigSection::KeyRemap, cn::DeviceKeyName(static_cast<std::uint8_t>(code)), cn::UsageText(m_a.image[offset]),
                cn::UsageText(m_b.image[offset]), Area::Image, offset);
        }
    }

    void KanaSlot(ConfigSection section, std::size_t map, std::uint8_t slot)
    {
        // The slot is both the offset in the map and an input to KanaText, because kana code 2
        // reads as a different digit on each digit key.
        const std::size_t offset = kThumbMapOffset[map] + slot;
        Add(section, cn::SlotName(slot), cn::KanaText(m_a.image[offset], slot), cn::KanaText(m_b.image[offset], slot),
            Area::Image, offset);
    }

    void ThumbMap(std::size_t map)
    {
        // Relies on the three Kana sections being consecutive and in map order: map 2 gives
        // KanaRight.
        const auto section = static_cast<ConfigSection>(static_cast<int>(ConfigSection::KanaNone) + static_cast<int>(map));
        for (const cn::KanaRow& row : cn::kKanaRows) {
            // Bounded by the captions, not by the 12 array places: the row from A has 10 keys, and
            // its two unused places hold 0, which would be reported as slot 0x00.
            for (std::size_t k = 0; k < row.keys.size(); ++k)
                KanaSlot(section, map, row.slots[k]);
        }
        for (std::uint8_t slot : cn::kKanaOtherSlots)
            KanaSlot(section, map, slot);
    }

    void Romaji()
    {
        for (std::uint8_t kana : cn::RomajiKana()) {
            // Dereferenced unchecked, which holds only while each code in RomajiKana has a slot.
            const RomajiSlot slot = *RomajiSlotFor(kana);
            // A romaji slot is one item: a single differing byte reports the offset and width of
            // the whole slot.
            Add(ConfigSection::Romaji, cn::RomajiKanaName(kana), RomajiText(m_a.image, slot),
                RomajiText(m_b.image, slot), Area::Image, slot.offset, slot.width);
        }
    }

    const ConverterConfig& m_a;
    const ConverterConfig& m_b;
    std::vector<ConfigChange> m_changes;
};

}  // namespace

std::vector<ConfigChange> Diff(const ConverterConfig& a, const ConverterConfig& b)
{
    return DiffBuilder(a, b).Build();
}

std::string JapaneseValue(const std::string& value)
{
    if (value == "on")
        return "オン";
    if (value == "off")
        return "オフ";
    if (value == "follows")
        return "連動";
    return value;
}

std::string JapaneseItem(const std::string& item)
{
    namespace cn = config_names;
    if (item == cn::kKeptByteName)
        return "変換器が保持するバイト";
    const auto& others = cn::OtherBitsItems();
    for (std::size_t i = 0; i < others.size(); ++i) {
        // The number is the place in OtherBitsItems, so that table must stay in option byte order;
        // its second entry gives 2.
        if (item == others[i].name)
            return "オプションバイト " + std::to_string(i + 1) + " のその他のビット";
    }
    for (const cn::Companion& companion : cn::Companions()) {
        if (item == companion.name)
            return std::string(companion.box->caption) + " の連動ビット";
    }
    return item;
}

std::string FormatChange(const ConfigChange& change, bool japanese)
{
    // Only the item and the values depend on the flag; the section name is Japanese in both forms.
    // A kept byte going from 0 to 1 reads 機能設定 "kept byte": 0x00 -> 0x01 by default.
    const auto word = [japanese](const std::string& value) { return japanese ? JapaneseValue(value) : value; };
    const std::string item = japanese ? JapaneseItem(change.item) : change.item;
    return std::string(SectionName(change.section)) + " \"" + item + "\": " + word(change.before) + " -> " +
           word(change.after);
}
