// SPDX-License-Identifier: GPL-2.0-or-later
// The hidraw back-end of CHidDevice.
//
// Discovery walks <sysfs>/class/hidraw/hidrawN in numeric order and matches the HID_ID line
// of each entry's device/uevent (USB bus only), then the entry's report descriptor: the
// converter's settings interface carries 64-byte reports both ways, its keyboard interface
// declares a keyboard, and the two may come in either order. A node is used only when it is a character
// device whose device number is the one its sysfs entry gives in `dev`, so a file, a FIFO or
// another device put in its place is refused before any I/O. Everything is opened
// non-blocking and every wait has a deadline; sysfs files are read only when they are
// regular files, and only up to a small size. The write descriptor holds an exclusive flock
// on the node while the device is open: a second program gets "in use" at once. A keyboard
// interface is never opened for writing nor locked: it is only ever read (OpenReadOnly).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "link/HardwareId.h"
#include "link/HidDeviceNative.h"
#include "link/KeyboardReport.h"
#include "link/ReportDescriptor.h"
#include "link/WatchRoots.h"
#include "format/SafeFile.h"

struct CHidDevice::Native {
    int writeFd = -1;
    int readFd = -1;
    dev_t device = 0;

    ~Native()
    {
        if (writeFd >= 0)
            ::close(writeFd);  // releases the lock
        if (readFd >= 0)
            ::close(readFd);
    }
};

void CHidDevice::NativeDeleter::operator()(Native* native) const { delete native; }

namespace {

using hidnative::Clock;

// uevent and dev files are a few lines; a report descriptor is at most 4096 bytes.
constexpr std::size_t kMaxSysfsFile = 4096;

std::string RootFromEnv(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

std::string SysfsRoot() { return RootFromEnv("NUBREL_SYSFS", "/sys"); }
std::string DevRoot() { return RootFromEnv("NUBREL_DEVDIR", "/dev"); }

std::string EntryDir(std::string_view name) { return SysfsRoot() + "/class/hidraw/" + std::string(name); }

// Number in "hidrawN", or -1 for any other name.
long HidrawNumber(std::string_view name)
{
    constexpr std::string_view prefix = "hidraw";
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size())
        return -1;
    long number = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || number > 100000000)
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Reads a sysfs attribute: only a regular file, without waiting, at most kMaxSysfsFile bytes.
bool ReadSysfsFile(const std::string& path, std::vector<std::uint8_t>& data, int& error)
{
    std::string bytes;
    FileReadError why;
    const bool ok = ReadFileLimited(path, kMaxSysfsFile, bytes, why);
    error = ok ? 0 : why.code != 0 ? why.code : why.kind == FileReadError::Kind::TooLarge ? EMSGSIZE : ENODEV;
    data.assign(bytes.begin(), bytes.end());
    return ok;
}

// The device number in a sysfs `dev` attribute ("MAJOR:MINOR\n").
bool ParseDevNumber(std::string_view text, dev_t& device)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size() || colon > 9 ||
        text.size() - colon - 1 > 9)
        return false;
    unsigned long parts[2] = {0, 0};
    const std::string_view fields[2] = {text.substr(0, colon), text.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        for (char c : fields[i]) {
            if (c < '0' || c > '9')
                return false;
            parts[i] = parts[i] * 10 + static_cast<unsigned long>(c - '0');
        }
    }
    device = makedev(static_cast<unsigned>(parts[0]), static_cast<unsigned>(parts[1]));
    return true;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

LinkStatus OpenError(int error)
{
    if (error == EACCES || error == EPERM)
        return {LinkError::NoPermission, error};
    return {LinkError::OpenFailed, error};
}

bool IsDevice(int fd, dev_t device)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// Opens the node without waiting and checks that what was opened is the device.
int OpenDevice(const std::string& path, int flags, dev_t device, LinkStatus& status)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = OpenError(errno);
        return -1;
    }
    if (!IsDevice(fd, device)) {
        ::close(fd);
        status = {LinkError::NotADevice, ENODEV};
        return -1;
    }
    return fd;
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto now = Clock::now();
    if (deadline <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<long long>(ms, 24 * 3600 * 1000));
}

bool IsGoneError(int error) { return error == ENODEV || error == EIO || error == ENXIO || error == EPIPE; }

hidnative::Io ErrorIo(int error)
{
    return {{IsGoneError(error) ? LinkError::Gone : LinkError::IoError, error}, 0};
}

