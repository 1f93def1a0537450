#include "link/HidDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <vector>

#include "link/ReportDescriptor.h"

namespace {

std::string RootFromEnv(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

std::string SysfsRoot() { return RootFromEnv("NUBREL_SYSFS", "/sys"); }
std::string DevRoot() { return RootFromEnv("NUBREL_DEVDIR", "/dev"); }

// Number in "hidrawN", or -1 for any other name.
long HidrawNumber(const char* name)
{
    constexpr std::string_view prefix = "hidraw";
    if (std::strncmp(name, prefix.data(), prefix.size()) != 0)
        return -1;
    const char* digits = name + prefix.size();
    if (*digits == '\0')
        return -1;
    long number = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || number > 100000000)
            return -1;
        number = number * 10 + (*p - '0');
    }
    return number;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool ParseHex(std::string_view text, unsigned long& value)
{
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return true;
}

// True when the uevent text has HID_ID=BBBB:VVVVVVVV:PPPPPPPP with the given vendor and product.
bool UeventMatches(const std::vector<std::uint8_t>& uevent, int vendorId, int productId)
{
    const std::string text(uevent.begin(), uevent.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        constexpr std::string_view key = "HID_ID=";
        if (line.substr(0, key.size()) != key)
            continue;
        const std::string_view id = line.substr(key.size());
        const std::size_t first = id.find(':');
        const std::size_t second = first == std::string_view::npos ? first : id.find(':', first + 1);
        if (second == std::string_view::npos)
            return false;
        unsigned long bus = 0, vendor = 0, product = 0;
        if (!ParseHex(id.substr(0, first), bus) || !ParseHex(id.substr(first + 1, second - first - 1), vendor) ||
            !ParseHex(id.substr(second + 1), product))
            return false;
        return vendor == static_cast<unsigned long>(vendorId) && product == static_cast<unsigned long>(productId);
    }
    return false;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CHidDevice::CHidDevice() = default;

CHidDevice::~CHidDevice() { Close(); }

int CHidDevice::FindDevice(int vendorId, int productId, std::string& path) const
{
    const std::string classDir = SysfsRoot() + "/class/hidraw";
    DIR* dir = ::opendir(classDir.c_str());
    if (dir == nullptr)
        return 0;
    std::vector<std::pair<long, std::string>> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const long number = HidrawNumber(entry->d_name);
        if (number >= 0)
            entries.emplace_back(number, entry->d_name);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());

    std::vector<std::uint8_t> uevent;
    for (const auto& [number, name] : entries) {
        if (!ReadWholeFile(classDir + "/" + name + "/device/uevent", uevent))
            continue;
        if (UeventMatches(uevent, vendorId, productId)) {
            path = DevRoot() + "/" + name;
            return 1;
        }
    }
    return 0;
}

bool CHidDevice::Open(const std::string& path)
{
    Close();
    m_lastOpenError = 0;
    m_writeFd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (m_writeFd < 0) {
        m_lastOpenError = errno;
        Close();
        return false;
    }
    m_readFd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (m_readFd < 0) {
        m_lastOpenError = errno;
        Close();
        return false;
    }
    // The report lengths come from the interface's report descriptor, which sysfs keeps
    // beside the uevent of the node's hidraw entry.
    std::vector<std::uint8_t> descriptor;
    const std::string descriptorPath = SysfsRoot() + "/class/hidraw/" + BaseName(path) + "/device/report_descriptor";
    if (!ReadWholeFile(descriptorPath, descriptor)) {
        m_lastOpenError = errno != 0 ? errno : ENOENT;
        Close();
        return false;
    }
    const ReportLengths lengths = PayloadLengthsFromDescriptor(descriptor.data(), descriptor.size());
    m_outputLength = lengths.output;
    m_inputLength = lengths.input;
    return true;
}

void CHidDevice::Close()
{
    if (m_writeFd >= 0) {
        ::close(m_writeFd);
        m_writeFd = -1;
    }
    m_outputLength = 0;
    if (m_readFd >= 0) {
        ::close(m_readFd);
        m_readFd = -1;
    }
    m_inputLength = 0;
}

bool CHidDevice::WriteReport(const std::uint8_t* payload, int length)
{
    if (m_writeFd < 0 || length < 0 || length > m_outputLength)
        return false;
    std::vector<std::uint8_t> report(static_cast<std::size_t>(m_outputLength) + 1, 0);
    if (length > 0)
        std::memcpy(report.data() + 1, payload, static_cast<std::size_t>(length));
    ssize_t written;
    do {
        written = ::write(m_writeFd, report.data(), report.size());
    } while (written < 0 && errno == EINTR);
    // A report goes out whole or not at all; a short write means the device did not take it.
    return written == static_cast<ssize_t>(report.size());
}

void CHidDevice::DrainStaleInput()
{
    // A reply that came after its exchange had given up must not be taken for the reply to
    // the next request.
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(m_inputLength) + 1);
    for (int i = 0; i < 64; ++i) {
        pollfd pfd{m_readFd, POLLIN, 0};
        if (::poll(&pfd, 1, 0) <= 0 || (pfd.revents & POLLIN) == 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return;
        if (::read(m_readFd, scratch.data(), static_cast<std::size_t>(m_inputLength)) <= 0)
            return;
    }
}

bool CHidDevice::Transact(const std::uint8_t* request, int length, std::uint8_t* reply)
{
    if (m_readFd < 0 || m_inputLength < kReplyLength || length > m_outputLength)
        return false;
    DrainStaleInput();
    if (!WriteReport(request, length))
        return false;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    std::vector<std::uint8_t> report(static_cast<std::size_t>(m_inputLength));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            return false;
        pollfd pfd{m_readFd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (ready == 0)
            return false;  // no reply within the bound
        if ((pfd.revents & POLLIN) == 0)
            return false;  // hang-up or error: the device went away
        ssize_t got;
        do {
            got = ::read(m_readFd, report.data(), report.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return false;  // EIO, ENODEV or end of file
        // Unnumbered input reports arrive as their payload alone.
        if (reply != nullptr) {
            std::fill(reply, reply + kReplyLength, std::uint8_t{0});
            std::memcpy(reply, report.data(), std::min<std::size_t>(static_cast<std::size_t>(got), kReplyLength));
        }
        return true;
    }
}
