// SPDX-License-Identifier: GPL-2.0-or-later
#include "ctl/Ctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/SafeFile.h"

namespace ctl {

// Shared by the whole program: WriteOutput passes it on as the force option of each file it
// writes.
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
    // The whole text must be a number in range, or the default applies: "250" gives 250, while
    // "250ms" stops at the m and "0" is below the range. A number too large for long comes back as
    // its limit, which the upper bound rejects.
    return *end == '\0' && ms >= 1 && ms <= 60000 ? static_cast<int>(ms) : CHidDevice::kReplyTimeoutMs;
}

// What link/ says of its statuses, for the catalogue: link/ words them in English, and
// nubrelctl looks that wording up (the system's error text after a colon comes from the C
// library's own catalogue, in the same language).
[[maybe_unused]] constexpr const char* kStatusTexts[] = {
    N_("done"),
    N_("no converter found (vendor 0aed, product 0011)"),
    N_("the converter is used by another program"),
    N_("no permission to open the converter"),
    N_("no permission to open the converter (install the udev rule 70-nubrel.rules)"),
    N_("the device node is not the converter's device"),
    N_("the converter could not be opened"),
    N_("the converter is not open"),
    N_("the converter did not answer in time"),
    N_("the converter went away"),
    N_("a transfer to the converter failed"),
    N_("the converter did not acknowledge the write"),
    N_("the image read back differs from what was written"),
    N_("cancelled"),
    N_("the converter's replies did not match the requests (a late or repeated reply)"),
    N_("the interface is no keyboard: its report descriptor declares none"),
};

// The words of a change's values that have a translation: a switch's state and the
// follows-the-other setting.
constexpr const char* kValueWords[] = {NC_("value", "on"), NC_("value", "off"), NC_("value", "follows")};

std::string ValueText(const std::string& value)
{
    // A value that is not one of the listed words comes back unchanged.
    for (const char* word : kValueWords) {
        if (value == word)
            return TrIn("value", word);
    }
    return value;
}

}  // namespace

// Looks up the translation of format and fills in both strings. The format may hold at most two %s
// and no other conversion; with a single %s the second string is ignored.
std::string Format(const char* format, const std::string& a, const std::string& b)
{
    const char* translated = TrFormat(format);
    // The first pass only measures, since a translation may be longer or shorter than the English.
    // "before %s" with "load" measures 11, so 12 bytes are set aside for the terminating null,
    // which pop_back then drops. An empty or failed result gives an empty string.
    const int length = std::snprintf(nullptr, 0, translated, a.c_str(), b.c_str());
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), translated, a.c_str(), b.c_str());
    text.pop_back();
    return text;
}

void FailText(const std::string& text)
{
    // The text goes in as an argument, so a percent sign in a path is printed as it is.
    std::fprintf(stderr, "nubrelctl: %s\n", text.c_str());
}

void Fail(const char* format, const std::string& a, const std::string& b)
{
    FailText(Format(format, a, b));
}

// Returns false once the error has been printed, so callers need no message of their own.
bool WriteOutput(const std::string& path, std::string_view content, bool stream)
{
    FileWriteError error;
    if (WriteFileSafely(path, content, error, {.force = g_forceOutput, .stream = stream}))
        return true;
    const Language language = UserLanguage();
    std::string text = error.Describe(language);
    if (error.kind == FileWriteError::Kind::ReadOnly && language == Language::Japanese)
        text += " (--force で置き換えられます)";
    FailText(text);
    return false;
}

std::string DescribeStatus(const LinkStatus& status)
{
    if (!Translating())
        return DescribeLinkStatus(status);
    // The catalogue holds the bare wording, so the system error is cleared in a copy before the
    // lookup; with its text attached the key would not match. It is added again after the colon.
    LinkStatus bare = status;
    bare.sysError = 0;
    std::string text = Tr(DescribeLinkStatus(bare).c_str());
    if (status.sysError != 0)
        text += std::string(": ") + std::strerror(status.sysError);
    return text;
}

// Prints the message and gives the exit status for it, so a caller can return the result directly.
// The note joins the status text in the format's first %s. Errors without a case of their own
// count as a failed transfer.
int Failed(const char* format, const LinkStatus& status, const std::string& note)
{
    Fail(format, DescribeStatus(status) + note);
    switch (status.error) {
    case LinkError::NotFound: return kExitNoConverter;
    case LinkError::InUse: return kExitInUse;
    case LinkError::NotAcknowledged:
    case LinkError::ReadBackDiffers: return kExitNotAccepted;
    default: return kExitTransferFailed;
    }
}

// An empty result means the reason has already been printed.
std::optional<ConfigDocument> ReadDocument(const std::string& path, bool fillFactory, bool backup)
{
    ConfigFileResult read = ReadConfigFile(path, {.fillFactory = fillFactory, .anyRecordValue = backup});
    if (!read.ok()) {
        FailText(read.error.Describe(path, UserLanguage()));
        return std::nullopt;
    }
    return std::move(read.document);
}

ConverterConfig ConfigOf(const ConverterSnapshot& snapshot)
{
    return {snapshot.record, snapshot.image};
}

// The target is taken by value, so the caller's configuration stays as it was; just the one byte
// at kKeptByte comes from the snapshot.
ConverterConfig WithConvertersKeptByte(ConverterConfig target, const ConverterSnapshot& snapshot)
{
    FunctionSettings::At(target.record, FunctionSettings::kKeptByte) =
        FunctionSettings::At(snapshot.record, FunctionSettings::kKeptByte);
    return target;
}

void PrintChanges(const std::vector<ConfigChange>& changes)
{
    // Each change is copied because its words are replaced for display; the caller's list keeps
    // the untranslated ones.
    for (ConfigChange change : changes) {
        if (UserLanguage() == Language::Japanese)
            change.item = JapaneseItem(change.item);
        change.before = ValueText(change.before);
        change.after = ValueText(change.after);
        std::printf("%s\n", FormatChange(change).c_str());
    }
}

// The reply bound is read from the environment once, here; the converter is not opened until
// Connect.
Invocation::Invocation(Args args) : m_args(std::move(args)), m_session(ReplyTimeoutMs())
{
}

int Invocation::Connect()
{
    // An open session is kept, so Connect may be called again at no cost.
    if (m_session.IsOpen())
        return kExitOk;
    const LinkStatus status = m_session.OpenFirst();
    return status ? kExitOk : Failed("opening the converter failed: %s", status);
}

// Opens the converter if need be, then fills m_snapshot. Use the snapshot only after kExitOk, as
// Restore does.
int Invocation::ReadConverter()
{
    if (const int status = Connect(); status != kExitOk)
        return status;
    if (const LinkStatus status = m_session.ReadAll(m_snapshot); !status)
        return Failed("reading the converter failed: %s", status);
    return kExitOk;
}

}  // namespace ctl
