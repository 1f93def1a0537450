// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's request/reply commands over the exchange buffer: version, settings
// read and write, image block read and write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/LinkStatus.h"
#include "model/ConfigImage.h"
#include "model/FunctionSettings.h"

class CHidDevice;

using ExchangeBuffer = std::array<std::uint8_t, 64>;

inline constexpr std::uint8_t kCmdVersion = 0x76;        // 'v'
inline constexpr std::uint8_t kCmdSettingsRead = 0x67;   // 'g'
inline constexpr std::uint8_t kCmdBlockRead = 0x72;      // 'r'
inline constexpr std::uint8_t kCmdSettingsWrite = 0x73;  // 's'
inline constexpr std::uint8_t kCmdBlockWrite = 0x77;     // 'w'
inline constexpr std::uint8_t kAck = 0xA0;
inline constexpr std::uint8_t kAckPlaceholder = 0x0A;    // request byte where the ack returns

enum class WriteOutcome { NotSent, Succeeded, Failed };

// Each operation builds its requests in the exchange buffer and sends them through the
// device. Reads give nothing (std::nullopt / false) when a transfer failed, so that the
// caller never takes undefined bytes for the converter's.
class ConverterProtocol {
public:
    ConverterProtocol(CHidDevice& device, ExchangeBuffer& buffer) : m_device(device), m_buffer(buffer) {}

    std::optional<std::u16string> ReadVersion();
    // The whole version reply: two of them, one before and one after a read, must be equal
    // (see ConverterSession), or some reply in between belonged to another request.
    std::optional<ExchangeBuffer> ReadVersionReply();
    static std::u16string VersionText(const ExchangeBuffer& reply);
    // Reply bytes 2..9: the kept settings byte and record bytes 3..9. A reply that does not
    // begin with the command byte answers another request: OutOfStep.
    std::optional<FunctionSettings::Record> ReadSettings();
    // Sixteen block reads into image; false at the first failed transfer, or at the first
    // reply whose bytes 0..3 do not repeat its request (OutOfStep).
    bool ReadImage(ConfigImage& image);
    // record: byte 2 is the kept settings byte, bytes 3..9 the settings.
    WriteOutcome WriteSettings(const FunctionSettings::Record& record);
    // Sixteen block writes, then a read-back compared with all 512 bytes.
    WriteOutcome WriteImage(const ConfigImage& image);

    // Why the last operation failed: the transfer's own failure (time-out, device gone, I/O
    // error; every operation stops at its first failed transfer), or, for a write whose
    // transfers went through, NotAcknowledged or ReadBackDiffers. None after a success.
    const LinkStatus& LastStatus() const { return m_lastStatus; }
    bool LastTransferFailed() const { return m_lastStatus.IsTransferFailure(); }

private:
    bool Exchange(int length);
    // Marks the last reply as belonging to another request; gives false.
    bool OutOfStep();

    CHidDevice& m_device;
    ExchangeBuffer& m_buffer;
    LinkStatus m_lastStatus;
};
