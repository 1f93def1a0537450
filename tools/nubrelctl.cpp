// nubrelctl: command-line access to the converter and its configuration.
//
//   nubrelctl info                        the converter's version text and settings record
//   nubrelctl save FILE                   the converter's configuration into FILE (.nubrel)
//   nubrelctl load [--fill-factory] FILE  FILE onto the converter: only what differs, verified
//   nubrelctl diff [--fill-factory] FILE  the changes from the converter to FILE, one per line
//   nubrelctl diff FILE1 FILE2            the changes from FILE1 to FILE2
//   nubrelctl reset                       the factory configuration onto the converter
//   nubrelctl show [--fill-factory] FILE  FILE checked and printed as it is read
//   nubrelctl backups                     the automatic backups, newest first
//   nubrelctl restore [BACKUP]            a backup onto the converter
//   nubrelctl read-image FILE             the converter's 512-byte configuration image into FILE
//                                         ("-": standard output)
//   nubrelctl write-image FILE            FILE (exactly 512 bytes) into the converter, verified
//   nubrelctl default-image FILE          the 512-byte default configuration image into FILE
//                                         ("-": standard output)
//   nubrelctl chart OUT [CONFIG]          a chart of the kana layout (OUT .svg, .pdf or .png)
//                                         from the converter or from CONFIG
//   nubrelctl export-yab CONFIG OUT       CONFIG's three kana maps as a yab layout file
//   nubrelctl import-yab IN CONFIG        a yab layout file's kana maps into CONFIG
//   nubrelctl --help                      the commands, on standard output
//   nubrelctl --version                   the program's version
//
// Before anything is written to the converter (load, reset, restore, write-image) its
// configuration is read from it and saved as a backup (Backups); when that fails, nothing
// is written. --fill-factory gives what a file leaves out its factory value; without it a
// file must be whole.
//
// Output files: a file is replaced whole (a temporary file renamed over it); a symbolic link
// has the file it points to replaced; a file with several hard links is rewritten in place
// after its full new content is on the disk; a folder, a device or a pipe is never replaced
// (read-image and default-image write to a pipe, and to standard output given as "-"); a
// file the user may not write is refused unless --force is given. Input files must be
// regular files: a pipe, a device or a folder is refused at once.
//
// Exit status: 0 done; 1 no converter found; 2 a transfer failed or timed out (or the
// converter could not be opened); 3 a write was not acknowledged or read back differently;
// 4 the converter is used by another program; 64 wrong usage or a bad input file (refused
// before any converter I/O); 73 an output file or the backup could not be written (after a
// failed backup nothing is written to the converter). diff exits as diff(1) does: 0 no
// change, 1 changes, 2 trouble of any kind. chart exits 69 in a build without Qt. import-yab
// exits 65 when it imported the file except the cells it reported (each on its own line of
// stderr with row and column), and 64, writing nothing, when the file cannot be read as a
// whole. Every other failure prints one line on stderr.
// The converter is looked up as the program does: on Linux under $NUBREL_SYSFS and
// $NUBREL_DEVDIR, on Windows among the HID interfaces (or at the pipe that
// $NUBREL_WIN_DEVICE_PIPE names, the emulated converter's stand-in).
// Each command holds the converter's device lock for as long as it talks to it.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "NubrelVersion.h"
#include "link/Backups.h"
#include "link/ConverterSession.h"
#include "link/TextCodec.h"
#include "model/ConfigFile.h"
#include "model/ConfigImage.h"
#include "model/ConfigNames.h"
#include "model/ConverterConfig.h"
#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "model/SafeFile.h"
#include "model/Utf8.h"
#include "model/YabFile.h"
#include "tools/Chart.h"
#include "tools/Utf8Console.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNoConverter = 1;
constexpr int kExitTransferFailed = 2;
constexpr int kExitNotAccepted = 3;
constexpr int kExitInUse = 4;
constexpr int kExitUsage = 64;         // EX_USAGE
constexpr int kExitCellsLeft = 65;     // EX_DATAERR: import-yab left the cells it reported
constexpr int kExitNoChart = 69;       // EX_UNAVAILABLE: built without Qt
constexpr int kExitCannotCreate = 73;  // EX_CANTCREAT
// diff, as diff(1).
constexpr int kDiffSame = 0;
constexpr int kDiffChanged = 1;
constexpr int kDiffTrouble = 2;

