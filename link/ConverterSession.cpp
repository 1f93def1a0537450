#include "link/ConverterSession.h"

ConverterSession::ConverterSession(int replyTimeoutMs) : m_device(replyTimeoutMs) {}

std::optional<std::string> ConverterSession::Find() const
{
    std::string path;
    if (m_device.FindDevice(kVendorId, kProductId, path) != 1)
        return std::nullopt;
    return path;
}

LinkStatus ConverterSession::Open(const std::string& path)
{
    return m_device.Open(path) ? LinkStatus{} : m_device.LastStatus();
}

LinkStatus ConverterSession::OpenFirst()
{
    const std::optional<std::string> path = Find();
    if (!path)
        return {LinkError::NotFound, 0};
    return Open(*path);
}

LinkStatus ConverterSession::Result(bool ok) const
{
    if (ok)
        return {};
    const LinkStatus& status = m_protocol.LastStatus();
    return status ? LinkStatus{LinkError::IoError, 0} : status;
}

LinkStatus ConverterSession::ReadVersion(std::u16string& version)
{
    const std::optional<std::u16string> text = m_protocol.ReadVersion();
    if (text)
        version = *text;
    return Result(text.has_value());
}

LinkStatus ConverterSession::ReadSettings(FunctionSettings::Record& record)
{
    const std::optional<FunctionSettings::Record> read = m_protocol.ReadSettings();
    if (read)
        record = *read;
    return Result(read.has_value());
}

LinkStatus ConverterSession::ReadImage(ConfigImage& image)
{
    ConfigImage read;
    const bool ok = m_protocol.ReadImage(read);
    if (ok)
        image = read;
    return Result(ok);
}

LinkStatus ConverterSession::ReadAll(ConverterSnapshot& snapshot)
{
    ConverterSnapshot read;
    if (LinkStatus status = ReadVersion(read.version); !status)
        return status;
    if (LinkStatus status = ReadSettings(read.record); !status)
        return status;
    if (LinkStatus status = ReadImage(read.image); !status)
        return status;
    snapshot = std::move(read);
    return {};
}

LinkStatus ConverterSession::WriteSettings(const FunctionSettings::Record& record)
{
    return Result(m_protocol.WriteSettings(record) == WriteOutcome::Succeeded);
}

LinkStatus ConverterSession::WriteImage(const ConfigImage& image)
{
    return Result(m_protocol.WriteImage(image) == WriteOutcome::Succeeded);
}

ApplyResult ConverterSession::Apply(const ApplyPlan& plan)
{
    ApplyResult result;
    if (plan.settings) {
        result.status = WriteSettings(*plan.settings);
        result.settings = result.status ? WriteOutcome::Succeeded : WriteOutcome::Failed;
        if (!result.status)
            return result;  // the converter may be out of step or refusing: write nothing more
    }
    if (plan.image) {
        result.status = WriteImage(*plan.image);
        result.image = result.status ? WriteOutcome::Succeeded : WriteOutcome::Failed;
    }
    return result;
}
