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
#include "model/FunctionSettings.h"

// What an attach reads: the converter's version text, its settings record (bytes 2..9, the
// kept byte first) and its configuration image.
struct ConverterSnapshot {
    std::u16string version;
    FunctionSettings::Record record{};
    ConfigImage image;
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

    LinkStatus ReadVersion(std::u16string& version);
    LinkStatus ReadSettings(FunctionSettings::Record& record);
    LinkStatus ReadImage(ConfigImage& image);
    // Version, settings record and image, in this order. All or nothing: snapshot changes
    // only when every transfer succeeded, and the reading stops at the first that failed.
    LinkStatus ReadAll(ConverterSnapshot& snapshot);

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

    CHidDevice m_device;
    ExchangeBuffer m_buffer{};
    CConverterProtocol m_protocol{m_device, m_buffer};
};