constexpr std::string_view kFillFactoryOption = "--fill-factory";

void Fail(const char* format, const std::string& a = {}, const std::string& b = {})
{
    std::fprintf(stderr, "nubrelctl: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fputc('\n', stderr);
}

constexpr std::string_view kForceOption = "--force";
// --force: an output file the user may not write is replaced all the same, as cp -f does.
bool g_forceOutput = false;

// Writes a whole file safely, reporting a failure on stderr. A stream output ("-", a pipe,
// standard output) is written as it is.
bool WriteOutput(const std::string& path, std::string_view content, bool stream = false)
{
    std::string error;
    if (WriteFileSafely(path, content, &error, {.force = g_forceOutput, .stream = stream}))
        return true;
    Fail("%s", error);
    return false;
}

// Reads a configuration image file, which must hold exactly 512 bytes.
bool ReadImageFile(const char* path, ConfigImage& image)
{
    std::string bytes;
    std::string why;
    if (!ReadFileLimited(path, kImageSize, bytes, &why)) {
        if (why.rfind("too large", 0) == 0)
            Fail("%s is not a configuration image: %s", path, "it is longer than 512 bytes");
        else
            Fail("%s: %s", path, why);
        return false;
    }
    if (bytes.size() != kImageSize) {
        Fail("%s is not a configuration image: %s", path,
             "it has " + std::to_string(bytes.size()) + " bytes, not exactly 512");
        return false;
    }
    std::copy_n(bytes.begin(), kImageSize, image.bytes.begin());
    return true;
}

// The reply bound: the converter's own, unless NUBREL_REPLY_TIMEOUT_MS gives another
// (1..60000 ms; tests use a short one).
int ReplyTimeoutMs()
{
    const char* text = std::getenv("NUBREL_REPLY_TIMEOUT_MS");
    if (text == nullptr || *text == '\0')
        return CHidDevice::kReplyTimeoutMs;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    return *end == '\0' && ms >= 1 && ms <= 60000 ? static_cast<int>(ms) : CHidDevice::kReplyTimeoutMs;
}

// The exit status for a failed operation, after one line on stderr saying what failed
// (and, after a backup, where the configuration from before the write is).
int Failed(const char* what, const LinkStatus& status, const std::string& note = {})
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

// Finds and opens (and locks) the converter. Gives 0 when it is open, else the exit status.
int Connect(ConverterSession& session)
{
    const LinkStatus status = session.OpenFirst();
    return status ? kExitOk : Failed("opening the converter", status);
}

// Opens the converter and reads its version, record and image. Gives 0 or the exit status.
int ReadConverter(ConverterSession& session, ConverterSnapshot& snapshot)
{
    if (const int status = Connect(session); status != kExitOk)
        return status;
    if (const LinkStatus status = session.ReadAll(snapshot); !status)
        return Failed("reading the converter", status);
    return kExitOk;
}

ConverterConfig ConfigOf(const ConverterSnapshot& snapshot)
{
    return {snapshot.record, snapshot.image};
}

// Reads a configuration file; gives nothing after one line on stderr naming file, line and
// reason.
// A backup (restore) is read with its record as it is, out-of-range values included.
std::optional<ConfigDocument> ReadDocument(const std::string& path, bool fillFactory, bool backup = false)
{
    ConfigFileResult read = ReadConfigFile(path, {.fillFactory = fillFactory, .anyRecordValue = backup});
    if (!read.ok()) {
        Fail("%s", read.error.Describe(path));
        return std::nullopt;
    }
    return std::move(read.document);
}

// Saves the converter's configuration, as just read, as the backup taken before the write
// `before`. Gives the backup, or nothing after saying that nothing was written and why.
std::optional<BackupEntry> BackUp(const ConverterSnapshot& snapshot, std::string_view before,
                                  std::string_view restoring = {})
{
    Backups backups(Backups::DefaultFolder());
    std::string error;
    std::optional<BackupEntry> saved = backups.Save(ConfigOf(snapshot), ToUtf8(snapshot.version), before, restoring,
                                                    std::chrono::system_clock::now(), &error);
    if (!saved)
        Fail("nothing written to the converter: its configuration could not be backed up first: %s", error);
    return saved;
}

// Said after a write that failed once its backup was made: the converter may hold part of
// the new configuration, and how to get back. After a restore of a backup that failed,
// "nubrelctl restore" writes that backup again.
std::string RestoreNote(const BackupEntry& backup, const BackupEntry* restoring = nullptr)
{
    if (restoring != nullptr)
        return "; the converter may hold part of " + restoring->path + ": nubrelctl restore writes it again (" +
               "the configuration from before this restore is in " + backup.path + ")";
    return "; the converter may hold part of the new configuration; the configuration from before is in " +
           backup.path + " (nubrelctl restore writes it back)";
}

// Signals while a write is in flight. A write cut off half way leaves the converter with
// part of the new configuration, so the first SIGINT, SIGTERM or SIGHUP lets the write
// finish (the program then ends with 128 + the signal's number); a second one stops at
// once, after saying where the backup is and which command writes it back.
namespace interrupt {

volatile std::sig_atomic_t g_signal = 0;
char g_advice[4096];
std::size_t g_adviceLength = 0;

void WriteStderr(const char* text, std::size_t length)
{
#ifdef _WIN32
    (void)_write(2, text, static_cast<unsigned>(length));
#else
    while (length > 0) {
        const ssize_t n = ::write(2, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
#endif
}

extern "C" void OnSignal(int signal)
{
    if (g_signal == 0) {
        g_signal = signal;
        static const char kNote[] =
            "nubrelctl: finishing the write first (a second interrupt stops at once, leaving the converter "
            "half written)\n";
        WriteStderr(kNote, sizeof kNote - 1);
        return;
    }
    WriteStderr(g_advice, g_adviceLength);
    _exit(128 + g_signal);
}

#ifdef _WIN32
constexpr int kSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

}  // namespace interrupt

// For the life of the object, a write in flight: the signals above are caught as told.
class WriteInFlight {
public:
    // advice: said (after "nubrelctl: ") when a second signal stops the write.
    explicit WriteInFlight(const std::string& advice)
    {
        const std::string line = "nubrelctl: stopped in the middle of the write" + advice + "\n";
        interrupt::g_adviceLength = std::min(line.size(), sizeof interrupt::g_advice);
        std::memcpy(interrupt::g_advice, line.data(), interrupt::g_adviceLength);
        interrupt::g_signal = 0;
#ifdef _WIN32
        for (int signal : interrupt::kSignals)
            std::signal(signal, interrupt::OnSignal);
#else
        struct sigaction action {};
        action.sa_handler = interrupt::OnSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : interrupt::kSignals)
            sigaddset(&action.sa_mask, signal);  // one at a time
        for (std::size_t i = 0; i < std::size(interrupt::kSignals); ++i)
            ::sigaction(interrupt::kSignals[i], &action, &m_old[i]);
#endif
    }
    ~WriteInFlight()
    {
#ifdef _WIN32
        for (int signal : interrupt::kSignals)
            std::signal(signal, SIG_DFL);
#else
        for (std::size_t i = 0; i < std::size(interrupt::kSignals); ++i)
            ::sigaction(interrupt::kSignals[i], &m_old[i], nullptr);
#endif
    }
    WriteInFlight(const WriteInFlight&) = delete;
    WriteInFlight& operator=(const WriteInFlight&) = delete;

    // The signal that came during the write, or 0.
    int Signal() const { return interrupt::g_signal; }

    // After the write: when a signal came, says so and gives the status to end with
    // (128 + its number); otherwise gives status.
    int Finish(int status) const
    {
        const int signal = Signal();
        if (signal == 0)
            return status;
        std::fprintf(stderr, "nubrelctl: stopped by signal %d once the write was over\n", signal);
        return 128 + signal;
    }

private:
#ifndef _WIN32
    struct sigaction m_old[std::size(interrupt::kSignals)] {};
#endif
};

// The configuration target as the converter would hold it after a write: the kept byte is
// the converter's own, whatever target says, because a settings write sends back the byte
// last read.
ConverterConfig WithConvertersKeptByte(ConverterConfig target, const ConverterSnapshot& snapshot)
{
    FunctionSettings::At(target.record, FunctionSettings::kKeptByte) =
        FunctionSettings::At(snapshot.record, FunctionSettings::kKeptByte);
    return target;
}

// Messages follow the locale: Japanese under a Japanese one (LC_ALL, LC_MESSAGES, LANG).
bool JapaneseLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}

void PrintChanges(const std::vector<ConfigChange>& changes)
{
    const bool japanese = JapaneseLocale();
    for (const ConfigChange& change : changes)
        std::printf("%s\n", FormatChange(change, japanese).c_str());
}

// Writes wanted onto the converter read as snapshot: the settings write when record bytes
// 3..9 differ, the verified image write when the image differs, nothing else; the backup
// first. When nothing differs nothing is written and no backup made, except for a restore,
// which records its backup anyway so that the next restore steps further back. A restore
// (restoring: the backup it writes) also keeps the restore record: unfinished from before
// the write until the write succeeded.
int WriteConfiguration(ConverterSession& session, const ConverterSnapshot& snapshot, const ConverterConfig& wanted,
                       std::string_view before, const BackupEntry* restoring = nullptr)
{
    using FunctionSettings::At;
    using FunctionSettings::kKeptByte;
    const ConverterConfig target = WithConvertersKeptByte(wanted, snapshot);
    ApplyPlan plan;
    if (target.record != snapshot.record)
        plan.settings = target.record;
    if (target.image != snapshot.image)
        plan.image = target.image;
    const bool written = plan.settings || plan.image;
    if (!written && restoring == nullptr) {
        std::printf("nothing to write: the converter holds this configuration already\n");
        return kExitOk;
    }
    const std::optional<BackupEntry> backup =
        BackUp(snapshot, before, restoring != nullptr ? std::string_view(restoring->name) : std::string_view());
    if (!backup)
        return kExitCannotCreate;
    Backups backups(Backups::DefaultFolder());
    if (restoring != nullptr) {
        std::string error;
        if (!backups.RecordRestore({backup->name, restoring->path, false}, &error)) {
            Fail("nothing written to the converter: the restore could not be recorded first: %s", error);
            return kExitCannotCreate;
        }
    }
    PrintChanges(Diff(ConfigOf(snapshot), target));
    if (At(wanted.record, kKeptByte) != At(snapshot.record, kKeptByte))
        std::printf("kept byte: stays the converter's own, %s\n", config_names::Hex(At(snapshot.record, kKeptByte)).c_str());
    std::fflush(stdout);
    const std::string note = RestoreNote(*backup, restoring);
    const WriteInFlight inFlight(note);
    const ApplyResult result = session.Apply(plan);
    if (result.settings == WriteOutcome::Failed)
        return inFlight.Finish(Failed("writing the settings", result.status, note));
    if (result.image == WriteOutcome::Failed)
        return inFlight.Finish(Failed("writing the image", result.status, note));
    if (restoring != nullptr) {
        std::string error;
        if (!backups.RecordRestore({backup->name, restoring->path, true}, &error))
            Fail("the restore is done, but could not be recorded as done: %s", error);
    }
    if (plan.settings)
        std::printf("settings written\n");
    if (plan.image)
        std::printf("image written and verified\n");
    if (!written)
        std::printf("nothing to write: the converter holds this configuration already\n");
    std::printf("backup of the configuration before: %s\n", backup->path.c_str());
    std::fflush(stdout);
    return inFlight.Finish(kExitOk);
}

std::string KeyboardTypeName(std::uint8_t type)
{
    switch (type) {
    case FunctionSettings::kTypeNoTenKey: return "テンキー無し (FMT-KB202/A)";
    case FunctionSettings::kTypeNoExtended: return "拡張キー無し (FMT-KB206)";
    case FunctionSettings::kTypeFull: return "フルキーボード (FMT-KB207/2071)";
    default: return "unknown";
    }
}

std::string UsageText(const CKeyTable& keys, std::uint8_t usage)
{
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", usage);
    const std::string name = ToUtf8(keys.NameFromUsage(usage));
    return name.empty() ? std::string(code) + " (no key name)" : std::string(code) + " " + name;
}

// A command's arguments after its name, with --fill-factory taken out.
struct Args {
    std::vector<std::string> files;
    bool fillFactory = false;
};

int Info(const Args&)
{
    ConverterSession session(ReplyTimeoutMs());
    if (const int status = Connect(session); status != kExitOk)
        return status;
    std::u16string version;
    FunctionSettings::Record record{};
    if (const LinkStatus status = session.ReadVersionAndSettings(version, record); !status)
        return Failed("reading the converter", status);

    using namespace FunctionSettings;
    const CKeyTable keys;
    std::printf("version:             %s\n", ToUtf8(version).c_str());
    std::printf("settings (bytes 2-9):");
    for (std::uint8_t byte : record)
        std::printf(" %02X", byte);
    std::printf("\n");
    std::printf("judgement time:      %u\n", At(record, kJudgementTime));
    std::printf("keyboard type:       %u %s\n", At(record, kKeyboardType),
                KeyboardTypeName(At(record, kKeyboardType)).c_str());
    std::printf("right thumb output:  %s\n", UsageText(keys, At(record, kRightThumb)).c_str());
    std::printf("left thumb output:   %s\n", UsageText(keys, At(record, kLeftThumb)).c_str());
    // The twelve option switches by their captions on the function settings page.
    const Options options{At(record, kOption1), At(record, kOption2), At(record, kOption3)};
    std::printf("options:\n");
    for (const CheckMasks& masks : g_checkMasks)
        std::printf("  [%c] %s\n", IsShownChecked(options, masks) ? 'x' : ' ', masks.caption);
    return kExitOk;
}

int ReadImage(const Args& args)
{
    ConverterSession session(ReplyTimeoutMs());
    if (const int status = Connect(session); status != kExitOk)
        return status;
    ConfigImage image;
    if (const LinkStatus status = session.ReadImage(image); !status)
        return Failed("reading the image", status);
    return WriteOutput(args.files[0], std::string_view(reinterpret_cast<const char*>(image.data()), kImageSize), true)
               ? kExitOk
               : kExitCannotCreate;
}

int WriteImage(const Args& args)
{
    ConfigImage image;
    if (!ReadImageFile(args.files[0].c_str(), image))
        return kExitUsage;
    ConverterSession session(ReplyTimeoutMs());
    ConverterSnapshot snapshot;
    if (const int status = ReadConverter(session, snapshot); status != kExitOk)
        return status;
    const std::optional<BackupEntry> backup = BackUp(snapshot, "write-image");
    if (!backup)
        return kExitCannotCreate;
    std::fflush(stdout);
    const std::string note = RestoreNote(*backup);
    const WriteInFlight inFlight(note);
    if (const LinkStatus status = session.WriteImage(image); !status)
        return inFlight.Finish(Failed("writing the image", status, note));
    std::printf("image written and verified\n");
    std::printf("backup of the configuration before: %s\n", backup->path.c_str());
    std::fflush(stdout);
    return inFlight.Finish(kExitOk);
}

int DefaultImage(const Args& args)
{
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    return WriteOutput(args.files[0], std::string_view(reinterpret_cast<const char*>(image.data()), kImageSize), true)
               ? kExitOk
               : kExitCannotCreate;
}

int Save(const Args& args)
{
    ConverterSession session(ReplyTimeoutMs());
    ConverterSnapshot snapshot;
    if (const int status = ReadConverter(session, snapshot); status != kExitOk)
        return status;
    ConfigDocument document;
    document.config = ConfigOf(snapshot);
    document.converterVersion = ToUtf8(snapshot.version);
    document.saved = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    if (!WriteOutput(args.files[0], FormatConfigFile(document)))
        return kExitCannotCreate;
    std::printf("saved %s\n", args.files[0].c_str());
    return kExitOk;
}

int Load(const Args& args)
{
    const std::optional<ConfigDocument> document = ReadDocument(args.files[0], args.fillFactory);
    if (!document)
        return kExitUsage;
    ConverterSession session(ReplyTimeoutMs());
    ConverterSnapshot snapshot;
    if (const int status = ReadConverter(session, snapshot); status != kExitOk)
        return status;
    return WriteConfiguration(session, snapshot, document->config, "load");
}

int Reset(const Args&)
{
    ConverterSession session(ReplyTimeoutMs());
    ConverterSnapshot snapshot;
    if (const int status = ReadConverter(session, snapshot); status != kExitOk)
        return status;
    return WriteConfiguration(session, snapshot, ConverterConfig::Factory(), "reset");
}

// The backup a restore takes: a file named on the command line (a path, or a name in the
// backup folder), or the one the backups rule picks.
std::optional<BackupEntry> RestoreSource(const Args& args)
{
    Backups backups(Backups::DefaultFolder());
    if (args.files.empty()) {
        std::string error;
        std::optional<BackupEntry> target = backups.RestoreTarget(&error);
        if (!target)
            Fail("nothing to restore: %s", error);
        return target;
    }
    const std::string& given = args.files[0];
    std::string path = given;
    std::error_code ec;
    if (given.find('/') == std::string::npos && !std::filesystem::exists(given, ec))
        path = backups.Folder() + "/" + given;
    const std::string name = std::filesystem::path(path).filename().string();
    std::optional<BackupEntry> entry = Backups::ParseName(name);
    if (!entry) {
        Fail("%s is not a backup (backups are named like 2026-01-31T09-15-00.000Z_CONVERTER.nubrel; "
             "nubrelctl load takes any configuration file)",
             given);
        return std::nullopt;
    }
    entry->path = path;
    return entry;
}

int Restore(const Args& args)
{
    const std::optional<BackupEntry> source = RestoreSource(args);
    if (!source)
        return kExitUsage;
    const std::optional<ConfigDocument> document = ReadDocument(source->path, false, true);
    if (!document)
        return kExitUsage;
    std::printf("restoring %s\n", source->path.c_str());
    ConverterSession session(ReplyTimeoutMs());
    ConverterSnapshot snapshot;
    if (const int status = ReadConverter(session, snapshot); status != kExitOk)
        return status;
    return WriteConfiguration(session, snapshot, document->config, "restore", &*source);
}

int DiffCommand(const Args& args)
{
    ConverterConfig before;
    ConverterConfig after;
    if (args.files.size() == 2) {
        const std::optional<ConfigDocument> first = ReadDocument(args.files[0], args.fillFactory);
        const std::optional<ConfigDocument> second = first ? ReadDocument(args.files[1], args.fillFactory) : std::nullopt;
        if (!second)
            return kDiffTrouble;
        before = first->config;
        after = second->config;
    } else {
        const std::optional<ConfigDocument> file = ReadDocument(args.files[0], args.fillFactory);
        if (!file)
            return kDiffTrouble;
        ConverterSession session(ReplyTimeoutMs());
        ConverterSnapshot snapshot;
        if (ReadConverter(session, snapshot) != kExitOk)
            return kDiffTrouble;
        before = ConfigOf(snapshot);
        // As load would write it: the converter keeps its own kept byte, so a file's differing
        // one is no change (load then has nothing to write, and diff must agree).
        after = WithConvertersKeptByte(file->config, snapshot);
    }
    const std::vector<ConfigChange> changes = Diff(before, after);
    PrintChanges(changes);
    return changes.empty() ? kDiffSame : kDiffChanged;
}

int Show(const Args& args)
{
    const std::optional<ConfigDocument> document = ReadDocument(args.files[0], args.fillFactory);
    if (!document)
        return kExitUsage;
    std::fputs(FormatConfigFile(*document).c_str(), stdout);
    return kExitOk;
}

int ListBackups(const Args&)
{
    const Backups backups(Backups::DefaultFolder());
    const std::vector<BackupEntry> all = backups.List();
    if (all.empty()) {
        std::printf("no backups in %s\n", backups.Folder().empty() ? "(no folder: HOME is not set)" : backups.Folder().c_str());
        return kExitOk;
    }
    std::string why;
    const std::optional<BackupEntry> next = backups.RestoreTarget(&why);
    std::printf("backups in %s, newest first (* is what restore without an argument takes):\n", backups.Folder().c_str());
    for (const BackupEntry& entry : all) {
        const ConfigFileResult read = ReadConfigFile(entry.path, {.anyRecordValue = true});
        std::string note = "unreadable";
        if (read.ok()) {
            note = read.document->backupBefore.empty() ? "" : "before " + read.document->backupBefore;
            if (!read.document->backupRestoring.empty())
                note += " of " + read.document->backupRestoring;
        }
        const bool marked = next && next->name == entry.name;
        std::printf("%s %s  %s\n", marked ? "*" : " ", entry.name.c_str(), note.c_str());
    }
    return kExitOk;
}

// Reads a whole input file of at most maxBytes; false after one line on stderr.
bool ReadInputFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    std::string why;
    if (ReadFileLimited(path, maxBytes, bytes, &why))
        return true;
    if (why.rfind("too large", 0) == 0)
        Fail("%s is too large for a layout file (more than %s bytes)", path, std::to_string(maxBytes));
    else
        Fail("%s: %s", path, why);
    return false;
}

