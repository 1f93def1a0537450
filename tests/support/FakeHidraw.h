// SPDX-License-Identifier: GPL-2.0-or-later
// Hand-made converters for the link tests and benchmarks: hidraw entries written into a fake
// sysfs tree, the environment seam that points the link at it, and a scripted peer that
// serves a pseudo-terminal device node with canned replies. On Windows the scripted peer
// serves a named pipe instead (ScriptedPeerWin.h), and the sysfs helpers are not there.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/EnvVar.h"
#include "support/FileText.h"

namespace testsupport {

// Points NUBREL_SYSFS and NUBREL_DEVDIR at other folders for the life of the object.
class EnvOverride {
public:
    EnvOverride(const std::string& sysfs, const std::string& dev)
        : m_sysfs("NUBREL_SYSFS", sysfs), m_dev("NUBREL_DEVDIR", dev)
    {
    }

private:
    testsupport::EnvVar m_sysfs;
    testsupport::EnvVar m_dev;
};

// A vendor-defined interface with one unnumbered input report and one unnumbered output
// report of the given payload lengths (at most 255 bytes each).
inline std::vector<std::uint8_t> VendorDescriptor(int inputBytes, int outputBytes)
{
    return {
        0x06, 0x00, 0xFF,  // Usage Page (vendor)
        0x09, 0x01,        // Usage (1)
        0xA1, 0x01,        // Collection (Application)
        0x75, 0x08,        //   Report Size (8)
        0x95, static_cast<std::uint8_t>(inputBytes),  // Report Count
        0x81, 0x02,        //   Input
        0x95, static_cast<std::uint8_t>(outputBytes),  // Report Count
        0x91, 0x02,        //   Output
        0xC0,              // End Collection
    };
}

// A boot keyboard: a modifier byte, a reserved byte and six usage codes (0..maximum) as input,
// the five LEDs as output; the reports carry the report ID when it is not 0.
inline std::vector<std::uint8_t> BootKeyboardDescriptor(std::uint8_t reportId = 0, std::uint8_t maximum = 0xFF)
{
    std::vector<std::uint8_t> d = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01};  // Generic Desktop, Keyboard, Application
    if (reportId != 0)
        d.insert(d.end(), {0x85, reportId});
    d.insert(d.end(), {
        0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,  // the modifiers 0xE0..0xE7, one bit each
        0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
        0x95, 0x01, 0x75, 0x08, 0x81, 0x03,                          // the reserved byte
        0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05,  // the LEDs
        0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x03,
        0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x26, maximum, 0x00,    // six keys
        0x05, 0x07, 0x19, 0x00, 0x2A, maximum, 0x00, 0x81, 0x00,
        0xC0,
    });
    return d;
}

inline std::string HidId(unsigned vendor, unsigned product)
{
    char text[32];
    std::snprintf(text, sizeof text, "0003:%08X:%08X", vendor, product);
    return text;
}

#ifndef _WIN32

// A pseudo-terminal pair in raw mode with VMIN = vmin: the slave stands for a hidraw node
// (a character device), the master for the device's side of it.
class PtyPair {
public:
    explicit PtyPair(int vmin = 64)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            throw std::runtime_error("cannot open a pseudo-terminal");
        char slaveName[128];
        if (::ptsname_r(m_master, slaveName, sizeof slaveName) != 0)
            throw std::runtime_error("cannot name the pseudo-terminal");
        m_slaveName = slaveName;
        m_slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0)
            throw std::runtime_error("cannot set up the pseudo-terminal");
        ::cfmakeraw(&tio);
        tio.c_cc[VMIN] = static_cast<cc_t>(vmin);
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ~PtyPair()
    {
        ::close(m_master);
        ::close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int Master() const { return m_master; }
    const std::string& SlaveName() const { return m_slaveName; }
    // The slave's device number as sysfs writes it: "MAJOR:MINOR".
    std::string DevText() const
    {
        struct stat st {};
        ::fstat(m_slave, &st);
        return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "\n";
    }
    // Everything written to the slave so far (waits for nothing).
    std::vector<std::uint8_t> TakeWritten() const
    {
        std::vector<std::uint8_t> bytes;
        for (;;) {
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, 0) <= 0 || (pfd.revents & POLLIN) == 0)
                return bytes;
            std::uint8_t chunk[512];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                return bytes;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slaveName;
};

// A fake sysfs tree SYSFS/class/hidraw/NAME/{dev,device/uevent,device/report_descriptor}
// beside a device folder DEV. Nothing is created for a part given as std::nullopt.
class FakeSysfs {
public:
    explicit FakeSysfs(const std::string& root) : m_sysfs(root + "/sys"), m_dev(root + "/dev")
    {
        std::filesystem::create_directories(m_sysfs + "/class/hidraw");
        std::filesystem::create_directories(m_dev);
    }
    const std::string& Sysfs() const { return m_sysfs; }
    const std::string& Dev() const { return m_dev; }
    std::string EntryDir(const std::string& name) const { return m_sysfs + "/class/hidraw/" + name + "/device"; }