// Waits until fd is ready for events or the deadline passes. Gives the revents (0 on time-out).
int Wait(int fd, short events, Clock::time_point deadline, int& error)
{
    for (;;) {
        pollfd pfd{fd, events, 0};
        const int n = ::poll(&pfd, 1, MillisecondsUntil(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return -1;
        }
        return n == 0 ? 0 : pfd.revents;
    }
}

// The entries of <sysfs>/class/hidraw in numeric order: (number, name).
std::vector<std::pair<long, std::string>> HidrawEntries()
{
    std::vector<std::pair<long, std::string>> entries;
    const std::string classDir = SysfsRoot() + "/class/hidraw";
    DIR* dir = ::opendir(classDir.c_str());
    if (dir == nullptr)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const long number = HidrawNumber(entry->d_name);
        if (number >= 0)
            entries.emplace_back(number, entry->d_name);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The first entry (in number order) of that vendor and product, on the USB bus, whose report
// descriptor the test takes. A converter is a composite device: its keyboard interface and
// its settings interface are two entries with the same IDs, in either order. An entry whose
// uevent or descriptor cannot be read is passed over.
template <typename Takes>
int FindInterface(int vendorId, int productId, std::string& path, Takes takes)
{
    std::vector<std::uint8_t> data;
    for (const auto& [number, name] : HidrawEntries()) {
        int error = 0;
        if (!ReadSysfsFile(EntryDir(name) + "/device/uevent", data, error))
            continue;
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        if (!UeventMatches(text, vendorId, productId))
            continue;
        if (!ReadSysfsFile(EntryDir(name) + "/device/report_descriptor", data, error) || !takes(data))
            continue;
        path = DevRoot() + "/" + name;
        return 1;
    }
    return 0;
}

// The device number of the entry behind a node path, after checking that the node is that
// character device (a FIFO would block an open, a file or another device would take what is
// meant for the converter), and the entry's report descriptor.
LinkStatus CheckNode(const std::string& path, dev_t& device, std::vector<std::uint8_t>& descriptor)
{
    const std::string entry = EntryDir(BaseName(path));
    std::vector<std::uint8_t> data;
    int error = 0;
    if (!ReadSysfsFile(entry + "/dev", data, error) ||
        !ParseDevNumber(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), device))
        return {LinkError::NotADevice, error != 0 ? error : ENODEV};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return OpenError(errno);
    if (!S_ISCHR(st.st_mode) || st.st_rdev != device)
        return {LinkError::NotADevice, ENODEV};
    if (!ReadSysfsFile(entry + "/device/report_descriptor", descriptor, error))
        return {LinkError::NotADevice, error != 0 ? error : ENODEV};
    return {};
}

}  // namespace

std::vector<std::string> ConverterWatchRoots() { return {DevRoot(), SysfsRoot() + "/class/hidraw"}; }

namespace hidnative {

int Find(int vendorId, int productId, std::string& path)
{
    return FindInterface(vendorId, productId, path, [](const std::vector<std::uint8_t>& descriptor) {
        return DescriptorFitsConverter(descriptor.data(), descriptor.size());
    });
}

int FindKeyboard(int vendorId, int productId, std::string& path)
{
    return FindInterface(vendorId, productId, path, [](const std::vector<std::uint8_t>& descriptor) {
        return ParseKeyboardDescriptor(descriptor.data(), descriptor.size()).error == KeyboardDescriptorError::None;
    });
}

LinkStatus Open(const std::string& path, NativePtr& native, Lengths& lengths)
{
    dev_t device = 0;
    std::vector<std::uint8_t> descriptor;
    if (const LinkStatus checked = CheckNode(path, device, descriptor); !checked)
        return checked;
    // The converter's keyboard interface is never written to, let alone locked.
    if (DeclaresKeyboard(descriptor.data(), descriptor.size()))
        return {LinkError::NotADevice, ENODEV};
    const ReportLengths described = PayloadLengthsFromDescriptor(descriptor.data(), descriptor.size());
    if (described.input > CHidDevice::kMaxReportLength || described.output > CHidDevice::kMaxReportLength)
        return {LinkError::NotADevice, EMSGSIZE};

    native.reset(new CHidDevice::Native);
    native->device = device;
    LinkStatus status;
    native->writeFd = OpenDevice(path, O_WRONLY, device, status);
    if (native->writeFd < 0)
        return status;
    if (::flock(native->writeFd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? LinkStatus{LinkError::InUse, EWOULDBLOCK} : OpenError(errno);
    native->readFd = OpenDevice(path, O_RDONLY, device, status);
    if (native->readFd < 0)
        return status;
    lengths.input = described.input;
    lengths.output = described.output;
    return {};
}

LinkStatus OpenReadOnly(const std::string& path, NativePtr& native, std::vector<std::uint8_t>& descriptor)
{
    dev_t device = 0;
    if (const LinkStatus checked = CheckNode(path, device, descriptor); !checked)
        return checked;
    native.reset(new CHidDevice::Native);
    native->device = device;
    LinkStatus status;
    native->readFd = OpenDevice(path, O_RDONLY, device, status);
    return native->readFd < 0 ? status : LinkStatus{};
}

Io Write(CHidDevice::Native& native, const std::uint8_t* report, std::size_t size, Clock::time_point deadline)
{
    for (;;) {
        const ssize_t written = ::write(native.writeFd, report, size);
        if (written == static_cast<ssize_t>(size))
            return {{}, size};
        if (written >= 0)
            return {{LinkError::IoError, EMSGSIZE}, 0};  // a report goes out whole or not at all
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return ErrorIo(errno);
        int error = 0;
        const int ready = Wait(native.writeFd, POLLOUT, deadline, error);
        if (ready < 0)
            return ErrorIo(error);
        if (ready == 0)
            return {{LinkError::TimedOut, ETIMEDOUT}, 0};  // the device takes nothing
        if ((ready & POLLOUT) == 0)
            return {{LinkError::Gone, ENODEV}, 0};
    }
}

Io Read(CHidDevice::Native& native, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline)
{
    for (;;) {
        int error = 0;
        const int ready = Wait(native.readFd, POLLIN, deadline, error);
        if (ready < 0)
            return ErrorIo(error);
        if (ready == 0)
            return {{LinkError::TimedOut, ETIMEDOUT}, 0};
        if ((ready & POLLIN) == 0)
            return {{LinkError::Gone, ENODEV}, 0};  // hang-up or error: the device went away
        const ssize_t got = ::read(native.readFd, buffer, capacity);
        if (got > 0)
            return {{}, static_cast<std::size_t>(got)};  // unnumbered reports arrive as their payload
        if (got == 0)
            return {{LinkError::Gone, ENODEV}, 0};
        if (errno != EINTR && errno != EAGAIN)
            return ErrorIo(errno);
    }
}

Io ReadReport(CHidDevice::Native& native, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline,
              bool /*numbered*/)
{
    // hidraw hands a numbered report with its ID first, an unnumbered one without.
    return Read(native, buffer, capacity, deadline);
}

}  // namespace hidnative
