// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's keyboard reports: where a keyboard interface's report descriptor puts the
// keys in its input report, what one input report says is held, and the presses and
// releases that consecutive reports make. Plain C++, no device I/O.
//
// A keyboard is a top-level application collection of usage page 0x01 (Generic Desktop),
// usage 0x06 (Keyboard). Its input report (the first one of the collection that carries
// keys of usage page 0x07) may have a report ID; the keys are bit fields (the eight
// modifiers 0xE0..0xE7, or a bitmap of keys) and arrays of usage codes. The boot keyboard's
// report is one of these: a modifier byte, a reserved byte, six usage codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Where the keys lie in a keyboard's input report.
struct KeyboardLayout {
    std::uint8_t reportId = 0;  // 0: the reports carry no report ID
    std::size_t length = 0;     // bytes of a whole report, its report ID included

    // One key as one bit field (a modifier, or a key of a bitmap).
    struct Bit {
        std::uint32_t offset;  // in bits, from the start of the report's data (after the ID)
        std::uint8_t usage;
    };
    // Count fields of size bits each, every one holding a key by its index.
    struct Array {
        std::uint32_t offset;
        std::uint32_t size;
        std::uint32_t count;
        std::int32_t logicalMinimum;
        std::int32_t logicalMaximum;
        std::uint32_t usageMinimum;          // index i is usage usageMinimum + i ...
        std::vector<std::uint16_t> usages;   // ... or usages[i] when the descriptor listed them
    };
    std::vector<Bit> bits;
    std::vector<Array> arrays;
};

enum class KeyboardDescriptorError {
    None,
    NoKeyboard,  // no keyboard collection, or one whose input reports carry no keys
    TooLong,     // the keyboard's report would be longer than any HID report can be
};

struct KeyboardDescriptor {
    KeyboardDescriptorError error = KeyboardDescriptorError::None;
    KeyboardLayout layout;  // when error is None
};

// Reads items only within length bytes; a truncated item ends the walk.
KeyboardDescriptor ParseKeyboardDescriptor(const std::uint8_t* descriptor, std::size_t length);
// Whether the descriptor has a keyboard collection at all (with keys or not).
bool DeclaresKeyboard(const std::uint8_t* descriptor, std::size_t length);

// What is held: the modifier byte (bit n: usage 0xE0 + n) and the other keys' usage codes,
// ascending, each once.
struct KeyboardState {
    std::uint8_t modifiers = 0;
    std::vector<std::uint8_t> keys;

    bool operator==(const KeyboardState&) const = default;
};

enum class KeyboardReportError {
    None,
    OtherReport,  // a report of another report ID of the interface: not the keyboard's; ignore it
    WrongLength,  // not as long as the layout says
    RollOver,     // the keyboard reports too many keys at once (0x01 where keys go)
    KeyboardError,  // the keyboard reports a failure of its own (0x02 or 0x03 where keys go)
};

struct KeyboardReportResult {
    KeyboardReportError error = KeyboardReportError::None;
    KeyboardState state;  // when error is None
};

// One input report, whole (its report ID first when the layout has one). An array field
// holding a value outside its logical range holds no key. Usage codes that no key table row
// names are kept: what they are is for the reader to say.
KeyboardReportResult ParseKeyboardReport(const KeyboardLayout& layout, const std::uint8_t* report, std::size_t length);

// A key going down or up.
struct KeyEvent {
    std::uint8_t usage = 0;  // 0xE0..0xE7 for the modifiers
    bool pressed = false;
    std::uint8_t modifiers = 0;  // the modifier byte after the report

    bool operator==(const KeyEvent&) const = default;
};

// Presses and releases from consecutive states: what was held and is no longer is released,
// what is held and was not is pressed. In a report's events, releases come first (keys,
// then modifiers), then presses (modifiers, then keys), so that a key pressed with Shift
// sees Shift held.
class KeyTracker {
public:
    std::vector<KeyEvent> Update(const KeyboardState& state);
    const KeyboardState& State() const { return m_state; }
    // Forgets what was held, without events (a new reading starts with nothing held).
    void Reset() { m_state = {}; }

private:
    KeyboardState m_state;
};