std::optional<ChartFormat> ChartFormatOf(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (extension == ".svg")
        return ChartFormat::Svg;
    if (extension == ".pdf")
        return ChartFormat::Pdf;
    if (extension == ".png")
        return ChartFormat::Png;
    return std::nullopt;
}

int Chart(const Args& args)
{
    const std::optional<ChartFormat> format = ChartFormatOf(args.files[0]);
    if (!format) {
        Fail("%s: a chart is written as .svg, .pdf or .png", args.files[0]);
        return kExitUsage;
    }
    if (!ChartAvailable()) {
        Fail("chart: this nubrelctl was built without Qt and draws no charts (the Linux build does)");
        return kExitNoChart;
    }
    ConverterConfig config;
    std::string source;
    if (args.files.size() == 2) {
        const std::optional<ConfigDocument> document = ReadDocument(args.files[1], args.fillFactory);
        if (!document)
            return kExitUsage;
        config = document->config;
        source = std::filesystem::path(args.files[1]).filename().string();
    } else {
        ConverterSession session(ReplyTimeoutMs());
        ConverterSnapshot snapshot;
        if (const int status = ReadConverter(session, snapshot); status != kExitOk)
            return status;
        config = ConfigOf(snapshot);
        source = ToUtf8(snapshot.version);
    }
    std::string bytes;
    std::string error;
    if (!RenderChart(config, source, *format, bytes, error)) {
        Fail("chart: %s", error);
        return kExitCannotCreate;
    }
    if (!WriteOutput(args.files[0], bytes))
        return kExitCannotCreate;
    std::printf("chart written to %s\n", args.files[0].c_str());
    return kExitOk;
}

