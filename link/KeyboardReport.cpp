// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/KeyboardReport.h"

#include <algorithm>
#include <map>

#include "link/ReportItems.h"

namespace {

using reportitems::Item;
using reportitems::kGlobal;
using reportitems::kLocal;
using reportitems::kMain;

// Main items.
constexpr int kTagInput = 0x8;
constexpr int kTagCollection = 0xA;
constexpr int kTagEndCollection = 0xC;
// Global items.
constexpr int kTagUsagePage = 0x0;
constexpr int kTagLogicalMinimum = 0x1;
constexpr int kTagLogicalMaximum = 0x2;
constexpr int kTagReportSize = 0x7;
constexpr int kTagReportId = 0x8;
constexpr int kTagReportCount = 0x9;
constexpr int kTagPush = 0xA;
constexpr int kTagPop = 0xB;
// Local items.
constexpr int kTagUsage = 0x0;
constexpr int kTagUsageMinimum = 0x1;
constexpr int kTagUsageMaximum = 0x2;

// Caps how far a descriptor can grow the saved stack: a push at depth 32 is ignored and the
// current globals stay as they are.
constexpr std::size_t kMaxPushDepth = 32;
constexpr std::uint32_t kInputConstant = 0x01;
constexpr std::uint32_t kInputVariable = 0x02;
constexpr std::uint32_t kCollectionApplication = 0x01;

constexpr std::uint32_t kPageGenericDesktop = 0x01;
constexpr std::uint32_t kUsageKeyboard = 0x06;
constexpr std::uint32_t kPageKeyboard = 0x07;

// No HID report is longer than this (the same bound the transport keeps), in bits.
constexpr std::uint64_t kMaxReportBits = 4096ull * 8;
// ReadBits returns 32 bits, so a wider field could not be held whole.
constexpr std::uint32_t kMaxFieldBits = 32;

// Usage codes that stand for a keyboard's state, not a key.
constexpr std::uint32_t kErrorRollOver = 0x01;
constexpr std::uint32_t kPostFail = 0x02;
constexpr std::uint32_t kErrorUndefined = 0x03;

// These values carry over from one main item to the next until replaced, and a push or pop moves
// all six together.
struct Globals {
    std::uint32_t usagePage = 0;
    std::int32_t logicalMinimum = 0;
    std::int32_t logicalMaximum = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// A usage as a local item gives it: with its page when the item carried one (4 bytes).
struct Usage {
    std::uint32_t page;
    std::uint32_t id;
};

// These describe only the next main item. The range ends are optional so that a usage of 0 can be
// told from one that was not given.
struct Locals {
    std::vector<Usage> usages;
    std::optional<Usage> minimum;
    std::optional<Usage> maximum;
};

// A 4-byte value 0x00070004 gives page 0x07 and usage 0x04. A shorter item takes the page in force
// when it is read, so a usage page item that follows does not change it.
Usage UsageOf(const Item& item, std::uint32_t page)
{
    if (item.size == 4)
        return {item.value >> 16, item.value & 0xFFFF};
    return {page, item.value};
}

// The descriptor walk shared by both questions: globals with push and pop, locals cleared
// after each main item, the top-level collection being read, and each report ID's running
// input length. Calls onInput for each Input item inside a keyboard collection.
class Walker {
public:
    // onInput gets the globals, the locals, the item's flags and the field's bit offset before the
    // field itself is counted. Nothing is reset at the start, so a Walker serves one descriptor
    // only.
    template <typename OnInput>
    void Run(const std::uint8_t* descriptor, std::size_t length, OnInput onInput)
    {
        reportitems::Walk(descriptor, length, [&](const Item& item) {
            if (item.type == kGlobal)
                Global(item);
            else if (item.type == kLocal)
                Local(item);
            else if (item.type == kMain)
                Main(item, onInput);
        });
    }
    bool sawKeyboard = false;

private:
    void Global(const Item& item)
    {
        switch (item.tag) {
        case kTagUsagePage: m_globals.usagePage = item.value; break;
        case kTagLogicalMinimum: m_globals.logicalMinimum = item.signedValue; break;
        // The choice depends on the minimum having been read first: 0xFF in one byte is 255 after
        // a minimum of 0, but -1 after a minimum of -127.
        case kTagLogicalMaximum:
            // A maximum written without its sign bit set is positive even in one byte (0xFF),
            // when the minimum is not negative.
            m_globals.logicalMaximum = m_globals.logicalMinimum >= 0 ? static_cast<std::int32_t>(item.value)
                                                                     : item.signedValue;
            break;
        case kTagReportSize: m_globals.reportSize = item.value; break;
        case kTagReportId: m_globals.reportId = item.value; break;
        case kTagReportCount: m_globals.reportCount = item.value; break;
        case kTagPush:
            if (m_stack.size() < kMaxPushDepth)
                m_stack.push_back(m_globals);
            break;
        case kTagPop:
            // A pop without a matching push leaves the globals unchanged.
            if (!m_stack.empty()) {
                m_globals = m_stack.back();
                m_stack.pop_back();
            }
            break;
        default: break;
        }
    }

