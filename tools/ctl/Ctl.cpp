/*
 * Gives the commands their shared steps: reporting failures on stderr, turning a link error into
 * an exit status, reading and writing configuration files, and reaching the converter. An
 * Invocation holds one command's arguments, session and snapshot; ReadConverter goes through
 * Connect and fills the snapshot, which ConfigOf reduces to the record and image. Helpers that
 * fail print their own line, so a caller just passes the status or empty result on.
 */
#include "tools/ctl/Ctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/SafeFile.h"

namespace ctl {

// WriteOutput reads this at each call, so it must be set before a command writes its file.
bool g_forceOutput = false;

namespace {

// The reply bound: the converter's own, unless NUBREL_REPLY_TIMEOUT_MS gives another
// (1..60000 ms; tests use a short one).
int ReplyTimeoutMs()
{
    const char* text = std::getenv("NUBREL_REPLY_TIMEOUT_MS");
    if (text == nullptr || *text == '\0')
        return CHidDevice::kReplyTimeoutMs;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // The whole text must be a number in range, or it is ignored without a message: "250" gives
    // 250, while "250ms", "0" and "60001" give the default.
    return *end == '\0' && ms >= 1 && ms <= 60000 ? static_cast<int>(ms) : CHidDevice::kReplyTimeoutMs;
}

// Messages follow the locale: Japanese under a Japanese one (LC_ALL, LC_MESSAGES, LANG).
bool JapaneseLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides, and later ones are not looked at:
        // LC_ALL=C with LANG=ja_JP.UTF-8 gives false.
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}

}  // namespace

void Fail(const char* format, const std::string& a, const std::string& b)
{
    std::fprintf(stderr, "nubrelctl: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fputc('\n', stderr);
}

bool WriteOutput(const std::string& path, std::string_view content, bool stream)
{
    std::string error;
    if (WriteFileSafely(path, content, &error, {.force = g_forceOutput, .stream = stream}))
        return true;
    Fail("%s", error);
    return false;
}

int Failed(const char* what, const LinkStatus& status, const std::string& note)
{
    Fail("%s failed: %s", what, DescribeLinkStatus(status) + note);
    switch (status.error) {
    case LinkError::NotFound: return kExitNoConverter;
    case LinkError::InUse: return kExitInUse;
    case LinkError::NotAcknowledged:
    case LinkError::ReadBackDiffers: return kExitNotAccepted;
    default: return kExitTransferFailed;
    }
}

std::optional<ConfigDocument> ReadDocument(const std::string& path, bool fillFactory, bool backup)
{
    ConfigFileResult read = ReadConfigFile(path, {.fillFactory = fillFactory, .anyRecordValue = backup});
    if (!read.ok()) {
        Fail("%s", read.error.Describe(path));
        return std::nullopt;
    }
    return std::move(read.document);
}

ConverterConfig ConfigOf(const ConverterSnapshot& snapshot)
{
    return {snapshot.record, snapshot.image};
}

ConverterConfig WithConvertersKeptByte(ConverterConfig target, const ConverterSnapshot& snapshot)
{
    // target is a copy, so the caller's configuration keeps its own byte and can still be compared
    // with the converter's.
    FunctionSettings::At(target.record, FunctionSettings::kKeptByte) =
        FunctionSettings::At(snapshot.record, FunctionSettings::kKeptByte);
    return target;
}

void PrintChanges(const std::vector<ConfigChange>& changes)
{
    const bool japanese = JapaneseLocale();
    for (const ConfigChange& change : changes)
        std::printf("%s\n", FormatChange(change, japanese).c_str());
}

Invocation::Invocation(Args args) : m_args(std::move(args)), m_session(ReplyTimeoutMs())
{
}

int Invocation::Connect()
{
    // An open session is kept, so Connect followed by ReadConverter does not open the converter
    // twice.
    if (m_session.IsOpen())
        return kExitOk;
    const LinkStatus status = m_session.OpenFirst();
    return status ? kExitOk : Failed("opening the converter", status);
}

int Invocation::ReadConverter()
{
    if (const int status = Connect(); status != kExitOk)
        return status;
    if (const LinkStatus status = m_session.ReadAll(m_snapshot); !status)
        return Failed("reading the converter", status);
    return kExitOk;
}

}  // namespace ctl
