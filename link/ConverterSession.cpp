// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/ConverterSession.h"

#include <cstdint>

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

LinkStatus ConverterSession::ReadBracketedOnce(ConverterSnapshot& snapshot, bool settings, bool image)
{
    const std::optional<std::u16string> first = m_protocol.ReadVersion();
    if (!first)
        return Result(false);
    // From here on, a report thrown away before a request means that a reply taken during
    // this reading may have been a stale one standing in for the request's own (which was
    // then thrown away): the same request of an earlier sequence carries the same echo.
    const std::uint64_t discarded = m_device.StaleReportsDiscarded();
    if (settings) {
        const std::optional<FunctionSettings::Record> record = m_protocol.ReadSettings();
        if (!record)
            return Result(false);
        snapshot.record = *record;
    }
    if (image && !m_protocol.ReadImage(snapshot.image))
        return Result(false);
    // Two version requests close the reading, and all three texts must be equal. Only the
    // text up to its first zero byte is compared: the converter's replies carry nothing else
    // the program may rely on. When a stale reply came first and the converter's replies fell
    // one place behind, the first closing request gets the answer to the request before it (a
    // block, a record or, for a bare version reading, the version itself, which is then
    // right). One closing request is not enough: a stale reply to the last half of an earlier
    // reading would equal this reading's last half in the first slot and in the closing one.
    for (int closing = 0; closing < 2; ++closing) {
        const std::optional<std::u16string> last = m_protocol.ReadVersion();
        if (!last)
            return Result(false);
        if (*last != *first)
            return {LinkError::OutOfStep, 0};
    }
    if (m_device.StaleReportsDiscarded() != discarded)
        return {LinkError::OutOfStep, 0};
    snapshot.version = *first;
    return {};
}

LinkStatus ConverterSession::ReadBracketed(ConverterSnapshot& snapshot, bool settings, bool image)
{
    LinkStatus status;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (attempt > 0) {
            // The reply that belonged to the request answered out of step may still be on
            // its way: the next reading starts on a quiet line.
            if (const LinkStatus drained = m_device.Resync(); !drained)
                return drained;
        }
        ConverterSnapshot read;
        status = ReadBracketedOnce(read, settings, image);
        if (status) {
            snapshot = std::move(read);
            return status;
        }
        if (status.error != LinkError::OutOfStep)
            return status;
    }
    return status;
}

LinkStatus ConverterSession::ReadVersion(std::u16string& version)
{
    ConverterSnapshot read;
    const LinkStatus status = ReadBracketed(read, false, false);
    if (status)
        version = read.version;
    return status;
}

LinkStatus ConverterSession::ReadSettings(FunctionSettings::Record& record)
{
    ConverterSnapshot read;
    const LinkStatus status = ReadBracketed(read, true, false);
    if (status)
        record = read.record;
    return status;
}

LinkStatus ConverterSession::ReadVersionAndSettings(std::u16string& version, FunctionSettings::Record& record)
{
    ConverterSnapshot read;
    const LinkStatus status = ReadBracketed(read, true, false);
    if (status) {
        version = read.version;
        record = read.record;
    }
    return status;
}

LinkStatus ConverterSession::ReadImage(ConfigImage& image)
{
    ConverterSnapshot read;
    const LinkStatus status = ReadBracketed(read, false, true);
    if (status)
        image = read.image;
    return status;
}

LinkStatus ConverterSession::ReadAll(ConverterSnapshot& snapshot)
{
    return ReadBracketed(snapshot, true, true);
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