int ExportYab(const Args& args)
{
    const std::optional<ConfigDocument> document = ReadDocument(args.files[0], args.fillFactory);
    if (!document)
        return kExitUsage;
    // The name line names the configuration by its file.
    const YabExport out = FormatYab(document->config.image, std::filesystem::path(args.files[0]).filename().string());
    for (const YabProblem& note : out.notes)
        Fail("%s", note.Describe(args.files[1]));
    if (!WriteOutput(args.files[1], out.bytes))
        return kExitCannotCreate;
    std::printf("kana maps written to %s\n", args.files[1].c_str());
    return kExitOk;
}

std::u16string DecodeCp932(std::string_view bytes)
{
    return DecodeCodePageText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 932);
}

int ImportYab(const Args& args)
{
    const std::string& in = args.files[0];
    const std::string& target = args.files[1];
    constexpr std::size_t kMaxLayoutFile = 1 << 20;
    std::string bytes;
    if (!ReadInputFile(in, kMaxLayoutFile, bytes))
        return kExitUsage;
    std::optional<ConfigDocument> document = ReadDocument(target, args.fillFactory);
    if (!document)
        return kExitUsage;
    const YabImport import = ReadYab(bytes, DecodeCp932);
    for (const YabProblem& problem : import.problems)
        Fail("%s", problem.Describe(in));
    for (const YabProblem& note : import.notes)
        Fail("%s", note.Describe(in));
    if (!import.readable) {
        Fail("%s: nothing imported, %s is unchanged", in, target);
        return kExitUsage;
    }
    const ConverterConfig before = document->config;
    ApplyYab(import, document->config.image);
    const std::vector<ConfigChange> changes = Diff(before, document->config);
    PrintChanges(changes);
    if (changes.empty()) {
        std::printf("nothing to change: %s holds these kana maps already\n", target.c_str());
    } else {
        document->saved = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        if (!WriteOutput(target, FormatConfigFile(*document)))
            return kExitCannotCreate;
        std::printf("%zu %s changed in %s\n", changes.size(), changes.size() == 1 ? "key" : "keys", target.c_str());
    }
    if (!import.problems.empty()) {
        const std::size_t count = import.problems.size();
        Fail("%s: %s", in, count == 1 ? std::string("1 cell left as it was") : std::to_string(count) + " cells left as they were");
        return kExitCellsLeft;
    }
    return kExitOk;
}

