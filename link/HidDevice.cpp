// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/HidDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "link/HidDeviceNative.h"

namespace {

using hidnative::Clock;

// Reports already waiting that are thrown away before a request, at most.
constexpr int kMaxStaleReports = 64;
// A line that keeps sending for this many reply bounds after a failed exchange is not a
// converter in step with us: give up on it.
constexpr int kResyncBounds = 4;

}  // namespace

CHidDevice::CHidDevice(int replyTimeoutMs) : m_replyTimeoutMs(replyTimeoutMs) {}

CHidDevice::~CHidDevice() { Close(); }

int CHidDevice::FindDevice(int vendorId, int productId, std::string& path) const
{
    return hidnative::Find(vendorId, productId, path);
}

bool CHidDevice::Open(const std::string& path)
{
    Close();
    hidnative::Lengths lengths;
    const LinkStatus status = hidnative::Open(path, m_native, lengths);
    m_lastOpenError = status ? 0 : status.sysError;
    if (!status) {
        m_native.reset();
        return Fail(status);
    }
    m_path = path;
    m_outputLength = lengths.output;
    m_inputLength = lengths.input;
    m_lastStatus = {};
    return true;
}

void CHidDevice::Close()
{
    m_native.reset();  // closes the handles and releases the device lock
    m_path.clear();
    m_outputLength = 0;
    m_inputLength = 0;
}

bool CHidDevice::Fail(const LinkStatus& status)
{
    m_lastStatus = status;
    return false;
}

bool CHidDevice::WriteReport(const std::uint8_t* payload, int length)
{
    if (!m_native)
        return Fail({LinkError::NotOpen, 0});
    if (length < 0 || length > m_outputLength)
        return Fail({LinkError::IoError, EMSGSIZE});
    std::vector<std::uint8_t> report(static_cast<std::size_t>(m_outputLength) + 1, 0);
    if (length > 0)
        std::memcpy(report.data() + 1, payload, static_cast<std::size_t>(length));
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_replyTimeoutMs);
    const hidnative::Io io = hidnative::Write(*m_native, report.data(), report.size(), deadline);
    return io.status ? true : Fail(io.status);
}

void CHidDevice::DrainStaleInput()
{
    // A reply already waiting belongs to no request of ours.
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(m_inputLength));
    for (int i = 0; i < kMaxStaleReports; ++i) {
        if (!hidnative::Read(*m_native, scratch.data(), scratch.size(), Clock::now()).status)
            return;
        ++m_staleDiscarded;
    }
}

LinkStatus CHidDevice::DrainUntilQuiet()
{
    // Whatever arrives now is the late answer to a request that already failed. It is read
    // and thrown away until nothing has come for a whole reply bound.
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(m_inputLength));
    const auto quiet = std::chrono::milliseconds(m_replyTimeoutMs);
    const auto giveUp = Clock::now() + kResyncBounds * quiet;
    for (;;) {
        const auto deadline = std::min(Clock::now() + quiet, giveUp);
        const hidnative::Io io = hidnative::Read(*m_native, scratch.data(), scratch.size(), deadline);
        if (io.status.error == LinkError::TimedOut)
            return Clock::now() < giveUp ? LinkStatus{} : LinkStatus{LinkError::IoError, EBUSY};
        if (!io.status)
            return io.status;
    }
}

LinkStatus CHidDevice::Resync()
{
    if (!m_native)
        return {LinkError::NotOpen, 0};
    const LinkStatus drained = DrainUntilQuiet();
    if (!drained)
        Close();
    return drained;
}

bool CHidDevice::Transact(const std::uint8_t* request, int length, std::uint8_t* reply)
{
    if (!m_native)
        return Fail({LinkError::NotOpen, 0});
    if (m_inputLength < kReplyLength || length < 0 || length > m_outputLength)
        return Fail({LinkError::IoError, EMSGSIZE});
    if (m_stop != nullptr && m_stop->load())
        return Fail({LinkError::Cancelled, 0});
    DrainStaleInput();

    LinkStatus failure;
    if (WriteReport(request, length)) {
        std::vector<std::uint8_t> report(static_cast<std::size_t>(m_inputLength));
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_replyTimeoutMs);
        hidnative::Io io = hidnative::Read(*m_native, report.data(), report.size(), deadline);
        if (io.status && io.count < static_cast<std::size_t>(kReplyLength))
            io.status = {LinkError::IoError, EMSGSIZE};  // part of a reply, or none of ours
        if (io.status) {
            if (reply != nullptr) {
                std::fill(reply, reply + kReplyLength, std::uint8_t{0});
                std::memcpy(reply, report.data(), std::min<std::size_t>(io.count, kReplyLength));
            }
            return true;
        }
        failure = io.status;
    } else {
        failure = m_lastStatus;
    }

    // Out of step: a reply may still come. Get back in step, or stop using the device (and
    // say so when it turned out to be gone).
    if (failure.error != LinkError::Gone) {
        const LinkStatus drained = DrainUntilQuiet();
        if (drained.error == LinkError::Gone)
            failure = drained;
        if (!drained)
            Close();
    } else {
        Close();
    }
    return Fail(failure);
}
