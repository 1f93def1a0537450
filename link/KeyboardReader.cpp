// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/KeyboardReader.h"

#include "link/ConverterSession.h"
#include "link/HidDeviceNative.h"

namespace {

using hidnative::Clock;

// Reports taken in one Read at most, and dropped at Open at most: a keyboard sends one per
// change, so more than this in one go is a device that does not stop.
constexpr int kMaxReportsPerRead = 64;

}  // namespace

KeyboardReader::KeyboardReader() = default;

KeyboardReader::~KeyboardReader() { Close(); }

std::optional<std::string> KeyboardReader::Find(int vendorId, int productId)
{
    std::string path;
    if (hidnative::FindKeyboard(vendorId, productId, path) != 1)
        return std::nullopt;
    return path;
}

LinkStatus KeyboardReader::Open(const std::string& path)
{
    Close();
    std::vector<std::uint8_t> descriptor;
    hidnative::NativePtr native;
    const LinkStatus status = hidnative::OpenReadOnly(path, native, descriptor);
    if (!status)
        return status;
    const KeyboardDescriptor parsed = ParseKeyboardDescriptor(descriptor.data(), descriptor.size());
    if (parsed.error != KeyboardDescriptorError::None)
        return {LinkError::NotAKeyboard, 0};

    m_native = std::move(native);
    m_path = path;
    m_layout = parsed.layout;
    // Exactly one report's bytes: the node hands reports one per read (a longer one is cut to
    // this, a shorter one shows as such), and a node that is a byte stream (the emulated
    // converter's) gives them one by one too.
    m_buffer.assign(m_layout.length, 0);
    m_tracker.Reset();
    for (int i = 0; i < kMaxReportsPerRead; ++i) {
        const hidnative::Io io = hidnative::ReadReport(*m_native, m_buffer.data(), m_buffer.size(), Clock::now(),
                                                       m_layout.reportId != 0);
        if (!io.status)
            break;
    }
    return {};
}

LinkStatus KeyboardReader::OpenFirst()
{
    const std::optional<std::string> path = Find(ConverterSession::kVendorId, ConverterSession::kProductId);
    if (!path)
        return {LinkError::NotFound, 0};
    return Open(*path);
}

void KeyboardReader::Close()
{
    m_native.reset();
    m_path.clear();
    m_layout = {};
    m_tracker.Reset();
}

KeyboardReader::Batch KeyboardReader::Read(std::chrono::milliseconds wait)
{
    Batch batch;
    if (!m_native) {
        batch.status = {LinkError::NotOpen, 0};
        return batch;
    }
    auto deadline = Clock::now() + wait;
    for (int i = 0; i < kMaxReportsPerRead; ++i) {
        const hidnative::Io io =
            hidnative::ReadReport(*m_native, m_buffer.data(), m_buffer.size(), deadline, m_layout.reportId != 0);
        if (io.status.error == LinkError::TimedOut)
            break;
        if (!io.status) {
            batch.status = io.status;
            Close();
            break;
        }
        ++batch.reports;
        deadline = Clock::now();  // after the first report, only what has already arrived
        const KeyboardReportResult result = ParseKeyboardReport(m_layout, m_buffer.data(), io.count);
        if (result.error == KeyboardReportError::OtherReport)
            continue;
        if (result.error != KeyboardReportError::None) {
            batch.problems.push_back({result.error, io.count});
            continue;
        }
        for (const KeyEvent& event : m_tracker.Update(result.state))
            batch.events.push_back(event);
    }
    return batch;
}