    void Local(const Item& item)
    {
        switch (item.tag) {
        case kTagUsage:
            if (m_locals.usages.size() < 4096)
                m_locals.usages.push_back(UsageOf(item, m_globals.usagePage));
            break;
        case kTagUsageMinimum: m_locals.minimum = UsageOf(item, m_globals.usagePage); break;
        case kTagUsageMaximum: m_locals.maximum = UsageOf(item, m_globals.usagePage); break;
        default: break;
        }
    }

    template <typename OnInput>
    void Main(const Item& item, OnInput& onInput)
    {
        if (item.tag == kTagCollection) {
            // Only the outermost collection decides; nested ones inherit its answer, so keys
            // grouped in an inner collection still count.
            if (m_depth == 0) {
                const std::optional<Usage> usage =
                    !m_locals.usages.empty() ? std::optional<Usage>(m_locals.usages.front()) : m_locals.minimum;
                m_inKeyboard = item.value == kCollectionApplication && usage && usage->page == kPageGenericDesktop &&
                               usage->id == kUsageKeyboard;
                // Stays set after the collection closes, unlike m_inKeyboard, because
                // DeclaresKeyboard asks once the walk is over.
                sawKeyboard = sawKeyboard || m_inKeyboard;
            }
            ++m_depth;
        } else if (item.tag == kTagEndCollection) {
            // A surplus end item at depth 0 is ignored, so the depth never goes negative.
            if (m_depth > 0 && --m_depth == 0)
                m_inKeyboard = false;
        } else if (item.tag == kTagInput) {
            // Both factors can use all 32 bits, so the product is formed in 64.
            const std::uint64_t bits = static_cast<std::uint64_t>(m_globals.reportSize) * m_globals.reportCount;
            // A report ID seen for the first time starts at 0. Constant fields and those of other
            // collections advance the offset too, though they are not handed on: after 8 modifier
            // bits and 8 reserved bits, the key codes start at bit 16.
            std::uint64_t& offset = m_inputBits[m_globals.reportId];
            if (m_inKeyboard && (item.value & kInputConstant) == 0)
                onInput(m_globals, m_locals, item.value, offset);
            // The ceiling keeps the sum from wrapping, yet lies above kMaxReportBits, so an
            // oversized report is still recognised as such.
            offset = std::min(offset + bits, kMaxReportBits * 2);
        }
        // Runs for every main item, collections included, so a collection's usage does not leak
        // into the first field inside it.
        m_locals = {};
    }

