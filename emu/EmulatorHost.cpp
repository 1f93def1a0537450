// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/EmulatorHost.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "format/SafeFile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRequestLength = 65;  // report ID 0 and the 64-byte payload
constexpr std::size_t kReplyLength = 64;    // unnumbered input report
// How long a reply may wait for room in the node's input queue before it is dropped.
constexpr int kReplyWriteTimeoutMs = 1000;
// Pause after the master reports a hang-up or an error, so the thread does not spin.
constexpr int kHangupPauseMs = 50;

[[noreturn]] void Fail(const std::string& what, int err)
{
    throw std::runtime_error("converter emulator: " + what + ": " + std::strerror(err));
}

// Writes a file of the fake sysfs entry whole (under a temporary name, then renamed), so a
// reader never sees it half written.
void WriteEntryFile(const std::string& path, std::string_view content)
{
    std::string error;
    if (!WriteFileSafely(path, content, &error))
        throw std::runtime_error("converter emulator: " + error);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits until fd (when not negative) is ready for events or the wake eventfd fires.
// Gives the revents of fd (0 on time-out), or -1 when woken or on a poll error.
int WaitFor(int fd, short events, int wake, int timeoutMs)
{
    for (;;) {
        pollfd fds[2] = {{wake, POLLIN, 0}, {fd, events, 0}};  // poll skips a negative fd
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (fds[0].revents & POLLIN))
            return -1;
        return fds[1].revents;
    }
}

}  // namespace

const std::vector<std::uint8_t>& EmulatorHost::ReportDescriptor()
{
    static const std::vector<std::uint8_t> descriptor = {
        0x06, 0x00, 0xFF,  // Usage Page (vendor defined 0xFF00)
        0x09, 0x01,        // Usage (1)
        0xA1, 0x01,        // Collection (Application)
        0x09, 0x02,        //   Usage (2)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x40,        //   Report Count (64)
        0x81, 0x02,        //   Input (Data, Variable, Absolute)
        0x09, 0x03,        //   Usage (3)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x40,        //   Report Count (64)
        0x91, 0x02,        //   Output (Data, Variable, Absolute)
        0xC0,              // End Collection
    };
    return descriptor;
}

EmulatorHost::EmulatorHost(const std::string& root, const EmulatedConverter& converter,
                             const std::string& nodeName)
    : ServedConverter(converter), m_nodeName(nodeName)
{
    const fs::path base = fs::absolute(fs::path(root)).lexically_normal();
    std::string baseText = base.string();
    while (baseText.size() > 1 && baseText.back() == '/')
        baseText.pop_back();
    m_sysfsRoot = baseText + "/sys";
    m_devRoot = baseText + "/dev";
    m_entryDir = m_sysfsRoot + "/class/hidraw/" + m_nodeName;

    try {
        // Note each folder that did not exist yet, parents first, so the destructor
        // removes exactly those.
        for (const std::string& dir : {m_sysfsRoot + "/class/hidraw", m_devRoot}) {
            std::vector<fs::path> missing;
            for (fs::path p = dir; !p.empty() && !fs::exists(p); p = p.parent_path()) {
                missing.push_back(p);
                if (p == p.parent_path())
                    break;
            }
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
                std::error_code ec;
                if (fs::create_directory(*it, ec))
                    m_createdDirs.push_back(it->string());
                else if (ec)
                    Fail("cannot create " + it->string(), ec.value());
            }
        }
        Plug();
    } catch (...) {
        for (auto it = m_createdDirs.rbegin(); it != m_createdDirs.rend(); ++it) {
            std::error_code ec;
            fs::remove(*it, ec);
        }
        throw;
    }
}

EmulatorHost::~EmulatorHost()
{
    Unplug();
    for (auto it = m_createdDirs.rbegin(); it != m_createdDirs.rend(); ++it) {
        std::error_code ec;
        fs::remove(*it, ec);  // only empty folders go; anything someone else put there stays
    }
}

bool EmulatorHost::IsPlugged() const
{
    std::lock_guard lock(m_plugMutex);
    return m_plugged;
}

void EmulatorHost::Plug()
{
    std::lock_guard lock(m_plugMutex);
    if (m_plugged)
        return;
    try {
        PlugLocked();
    } catch (...) {
        UnplugLocked();
        throw;
    }
}

void EmulatorHost::Unplug()
{
    std::lock_guard lock(m_plugMutex);
    UnplugLocked();
}

