// SPDX-License-Identifier: GPL-2.0-or-later
// One program's use of one converter: the device (with its lock), the exchange buffer and
// the converter's commands, offered as whole operations that say what failed and why.
// Not thread-safe; one thread drives a session at a time.
#pragma once

#include <optional>
#include <string>

#include "link/HidDevice.h"
#include "link/LinkStatus.h"
#include "link/Protocol.h"
#include "model/ConfigImage.h"
#include "model/ConverterConfig.h"
#include "model/FunctionSettings.h"

// What an attach reads: the converter's version text, its settings record (bytes 2..9, the
// kept byte first) and its configuration image.
struct ConverterSnapshot {
    std::u16string version;
    FunctionSettings::Record record{};
    ConfigImage image;

    // The configuration read: record and image.
    ConverterConfig Config() const { return {record, image}; }
};

// The writes of one Apply: the settings write, then the image write with its read-back.
struct ApplyPlan {
    std::optional<FunctionSettings::Record> settings;
    std::optional<ConfigImage> image;
};

struct ApplyResult {
    WriteOutcome settings = WriteOutcome::NotSent;
    WriteOutcome image = WriteOutcome::NotSent;
    LinkStatus status;  // why the first failed write failed

    bool Succeeded() const { return settings != WriteOutcome::Failed && image != WriteOutcome::Failed; }
};

class ConverterSession {
public:
    static constexpr int kVendorId = 0x0AED;
    static constexpr int kProductId = 0x0011;

    explicit ConverterSession(int replyTimeoutMs = CHidDevice::kReplyTimeoutMs);

    // The device path of the first converter present, or nothing.
    std::optional<std::string> Find() const;
    // Opens (and locks) the converter at path; closes what was open first.
    LinkStatus Open(const std::string& path);
    // Find, then Open; NotFound when there is no converter.
    LinkStatus OpenFirst();
    void Close() { m_device.Close(); }
    bool IsOpen() const { return m_device.IsOpen(); }
    // The open converter's path; empty when closed.
    const std::string& Path() const { return m_device.Path(); }

    // Every read is bracketed: the version request comes first and twice last, and the
    // three version texts must be equal; besides, the settings reply must repeat its command
    // byte and each block reply its request's four bytes, as the converter does. A reply left
    // over from an earlier request (however late it came) either shifts every later reply one
    // place on, so that a closing version request gets another request's answer, or, when the
    // reply it displaced is discarded before the next request, stands in that one place,
    // where only the echo tells it apart (a reply missing times out). Then
    // nothing of the reading is kept, the line is drained until quiet
    // and the whole reading starts over, up to kReadAttempts times in all (OutOfStep after
    // the last). All or nothing: the output changes only when the whole reading passed, and
    // a reading stops at its first failed transfer.
    static constexpr int kReadAttempts = 3;

    LinkStatus ReadVersion(std::u16string& version);
    // The version text is read too, for the bracket.
    LinkStatus ReadSettings(FunctionSettings::Record& record);
    LinkStatus ReadImage(ConfigImage& image);
    // Version, settings record and image, in this order (then the version again).
    LinkStatus ReadAll(ConverterSnapshot& snapshot);
    // Version and settings record, without the image.
    LinkStatus ReadVersionAndSettings(std::u16string& version, FunctionSettings::Record& record);

    // record: byte 2 is the kept settings byte, bytes 3..9 the settings.
    LinkStatus WriteSettings(const FunctionSettings::Record& record);
    // Writes all 512 bytes and reads them back to verify them.
    LinkStatus WriteImage(const ConfigImage& image);
    // The settings write, then the image write, each only when planned. A failed settings
    // write stops the sequence: nothing more is written.
    ApplyResult Apply(const ApplyPlan& plan);

    int ReplyTimeoutMs() const { return m_device.ReplyTimeoutMs(); }
    void SetReplyTimeoutMs(int ms) { m_device.SetReplyTimeoutMs(ms); }
    CHidDevice& Device() { return m_device; }

private:
    LinkStatus Result(bool ok) const;
    // One bracketed reading of the version and, when asked, the record and the image; see
    // kReadAttempts.
    LinkStatus ReadBracketed(ConverterSnapshot& snapshot, bool settings, bool image);
    LinkStatus ReadBracketedOnce(ConverterSnapshot& snapshot, bool settings, bool image);

    CHidDevice m_device;
    ExchangeBuffer m_buffer{};
    ConverterProtocol m_protocol{m_device, m_buffer};
};