    Globals m_globals;
    std::vector<Globals> m_stack;
    Locals m_locals;
    int m_depth = 0;
    bool m_inKeyboard = false;
    std::map<std::uint32_t, std::uint64_t> m_inputBits;

public:
    std::uint64_t InputBits(std::uint32_t reportId) const
    {
        const auto it = m_inputBits.find(reportId);
        return it == m_inputBits.end() ? 0 : it->second;
    }
};

// The unsigned value of size bits (at most 32) at a bit offset of data.
std::uint32_t ReadBits(const std::uint8_t* data, std::uint32_t offset, std::uint32_t size)
{
    // Bits are numbered from the lowest of each byte, and the first one read becomes bit 0 of the
    // value: 8 bits at offset 16 are exactly data[2]. There is no bounds check, so the caller must
    // know that offset + size lies within data.
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < size; ++i) {
        const std::uint32_t bit = offset + i;
        value |= static_cast<std::uint64_t>((data[bit / 8] >> (bit % 8)) & 1u) << i;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

bool DeclaresKeyboard(const std::uint8_t* descriptor, std::size_t length)
{
    Walker walker;
    walker.Run(descriptor, length, [](const Globals&, const Locals&, std::uint32_t, std::uint64_t) {});
    return walker.sawKeyboard;
}

KeyboardDescriptor ParseKeyboardDescriptor(const std::uint8_t* descriptor, std::size_t length)
{
    KeyboardDescriptor result;
    KeyboardLayout& layout = result.layout;
    std::optional<std::uint32_t> reportId;
    // Remembered rather than reported at once: an oversized field is only fatal when no other
    // field yields keys.
    bool tooLong = false;

    Walker walker;
    walker.Run(descriptor, length, [&](const Globals& g, const Locals& l, std::uint32_t flags, std::uint64_t offset) {
        if (reportId && *reportId != g.reportId)
            return;  // the keyboard's keys are in its first report that has any
        const bool listed = !l.usages.empty();
        // A field's page is that of its first listed usage, else of its usage minimum, else the
        // current global page.
        const std::uint32_t page = listed ? l.usages.front().page : l.minimum ? l.minimum->page : g.usagePage;
        if (page != kPageKeyboard || g.reportSize == 0 || g.reportCount == 0)
            return;
        // Checked in 64 bits before the offset is narrowed to 32 below.
        if (g.reportSize > kMaxFieldBits ||
            offset + static_cast<std::uint64_t>(g.reportSize) * g.reportCount > kMaxReportBits) {
            tooLong = true;
            return;
        }
        // Set only once a field is accepted, so an earlier report without keys does not claim the
        // layout.
        reportId = g.reportId;
        const std::uint32_t minimum = l.minimum ? l.minimum->id : 0;
        const std::uint32_t maximum = l.maximum ? l.maximum->id : minimum;
        // In a variable item each field is one usage. With minimum 0xE0, maximum 0xE7 and eight
        // 1-bit fields at offset 0, field 3 becomes offset 3, usage 0xE3. When there are more
        // fields than usages, the last usage repeats.
        if (flags & kInputVariable) {
            for (std::uint32_t i = 0; i < g.reportCount; ++i) {
                std::uint32_t usage;
                if (listed)
                    usage = l.usages[std::min<std::size_t>(i, l.usages.size() - 1)].id;
                else
                    usage = std::min(minimum + i, maximum);
                if (usage <= 0xFF && g.reportSize >= 1)
                    layout.bits.push_back(
                        {static_cast<std::uint32_t>(offset) + i * g.reportSize, static_cast<std::uint8_t>(usage)});
            }
        } else {
            // An array field holds an index rather than a key state, so the logical range is kept
            // to turn its value into a usage when a report arrives.
            KeyboardLayout::Array array{static_cast<std::uint32_t>(offset), g.reportSize, g.reportCount,
                                        g.logicalMinimum, g.logicalMaximum, minimum, {}};
            if (listed) {
                for (const Usage& usage : l.usages)
                    array.usages.push_back(static_cast<std::uint16_t>(std::min<std::uint32_t>(usage.id, 0xFFFF)));
            }
            layout.arrays.push_back(std::move(array));
        }
    });

    if (tooLong && !reportId) {
        result.error = KeyboardDescriptorError::TooLong;
        return result;
    }
    if (!reportId) {
        result.error = KeyboardDescriptorError::NoKeyboard;
        return result;
    }
    // Taken after the walk, so it includes padding and other fields that follow the keys.
    const std::uint64_t bits = walker.InputBits(*reportId);
    if (bits > kMaxReportBits || *reportId > 0xFF) {
        result.error = KeyboardDescriptorError::TooLong;
        return result;
    }
    layout.reportId = static_cast<std::uint8_t>(*reportId);
    // Bits round up to whole bytes: 8 + 8 + 48 = 64 bits give 8 bytes, or 9 with a report ID in
    // front.
    layout.length = static_cast<std::size_t>((bits + 7) / 8) + (layout.reportId != 0 ? 1 : 0);
    return result;
}

KeyboardReportResult ParseKeyboardReport(const KeyboardLayout& layout, const std::uint8_t* report, std::size_t length)
{
    KeyboardReportResult result;
    // Comes before the length check, since another report may well have another length. An empty
    // report falls through to WrongLength.
    if (layout.reportId != 0 && length >= 1 && report[0] != layout.reportId) {
        result.error = KeyboardReportError::OtherReport;
        return result;
    }
    // The exact match is what keeps ReadBits inside the report, as the layout's offsets all lie
    // below this length. A default layout, with length 0, accepts nothing.
    if (length != layout.length || layout.length == 0) {
        result.error = KeyboardReportError::WrongLength;
        return result;
    }
    const std::uint8_t* data = report + (layout.reportId != 0 ? 1 : 0);  // the keys, after the ID

    bool rollOver = false;
    bool failure = false;
    KeyboardState& state = result.state;
    // Bit fields and arrays both end here, so a modifier sent as an array code lands in the
    // modifier byte too: 0xE1 sets 0x02. Usage 0 means no key.
    const auto take = [&](std::uint32_t usage) {
        if (usage == 0 || usage > 0xFF)
            return;
        if (usage == kErrorRollOver)
            rollOver = true;
        else if (usage == kPostFail || usage == kErrorUndefined)
            failure = true;
        else if (usage >= 0xE0 && usage <= 0xE7)
            state.modifiers |= static_cast<std::uint8_t>(1u << (usage - 0xE0));
        else
            state.keys.push_back(static_cast<std::uint8_t>(usage));
    };
    for (const KeyboardLayout::Bit& bit : layout.bits) {
        // Only the lowest bit of the field is looked at, even when the field is wider.
        if (ReadBits(data, bit.offset, 1) != 0)
            take(bit.usage);
    }
    for (const KeyboardLayout::Array& array : layout.arrays) {
        for (std::uint32_t i = 0; i < array.count; ++i) {
            const std::uint32_t raw = ReadBits(data, array.offset + i * array.size, array.size);
            std::int64_t value = raw;
            // With a minimum of -127, an 8-bit 0xFF becomes 255 - 256 = -1. With a minimum of 0 it
            // stays 255.
            if (array.logicalMinimum < 0 && array.size < 32 && (raw >> (array.size - 1)) != 0)
                value -= std::int64_t{1} << array.size;  // a negative value, sign-extended
            else if (array.logicalMinimum < 0 && array.size == 32)
                value = static_cast<std::int32_t>(raw);
            if (value < array.logicalMinimum || value > array.logicalMaximum)
                continue;  // out of range: no key in this field
            // The index counts from the logical minimum: with a minimum of 1, the value 1 picks
            // usages[0].
            const std::uint64_t index = static_cast<std::uint64_t>(value - array.logicalMinimum);
            if (!array.usages.empty())
                take(index < array.usages.size() ? array.usages[index] : 0);
            else
                take(static_cast<std::uint32_t>(std::min<std::uint64_t>(array.usageMinimum + index, 0xFFFFFFFF)));
        }
    }
    // Whatever was gathered before the error code is thrown away, since such a report does not
    // tell what is held. Roll-over wins when both kinds appear.
    if (rollOver || failure) {
        result.error = rollOver ? KeyboardReportError::RollOver : KeyboardReportError::KeyboardError;
        result.state = {};
        return result;
    }
    // KeyTracker searches these keys by bisection, so they must be sorted. A key found in both a
    // bitmap and an array would otherwise appear twice.
    std::sort(state.keys.begin(), state.keys.end());
    state.keys.erase(std::unique(state.keys.begin(), state.keys.end()), state.keys.end());
    return result;
}

// Going from Shift (0x02) and key 0x04 to key 0x05 alone gives release 0x04, release 0xE1, press
// 0x05, each with modifiers 0. Both states must have sorted keys.
std::vector<KeyEvent> KeyTracker::Update(const KeyboardState& state)
{
    std::vector<KeyEvent> events;
    // A reference, not a copy, so m_state must not be assigned until the last comparison is done.
    const KeyboardState& old = m_state;
    for (std::uint8_t key : old.keys) {
        if (!std::binary_search(state.keys.begin(), state.keys.end(), key))
            events.push_back({key, false, state.modifiers});
    }
    // From 0x03 to 0x06, released is 0x01 and pressed is 0x04; bit 1, held in both, makes no
    // event.
    const std::uint8_t released = old.modifiers & static_cast<std::uint8_t>(~state.modifiers);
    const std::uint8_t pressed = state.modifiers & static_cast<std::uint8_t>(~old.modifiers);
    for (int bit = 0; bit < 8; ++bit) {
        if (released & (1u << bit))
            events.push_back({static_cast<std::uint8_t>(0xE0 + bit), false, state.modifiers});
    }
    for (int bit = 0; bit < 8; ++bit) {
        if (pressed & (1u << bit))
            events.push_back({static_cast<std::uint8_t>(0xE0 + bit), true, state.modifiers});
    }
    for (std::uint8_t key : state.keys) {
        if (!std::binary_search(old.keys.begin(), old.keys.end(), key))
            events.push_back({key, true, state.modifiers});
    }
    m_state = state;
    return events;
}