void EmulatorHost::PlugLocked()
{
    m_plugged = true;  // so that a failure below is undone by UnplugLocked

    // The pseudo-terminal that stands for the device node.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        Fail("cannot open a pseudo-terminal", errno);
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        Fail("cannot unlock the pseudo-terminal", errno);
    char slaveName[128];
    if (const int err = ::ptsname_r(m_master, slaveName, sizeof slaveName); err != 0)
        Fail("cannot name the pseudo-terminal", err);
    m_slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        Fail(std::string("cannot open ") + slaveName, errno);

    // Raw bytes both ways (no echo, no CR/NL translation, no XON/XOFF, no signals), and a
    // reader wakes only for a whole 64-byte reply.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        Fail("cannot read the terminal settings", errno);
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = kReplyLength;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        Fail("cannot set the terminal settings", errno);
    ::tcflush(m_slave, TCIOFLUSH);
    const int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        Fail("cannot make the pseudo-terminal non-blocking", errno);

    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        Fail("cannot create an eventfd", errno);

    // The sysfs entry, then the node, as the kernel adds a device: once the node appears
    // (the event a hot-plug watcher waits for), the entry is complete. Leftovers of an
    // earlier run under the same folder are replaced.
    const std::string node = DevicePath();
    ::unlink(node.c_str());
    std::error_code ec;
    fs::remove_all(m_entryDir, ec);
    const std::string deviceDir = m_entryDir + "/device";
    fs::create_directories(deviceDir, ec);
    if (ec)
        Fail("cannot create " + deviceDir, ec.value());
    // The device number the node must have, as the kernel gives it for a hidraw entry.
    struct stat slaveStat {};
    if (::fstat(m_slave, &slaveStat) != 0)
        Fail("cannot stat the pseudo-terminal", errno);
    const std::string dev =
        std::to_string(major(slaveStat.st_rdev)) + ":" + std::to_string(minor(slaveStat.st_rdev)) + "\n";
    WriteEntryFile(m_entryDir + "/dev", dev);
    const auto& descriptor = ReportDescriptor();
    WriteEntryFile(deviceDir + "/report_descriptor",
                   std::string_view(reinterpret_cast<const char*>(descriptor.data()), descriptor.size()));
    const std::string uevent = std::string("DRIVER=hid-generic\nHID_ID=") + kHidId +
                               "\nHID_NAME=Nubrel emulated converter\nHID_PHYS=nubrel-emu\n"
                               "HID_UNIQ=\nMODALIAS=hid:b0003g0001v00000AEDp00000011\n";
    WriteEntryFile(deviceDir + "/uevent", uevent);
    if (::symlink(slaveName, node.c_str()) != 0)
        Fail("cannot create " + node, errno);

    m_thread = std::thread(&EmulatorHost::Serve, this, m_master, m_wake);
}

void EmulatorHost::UnplugLocked()
{
    if (!m_plugged)
        return;
    RemoveEntries();
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    // Closing the master hangs up the slave: the program's open descriptors fail at once.
    CloseFd(m_master);
    CloseFd(m_slave);
    CloseFd(m_wake);
    m_plugged = false;
}

void EmulatorHost::RemoveEntries()
{
    std::error_code ec;
    fs::remove(m_entryDir + "/device/uevent", ec);
    fs::remove_all(m_entryDir, ec);
    ::unlink(DevicePath().c_str());
}

void EmulatorHost::Serve(int master, int wake)
{
    std::uint8_t request[kRequestLength];
    std::size_t have = 0;
    for (;;) {
        const int revents = WaitFor(master, POLLIN, wake, -1);
        if (revents < 0)
            return;
        if (revents & POLLIN) {
            const ssize_t n = ::read(master, request + have, kRequestLength - have);
            if (n > 0) {
                have += static_cast<std::size_t>(n);
                if (have == kRequestLength) {
                    HandleRequest(master, wake, request);
                    have = 0;
                }
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
        }
        // A hang-up, an error or EIO on the master: nothing to read now. Pause briefly
        // rather than spin, and keep serving (or stop when asked).
        if (WaitFor(-1, 0, wake, kHangupPauseMs) < 0)
            return;
    }
}

void EmulatorHost::HandleRequest(int master, int wake, const std::uint8_t* report)
{
    EmulatedConverter::Report request;
    std::memcpy(request.data(), report + 1, request.size());  // byte 0 is the report ID

    Answered answered = Respond(request);
    std::optional<EmulatedConverter::Report>& reply = answered.reply;

    // A converter that answers late: the reply goes out after the delay (or not at all
    // when the host is stopped meanwhile).
    if (reply && answered.lateMs > 0 && WaitFor(-1, 0, wake, answered.lateMs) < 0)
        reply.reset();
    if (reply) {
        // Normally one write; if the node's input queue is full, wait a bounded time for
        // room and otherwise drop the reply, as a converter whose report nobody fetched.
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWriteTimeoutMs);
        while (done < reply->size()) {
            const ssize_t n = ::write(master, reply->data() + done, reply->size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || WaitFor(master, POLLOUT, wake, static_cast<int>(left.count())) <= 0)
                break;
        }
    }

    answered.NotifyStored();
}
