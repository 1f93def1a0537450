// SPDX-License-Identifier: GPL-2.0-or-later
// Reads the converter's own keyboard reports: what the converter types, before the PC's
// layout or input method sees it.
//
// The converter is a USB keyboard as well as the settings interface; its keyboard interface
// has the same vendor and product and a report descriptor that declares a keyboard. On
// Linux it is the hidraw node found beside the settings node through the same sysfs seam
// ($NUBREL_SYSFS, $NUBREL_DEVDIR); it is opened read-only and never locked, so the system
// and the settings link go on as before. On Windows the system keeps keyboards to itself
// (the program reads them through Raw Input); only the emulated converter's keyboard pipe,
// named by $NUBREL_WIN_KEYBOARD_PIPE, is read here.
//
// Nothing is read unless asked: a reader holds the interface open from Open to Close, and
// each Read waits a bounded time. Not thread-safe; one thread (a worker that polls Read
// and hands the events up) drives a reader.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/HidDevice.h"
#include "link/KeyboardReport.h"
#include "link/LinkStatus.h"

class KeyboardReader {
public:
    KeyboardReader();
    ~KeyboardReader();
    KeyboardReader(const KeyboardReader&) = delete;
    KeyboardReader& operator=(const KeyboardReader&) = delete;

    // The path of the converter's keyboard interface, or nothing.
    static std::optional<std::string> Find(int vendorId, int productId);

    // Opens the interface at path read-only and learns its report layout; what had arrived
    // before is dropped (it was typed before anyone asked). Closes what was open first.
    // NotAKeyboard when its descriptor declares no keyboard (nothing is then read).
    LinkStatus Open(const std::string& path);
    // Find with the converter's vendor and product, then Open; NotFound when there is none.
    LinkStatus OpenFirst();
    void Close();
    bool IsOpen() const { return m_native != nullptr; }
    const std::string& Path() const { return m_path; }
    const KeyboardLayout& Layout() const { return m_layout; }

    // A report that could not be taken as the layout says; it changed nothing.
    struct Problem {
        KeyboardReportError error = KeyboardReportError::None;
        std::size_t length = 0;  // of the report as it came
    };
    struct Batch {
        LinkStatus status;               // fails when the interface went away (it is then closed)
        std::vector<KeyEvent> events;    // in the order they happened
        std::vector<Problem> problems;   // wrong lengths, rollover and error reports
        std::size_t reports = 0;         // reports read
    };
    // Waits up to `wait` for the first report, then takes every report that has arrived
    // meanwhile (at most a few dozen) and gives the presses and releases they make.
    Batch Read(std::chrono::milliseconds wait);

    // What is held now, as the last good report said.
    const KeyboardState& State() const { return m_tracker.State(); }

private:
    std::unique_ptr<CHidDevice::Native, CHidDevice::NativeDeleter> m_native;
    std::string m_path;
    KeyboardLayout m_layout;
    KeyTracker m_tracker;
    std::vector<std::uint8_t> m_buffer;
};