// One command: its name, its arguments, what it does, and its handler, which gets the
// arguments after the name (checked against minFiles..maxFiles) and gives an exit status.
struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    std::size_t minFiles;
    std::size_t maxFiles;
    bool fillFactory;  // takes --fill-factory
    int (*run)(const Args& args);
};

constexpr Command kCommands[] = {
    {"info", "", "the converter's version text and function settings", 0, 0, false, Info},
    {"save", "FILE", "the converter's configuration into FILE (.nubrel)", 1, 1, false, Save},
    {"load", "[--fill-factory] FILE", "FILE onto the converter: only what differs, verified", 1, 1, true, Load},
    {"diff", "[--fill-factory] FILE [FILE2]", "the changes from the converter (or FILE) to FILE (or FILE2)", 1, 2,
     true, DiffCommand},
    {"reset", "", "the factory configuration onto the converter (its kept byte stays)", 0, 0, false, Reset},
    {"show", "[--fill-factory] FILE", "FILE checked and printed as nubrelctl reads it", 1, 1, true, Show},
    {"backups", "", "the automatic backups, newest first", 0, 0, false, ListBackups},
    {"restore", "[BACKUP]", "a backup onto the converter (default: the one before the last write)", 0, 1, false,
     Restore},
    {"read-image", "FILE", "the converter's 512-byte configuration image into FILE", 1, 1, false, ReadImage},
    {"write-image", "FILE", "FILE (exactly 512 bytes) into the converter, verified", 1, 1, false, WriteImage},
    {"default-image", "FILE", "the 512-byte default configuration image into FILE", 1, 1, false, DefaultImage},
    {"chart", "[--fill-factory] OUT [CONFIG]", "a chart of the kana layout (OUT .svg, .pdf or .png) from the converter or CONFIG",
     1, 2, true, Chart},
    {"export-yab", "[--fill-factory] CONFIG OUT", "CONFIG's three kana maps as a yab layout file (UTF-16)", 2, 2, true,
     ExportYab},
    {"import-yab", "[--fill-factory] IN CONFIG", "the kana maps of a yab layout file (UTF-16 or Shift-JIS) into CONFIG",
     2, 2, true, ImportYab},
};

