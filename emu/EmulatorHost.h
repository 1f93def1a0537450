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
// Every public member is thread-safe (the converter's controls come from ServedConverter).
// Construction plugs the converter in.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emu/ServedConverter.h"

class EmulatorHost : public ServedConverter {
public:
    // Creates ROOT and the folders under it as needed and plugs the converter in.
    // Throws std::runtime_error (with the reason) when the tree or the pseudo-terminal
    // cannot be made.
    explicit EmulatorHost(const std::string& root, const EmulatedConverter& converter = EmulatedConverter(),
                           const std::string& nodeName = kNodeName);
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

    // Absolute paths: ROOT/sys, ROOT/dev and the node ROOT/dev/hidraw0.
    std::string SysfsRoot() const { return m_sysfsRoot; }
    std::string DevRoot() const { return m_devRoot; }
    std::string DevicePath() const { return m_devRoot + "/" + m_nodeName; }

    static constexpr const char* kNodeName = "hidraw0";
    static constexpr const char* kHidId = "0003:00000AED:00000011";
    // Vendor usage page, one application collection with a 64-byte input report and a
    // 64-byte output report, no report IDs.
    static const std::vector<std::uint8_t>& ReportDescriptor();

private:
    void PlugLocked();
    void UnplugLocked();
    void RemoveEntries();
    void Serve(int master, int wake);
    void HandleRequest(int master, int wake, const std::uint8_t* report);

    std::string m_nodeName;
    std::string m_sysfsRoot;
    std::string m_devRoot;
    std::string m_entryDir;             // ROOT/sys/class/hidraw/NODE
    std::vector<std::string> m_createdDirs;  // in creation order

    mutable std::mutex m_plugMutex;  // plug state below
    bool m_plugged = false;
    int m_master = -1;
    int m_slave = -1;  // held open so the master never sees a hang-up when the program closes
    int m_wake = -1;   // eventfd that stops the serving thread
    std::thread m_thread;
};