    void AddEntry(const std::string& name, const std::optional<std::string>& uevent,
                  const std::optional<std::vector<std::uint8_t>>& descriptor = std::nullopt) const
    {
        const std::string dir = EntryDir(name);
        std::filesystem::create_directories(dir);
        if (uevent)
            WriteText(dir + "/uevent", *uevent);
        if (descriptor)
            WriteBytes(dir + "/report_descriptor", *descriptor);
    }
    // The entry's `dev` attribute: the device number its node must have.
    void SetDev(const std::string& name, const std::string& devText) const
    {
        WriteText(m_sysfs + "/class/hidraw/" + name + "/dev", devText);
    }
    // A converter entry whose node DEV/NAME is a symlink to the pty's slave.
    void AddPtyDevice(const std::string& name, const PtyPair& pty, const std::vector<std::uint8_t>& descriptor,
                      const std::string& hidId = HidId(0x0AED, 0x0011)) const
    {
        AddDevice(name, hidId, descriptor);
        SetDev(name, pty.DevText());
        std::filesystem::create_symlink(pty.SlaveName(), m_dev + "/" + name);
    }
    // An entry with the uevent lines the kernel writes for a HID device.
    void AddDevice(const std::string& name, const std::string& hidId,
                   const std::optional<std::vector<std::uint8_t>>& descriptor = std::nullopt) const
    {
        AddEntry(name, "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=test\nHID_PHYS=usb-0000:00:14.0-1/input0\n",
                 descriptor);
    }

private:
    std::string m_sysfs;
    std::string m_dev;
};

// One converter entry hidraw0 whose device node is a pseudo-terminal in raw mode with
// VMIN equal to the input payload length, served by a thread. Each request (report ID and
// output payload) is recorded and handed to the script, whose answer goes back as one input
// report (padded with zeros); no answer means silence. The environment seam points at the
// tree for the peer's life.
class ScriptedPeer {
public:
    using Payload = std::array<std::uint8_t, 64>;
    using Script = std::function<std::optional<Payload>(const Payload& request)>;

    ScriptedPeer(const std::string& root, Script script, int inputBytes = 64, int outputBytes = 64)
        : m_tree(root), m_env(m_tree.Sysfs(), m_tree.Dev()), m_script(std::move(script)), m_pty(inputBytes),
          m_inputBytes(inputBytes), m_outputBytes(outputBytes)
    {
        if (::pipe2(m_stop, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        m_tree.AddPtyDevice("hidraw0", m_pty, VendorDescriptor(inputBytes, outputBytes));
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptedPeer()
    {
        const char stop = 0;
        while (::write(m_stop[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::string NodePath() const { return m_tree.Dev() + "/hidraw0"; }
    const FakeSysfs& Tree() const { return m_tree; }

    // Sends extra as an input report just ahead of the next reply (from the script, during
    // the exchange it answers): a stale reply that arrives in front of the request's own.
    void SendAhead(const Payload& extra)
    {
        std::lock_guard lock(m_mutex);
        m_ahead.push_back(extra);
    }

    // Every report received so far, whole: report ID first, then the output payload.
    std::vector<std::vector<std::uint8_t>> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Serve()
    {
        std::vector<std::uint8_t> report;
        const std::size_t reportLength = static_cast<std::size_t>(m_outputBytes) + 1;
        for (;;) {
            pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {m_pty.Master(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents != 0)
                return;
            std::uint8_t chunk[512];
            const ssize_t n = ::read(m_pty.Master(), chunk, sizeof chunk);
            if (n <= 0)
                continue;
            report.insert(report.end(), chunk, chunk + n);
            while (report.size() >= reportLength) {
                const std::vector<std::uint8_t> one(report.begin(), report.begin() + static_cast<long>(reportLength));
                report.erase(report.begin(), report.begin() + static_cast<long>(reportLength));
                Payload request{};
                std::copy_n(one.begin() + 1, std::min<std::size_t>(request.size(), one.size() - 1), request.begin());
                {
                    std::lock_guard lock(m_mutex);
                    m_requests.push_back(one);
                }
                const std::optional<Payload> reply = m_script(request);
                if (!reply)
                    continue;
                std::vector<Payload> replies;
                {
                    std::lock_guard lock(m_mutex);
                    replies.swap(m_ahead);
                }
                replies.push_back(*reply);
                for (const Payload& one : replies) {
                    std::vector<std::uint8_t> input(static_cast<std::size_t>(m_inputBytes), 0);
                    std::copy_n(one.begin(), std::min<std::size_t>(one.size(), input.size()), input.begin());
                    if (::write(m_pty.Master(), input.data(), input.size()) != static_cast<ssize_t>(input.size()))
                        return;
                }
            }
        }
    }

    FakeSysfs m_tree;
    EnvOverride m_env;
    Script m_script;
    PtyPair m_pty;
    int m_inputBytes;
    int m_outputBytes;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_requests;
    std::vector<Payload> m_ahead;
};

#endif  // !_WIN32

}  // namespace testsupport

#ifdef _WIN32
#include "support/ScriptedPeerWin.h"
#endif