void PrintHelp()
{
    std::printf("usage: nubrelctl COMMAND [ARG...]\n\ncommands:\n");
    for (const Command& command : kCommands) {
        std::string left = std::string(command.name) + (command.synopsis.empty() ? "" : " ") + std::string(command.synopsis);
        std::printf("  %-38s %s\n", left.c_str(), std::string(command.summary).c_str());
    }
    std::printf("\n"
                "Before load, reset, restore and write-image write anything, the converter's configuration is\n"
                "saved in ${XDG_STATE_HOME:-~/.local/state}/nubrel/backups (newest 50 kept); when that fails\n"
                "nothing is written. --fill-factory gives what a file leaves out its factory value.\n"
                "Outputs replace only regular files (a link's target, keeping the link); --force replaces a\n"
                "read-only one. read-image and default-image write to standard output given as \"-\".\n"
                "\n"
                "exit status: 0 done, 1 no converter found, 2 a transfer failed or timed out, 3 a write was not\n"
                "acknowledged or read back differently, 4 the converter is used by another program, 64 wrong\n"
                "usage or a bad input file, 73 an output file or the backup could not be written.\n"
                "diff: 0 no changes, 1 changes, 2 trouble. chart: 69 in a build without Qt.\n"
                "import-yab: 65 the file was imported except the cells reported on stderr (row and column),\n"
                "64 the file cannot be read as a whole and nothing was changed.\n");
}

