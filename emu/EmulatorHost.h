// SPDX-License-Identifier: GPL-2.0-or-later
// Puts one emulated converter under a folder ROOT, the way Linux shows a hidraw device:
//   ROOT/sys/class/hidraw/hidraw0/dev                       the node's device number, MAJOR:MINOR
//   ROOT/sys/class/hidraw/hidraw0/device/uevent             HID_ID=0003:00000AED:00000011
//   ROOT/sys/class/hidraw/hidraw0/device/report_descriptor  64-byte vendor input and output reports
//   ROOT/dev/hidraw0                                         symlink to a pseudo-terminal slave
// (hidraw0 is the default node name; a second converter under the same ROOT takes another.)
// The slave is in raw mode with VMIN = 64 and VTIME = 0, so a reader sees whole 64-byte
// replies and every byte value passes untouched. A background thread reads 65-byte requests
// (report ID 0 and the payload) from the master side and writes the converter's 64-byte
// replies back. Point NUBREL_SYSFS at SysfsRoot() and NUBREL_DEVDIR at DevRoot().
//
// The converter's keyboard interface, when asked for, is a second entry of the same vendor
// and product whose report descriptor declares a boot keyboard (EmulatedKeyboard), on the
// next node number, or on the first one with the settings node after it. Its node is a
// pseudo-terminal too, with VMIN = 8: Type() writes the 8-byte reports of what the converter
// types, each whole, and a reader that reads 8 bytes at a time takes them one by one. What is
// typed while nobody reads waits in the node's queue (a reader drops it when it opens, as
// a real node would never have handed it over).
//
// Every public member is thread-safe (the converter's controls come from ServedConverter).
// Construction plugs the converter in.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emu/EmulatedKeyboard.h"
#include "emu/ServedConverter.h"

class EmulatorHost : public ServedConverter {
public:
    // Creates ROOT and the folders under it as needed and plugs the converter in.
    // Throws std::runtime_error (with the reason) when the tree or the pseudo-terminal
    // cannot be made.
    // nodeName is the first node's name, hidrawN: the settings node's, or with the keyboard
    // interface before it the keyboard node's (the settings node is then hidrawN+1).
    explicit EmulatorHost(const std::string& root, const EmulatedConverter& converter = EmulatedConverter(),
                           const std::string& nodeName = kNodeName,
                           KeyboardInterface keyboard = KeyboardInterface::None);
    // Unplugs and removes every file and folder the host created (folders only if empty).
    ~EmulatorHost();
    EmulatorHost(const EmulatorHost&) = delete;
    EmulatorHost& operator=(const EmulatorHost&) = delete;

    // Removes the sysfs entry and the node, then closes the pseudo-terminal: the program's
    // reads and writes on a node it still has open fail at once (end of file, EIO or a
    // hang-up in poll). Does nothing when unplugged.
    void Unplug();
    // A fresh pseudo-terminal and fresh entries. Does nothing when plugged. Throws
    // std::runtime_error when they cannot be made.
    void Plug();
    bool IsPlugged() const;

    // Absolute paths: ROOT/sys, ROOT/dev and the settings node ROOT/dev/hidraw0.
    std::string SysfsRoot() const { return m_sysfsRoot; }
    std::string DevRoot() const { return m_devRoot; }
    std::string DevicePath() const { return m_devRoot + "/" + m_settings.name; }
    // The keyboard interface's node; empty when the host shows none.
    std::string KeyboardPath() const { return m_keyboard.name.empty() ? std::string() : m_devRoot + "/" + m_keyboard.name; }

    // Sends the reports the converter types for the strokes, from its stored record and
    // image, on the keyboard node. Gives false when there is no keyboard node, the host is
    // unplugged, or the node's queue stays full for a second (the rest is then not sent).
    bool Type(const std::vector<emukeyboard::Stroke>& strokes);
    // Sends reports as they are (a test's odd reports).
    bool SendKeyboardReports(const std::vector<std::vector<std::uint8_t>>& reports);

    static constexpr const char* kNodeName = "hidraw0";
    static constexpr const char* kHidId = "0003:00000AED:00000011";
    // Vendor usage page, one application collection with a 64-byte input report and a
    // 64-byte output report, no report IDs.
    static const std::vector<std::uint8_t>& ReportDescriptor();

private:
    // One hidraw entry and its node, a pseudo-terminal.
    struct Node {
        std::string name;      // hidrawN; empty: not shown
        std::string entryDir;  // ROOT/sys/class/hidraw/NODE
        int master = -1;
        int slave = -1;  // held open so the master never sees a hang-up when the program closes
    };

    void PlugLocked();
    void UnplugLocked();
    void MakeNode(Node& node, const std::vector<std::uint8_t>& descriptor, std::size_t reportLength);
    void RemoveNode(Node& node);
    void Serve(int master, int wake);
    void HandleRequest(int master, int wake, const std::uint8_t* report);

    std::string m_sysfsRoot;
    std::string m_devRoot;
    std::vector<std::string> m_createdDirs;  // in creation order

    mutable std::mutex m_plugMutex;  // plug state below
    bool m_plugged = false;
    Node m_settings;
    Node m_keyboard;
    bool m_keyboardFirst = false;  // the keyboard node has the lower number
    int m_wake = -1;   // eventfd that stops the serving thread
    std::thread m_thread;
};
