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
constexpr std::size_t kKeyboardReportLength = 8;  // boot keyboard report, unnumbered
// How long a keyboard report waits for room in the node's queue before it is dropped.
constexpr int kKeyboardWriteTimeoutMs = 1000;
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

// Writes a report to a pseudo-terminal's master side whole. Normally one write; when the
// node's input queue is full (nobody reads it), waits up to timeoutMs for room (or until
// woken), and otherwise gives false: the report is dropped, as a device's report that
// nobody fetched.
bool WriteReport(int master, const std::uint8_t* report, std::size_t size, int wake, int timeoutMs)
{
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < size) {
        const ssize_t n = ::write(master, report + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || WaitFor(master, POLLOUT, wake, static_cast<int>(left.count())) <= 0)
            return false;
    }
    return true;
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

namespace {

// hidrawN with N one more than in name (which is hidrawN with a number).
std::string NextNode(const std::string& name)
{
    const std::size_t digits = name.find_first_of("0123456789");
    if (digits == std::string::npos)
        return name + "1";
    return name.substr(0, digits) + std::to_string(std::stoul(name.substr(digits)) + 1);
}

}  // namespace

EmulatorHost::EmulatorHost(const std::string& root, const EmulatedConverter& converter, const std::string& nodeName,
                           KeyboardInterface keyboard)
    : ServedConverter(converter)
{
    switch (keyboard) {
    case KeyboardInterface::None: m_settings.name = nodeName; break;
    case KeyboardInterface::AfterSettings:
        m_settings.name = nodeName;
        m_keyboard.name = NextNode(nodeName);
        break;
    case KeyboardInterface::BeforeSettings:
        m_keyboard.name = nodeName;
        m_settings.name = NextNode(nodeName);
        m_keyboardFirst = true;
        break;
    }
    const fs::path base = fs::absolute(fs::path(root)).lexically_normal();
    std::string baseText = base.string();
    while (baseText.size() > 1 && baseText.back() == '/')
        baseText.pop_back();
    m_sysfsRoot = baseText + "/sys";
    m_devRoot = baseText + "/dev";
    for (Node* node : {&m_settings, &m_keyboard}) {
        if (!node->name.empty())
            node->entryDir = m_sysfsRoot + "/class/hidraw/" + node->name;
    }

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

    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        Fail("cannot create an eventfd", errno);
    // The entries in number order, as the kernel adds a composite device's interfaces.
    if (m_keyboardFirst)
        MakeNode(m_keyboard, emukeyboard::ReportDescriptor(), kKeyboardReportLength);
    MakeNode(m_settings, ReportDescriptor(), kReplyLength);
    if (!m_keyboardFirst && !m_keyboard.name.empty())
        MakeNode(m_keyboard, emukeyboard::ReportDescriptor(), kKeyboardReportLength);

    m_thread = std::thread(&EmulatorHost::Serve, this, m_settings.master, m_wake);
}

void EmulatorHost::MakeNode(Node& node, const std::vector<std::uint8_t>& descriptor, std::size_t reportLength)
{
    // The pseudo-terminal that stands for the device node.
    node.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (node.master < 0)
        Fail("cannot open a pseudo-terminal", errno);
    if (::grantpt(node.master) != 0 || ::unlockpt(node.master) != 0)
        Fail("cannot unlock the pseudo-terminal", errno);
    char slaveName[128];
    if (const int err = ::ptsname_r(node.master, slaveName, sizeof slaveName); err != 0)
        Fail("cannot name the pseudo-terminal", err);
    node.slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (node.slave < 0)
        Fail(std::string("cannot open ") + slaveName, errno);

    // Raw bytes both ways (no echo, no CR/NL translation, no XON/XOFF, no signals), and a
    // reader wakes only for a whole report.
    termios tio{};
    if (::tcgetattr(node.slave, &tio) != 0)
        Fail("cannot read the terminal settings", errno);
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = static_cast<cc_t>(reportLength);
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(node.slave, TCSANOW, &tio) != 0)
        Fail("cannot set the terminal settings", errno);
    ::tcflush(node.slave, TCIOFLUSH);
    const int flags = ::fcntl(node.master, F_GETFL);
    if (flags < 0 || ::fcntl(node.master, F_SETFL, flags | O_NONBLOCK) != 0)
        Fail("cannot make the pseudo-terminal non-blocking", errno);

    // The sysfs entry, then the node, as the kernel adds a device: once the node appears
    // (the event a hot-plug watcher waits for), the entry is complete. Leftovers of an
    // earlier run under the same folder are replaced.
    const std::string path = m_devRoot + "/" + node.name;
    ::unlink(path.c_str());
    std::error_code ec;
    fs::remove_all(node.entryDir, ec);
    const std::string deviceDir = node.entryDir + "/device";
    fs::create_directories(deviceDir, ec);
    if (ec)
        Fail("cannot create " + deviceDir, ec.value());
    // The device number the node must have, as the kernel gives it for a hidraw entry.
    struct stat slaveStat {};
    if (::fstat(node.slave, &slaveStat) != 0)
        Fail("cannot stat the pseudo-terminal", errno);
    const std::string dev =
        std::to_string(major(slaveStat.st_rdev)) + ":" + std::to_string(minor(slaveStat.st_rdev)) + "\n";
    WriteEntryFile(node.entryDir + "/dev", dev);
    WriteEntryFile(deviceDir + "/report_descriptor",
                   std::string_view(reinterpret_cast<const char*>(descriptor.data()), descriptor.size()));
    const std::string uevent = std::string("DRIVER=hid-generic\nHID_ID=") + kHidId +
                               "\nHID_NAME=Nubrel emulated converter\nHID_PHYS=nubrel-emu\n"
                               "HID_UNIQ=\nMODALIAS=hid:b0003g0001v00000AEDp00000011\n";
    WriteEntryFile(deviceDir + "/uevent", uevent);
    if (::symlink(slaveName, path.c_str()) != 0)
        Fail("cannot create " + path, errno);
}

void EmulatorHost::RemoveNode(Node& node)
{
    if (node.name.empty())
        return;
    std::error_code ec;
    fs::remove(node.entryDir + "/device/uevent", ec);
    fs::remove_all(node.entryDir, ec);
    ::unlink((m_devRoot + "/" + node.name).c_str());
}

void EmulatorHost::UnplugLocked()
{
    if (!m_plugged)
        return;
    RemoveNode(m_settings);
    RemoveNode(m_keyboard);
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    // Closing the master hangs up the slave: the program's open descriptors fail at once.
    for (Node* node : {&m_settings, &m_keyboard}) {
        CloseFd(node->master);
        CloseFd(node->slave);
    }
    CloseFd(m_wake);
    m_plugged = false;
}

bool EmulatorHost::Type(const std::vector<emukeyboard::Stroke>& strokes)
{
    return SendKeyboardReports(TypedReports(strokes));
}

bool EmulatorHost::SendKeyboardReports(const std::vector<std::vector<std::uint8_t>>& reports)
{
    std::lock_guard lock(m_plugMutex);
    if (!m_plugged || m_keyboard.master < 0)
        return false;
    for (const std::vector<std::uint8_t>& report : reports) {
        if (!WriteReport(m_keyboard.master, report.data(), report.size(), m_wake, kKeyboardWriteTimeoutMs))
            return false;  // the rest is dropped too
    }
    return true;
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
    if (reply)
        WriteReport(master, reply->data(), reply->size(), wake, kReplyWriteTimeoutMs);

    answered.NotifyStored();
}
