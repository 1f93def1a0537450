// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/Protocol.h"

#include <algorithm>

#include "link/HidDevice.h"
#include "format/TextCodec.h"

namespace {

constexpr int kVersionRequestLength = 1;
constexpr int kSettingsReadRequestLength = 1;
constexpr int kBlockReadRequestLength = 4;
constexpr int kSettingsWriteRequestLength = 10;
constexpr int kBlockWriteRequestLength = 36;
constexpr std::size_t kBlockPayloadOffset = 4;  // the 32 image bytes of a block transfer
constexpr int kTransfers = static_cast<int>(kTransferCount);

}  // namespace

bool ConverterProtocol::Exchange(int length)
{
    if (m_device.Transact(m_buffer.data(), length, m_buffer.data())) {
        m_lastStatus = {};
        return true;
    }
    m_lastStatus = m_device.LastStatus();
    if (m_lastStatus)
        m_lastStatus = {LinkError::IoError, 0};  // a failed transfer always says why; never pass as done
    return false;
}

std::u16string ConverterProtocol::VersionText(const ExchangeBuffer& reply)
{
    const auto end = std::find(reply.begin(), reply.end(), std::uint8_t{0});
    return DecodeVersionText(reply.data(), static_cast<std::size_t>(end - reply.begin()));
}

std::optional<ExchangeBuffer> ConverterProtocol::ReadVersionReply()
{
    m_buffer[0] = kCmdVersion;
    if (!Exchange(kVersionRequestLength))
        return std::nullopt;
    return m_buffer;
}

std::optional<std::u16string> ConverterProtocol::ReadVersion()
{
    const std::optional<ExchangeBuffer> reply = ReadVersionReply();
    if (!reply)
        return std::nullopt;
    return VersionText(*reply);
}

bool ConverterProtocol::OutOfStep()
{
    m_lastStatus = {LinkError::OutOfStep, 0};
    return false;
}

std::optional<FunctionSettings::Record> ConverterProtocol::ReadSettings()
{
    m_buffer[0] = kCmdSettingsRead;
    if (!Exchange(kSettingsReadRequestLength))
        return std::nullopt;
    // The converter repeats the command byte; a reply to a block read or a write left over
    // from an earlier request does not begin with it.
    if (m_buffer[0] != kCmdSettingsRead) {
        OutOfStep();
        return std::nullopt;
    }
    FunctionSettings::Record record{};
    std::copy_n(m_buffer.begin() + FunctionSettings::kKeptByte, record.size(), record.begin());
    return record;
}

bool ConverterProtocol::ReadImage(ConfigImage& image)
{
    for (int t = 0; t < kTransfers; ++t) {
        m_buffer[0] = kCmdBlockRead;
        m_buffer[1] = static_cast<std::uint8_t>(t % 2);
        m_buffer[2] = 0x00;
        m_buffer[3] = static_cast<std::uint8_t>(t / 2);
        const std::array<std::uint8_t, kBlockReadRequestLength> request{m_buffer[0], m_buffer[1], m_buffer[2],
                                                                        m_buffer[3]};
        if (!Exchange(kBlockReadRequestLength))
            return false;
        // The converter repeats the request's four bytes: a reply for another half, or to
        // another command, is not the answer to this request.
        if (!std::equal(request.begin(), request.end(), m_buffer.begin()))
            return OutOfStep();
        std::copy_n(m_buffer.begin() + kBlockPayloadOffset, kHalfSize, image.bytes.begin() + kHalfSize * t);
    }
    return true;
}

WriteOutcome ConverterProtocol::WriteSettings(const FunctionSettings::Record& record)
{
    using namespace FunctionSettings;
    m_buffer[0] = kCmdSettingsWrite;
    m_buffer[1] = kAckPlaceholder;
    std::copy(record.begin(), record.end(), m_buffer.begin() + kKeptByte);
    if (!Exchange(kSettingsWriteRequestLength))
        return WriteOutcome::Failed;
    // Judged by the acknowledgement and the echo of bytes 3..9 alone.
    const bool echoed = std::equal(record.begin() + 1, record.end(), m_buffer.begin() + kKeptByte + 1);
    if (m_buffer[1] == kAck && echoed)
        return WriteOutcome::Succeeded;
    m_lastStatus = {LinkError::NotAcknowledged, 0};
    return WriteOutcome::Failed;
}

WriteOutcome ConverterProtocol::WriteImage(const ConfigImage& image)
{
    for (int t = 0; t < kTransfers; ++t) {
        const int half = t % 2;
        m_buffer[0] = kCmdBlockWrite;
        m_buffer[1] = static_cast<std::uint8_t>(half);
        m_buffer[2] = half == 0 ? 0x00 : kAckPlaceholder;
        m_buffer[3] = static_cast<std::uint8_t>(t / 2);
        std::copy_n(image.bytes.begin() + kHalfSize * t, kHalfSize, m_buffer.begin() + kBlockPayloadOffset);
        // Replies to the block writes are not judged one by one, but a transfer that fails
        // means the converter is gone or not answering: waiting out the rest gains nothing.
        if (!Exchange(kBlockWriteRequestLength))
            return WriteOutcome::Failed;
    }
    const bool acknowledged = m_buffer[2] == kAck;

    ConfigImage readBack;
    if (!ReadImage(readBack))
        return WriteOutcome::Failed;
    if (!acknowledged)
        m_lastStatus = {LinkError::NotAcknowledged, 0};
    else if (readBack != image)
        m_lastStatus = {LinkError::ReadBackDiffers, 0};
    return m_lastStatus ? WriteOutcome::Succeeded : WriteOutcome::Failed;
}