int Usage(const Command& command)
{
    std::fprintf(stderr, "usage: nubrelctl %s%s%s\n", std::string(command.name).c_str(), command.synopsis.empty() ? "" : " ",
                 std::string(command.synopsis).c_str());
    return command.run == DiffCommand ? kDiffTrouble : kExitUsage;
}

int Run(const Command& command, int argc, char** argv)
{
    Args args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == kFillFactoryOption && command.fillFactory && !args.fillFactory)
            args.fillFactory = true;
        else if (arg == kForceOption && !g_forceOutput)
            g_forceOutput = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage(command);
        else
            args.files.emplace_back(arg);
    }
    if (args.files.size() < command.minFiles || args.files.size() > command.maxFiles)
        return Usage(command);
    return command.run(args);
}

}  // namespace

int main(int argc, char** argv)
{
    UseUtf8Console();
#ifdef SIGXFSZ
    // Past a file size limit a write must fail (and the file helper keep the old file)
    // rather than end the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("nubrelctl %s\n", NUBREL_VERSION);
        return kExitOk;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: nubrelctl COMMAND [ARG...] (nubrelctl --help lists the commands)\n");
        return kExitUsage;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp();
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (command.name == name)
            return Run(command, argc - 2, argv + 2);
    }
    Fail("unknown command \"%s\" (nubrelctl --help lists the commands)", std::string(name));
    return kExitUsage;
}
