// nubrelctl: command-line access to the converter and its configuration data.
//
//   nubrelctl info                 the converter's version text and function settings record
//   nubrelctl read-image FILE      the converter's 512-byte configuration image into FILE
//   nubrelctl write-image FILE     FILE (exactly 512 bytes) into the converter, verified by
//                                  reading it back
//   nubrelctl default-image FILE   the 512-byte default configuration image into FILE
//   nubrelctl --version            the program's version
//
// Exit status: 0 done; 1 no converter found; 2 a transfer failed or timed out (or the
// converter could not be opened); 3 a write was not acknowledged or read back differently;
// 4 the converter is used by another program; 64 wrong usage or a bad input file (refused
// before any converter I/O); 73 an output file could not be written. Every failure prints
// one line on stderr.
// The converter is looked up as the program does: on Linux under $NUBREL_SYSFS and
// $NUBREL_DEVDIR, on Windows among the HID interfaces (or at the pipe that
// $NUBREL_WIN_DEVICE_PIPE names, the emulated converter's stand-in).
// Each command holds the converter's device lock for as long as it talks to it.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/Utf8Console.h"
#include "link/ConverterSession.h"
#include "model/ConfigImage.h"
#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "model/Utf8.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNoConverter = 1;
constexpr int kExitTransferFailed = 2;
constexpr int kExitNotAccepted = 3;
constexpr int kExitInUse = 4;
constexpr int kExitUsage = 64;       // EX_USAGE
constexpr int kExitCannotCreate = 73;  // EX_CANTCREAT

constexpr int kVendorId = 0x0AED;
constexpr int kProductId = 0x0011;

void Fail(const char* format, const std::string& a = {}, const std::string& b = {})
{
    std::fprintf(stderr, "nubrelctl: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fputc('\n', stderr);
}

// Writes all bytes to a file and closes it, reporting the first failure on stderr.
bool WriteFile(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        Fail("cannot open %s: %s", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        Fail("cannot write %s: %s", path, std::strerror(!written ? writeErrno : errno));
        return false;
    }
    return true;
}

// Reads a configuration image file, which must hold exactly 512 bytes.
bool ReadImageFile(const char* path, ConfigImage& image)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        Fail("cannot open %s: %s", path, std::strerror(errno));
        return false;
    }
    std::vector<std::uint8_t> bytes(kImageSize + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool readError = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (readError) {
        Fail("cannot read %s: %s", path, std::strerror(readErrno));
        return false;
    }
    if (got != kImageSize) {
        Fail("%s is not a configuration image: %s", path,
             got > kImageSize ? std::string("it is longer than 512 bytes")
                              : "it has " + std::to_string(got) + " bytes, not exactly 512");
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

// The exit status for a failed operation, after one line on stderr saying what failed.
int Failed(const char* what, const LinkStatus& status)
{
    Fail("%s failed: %s", what, DescribeLinkStatus(status));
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

int Info(int argc, char** argv)
{
    (void)argv;
    if (argc != 0)
        return -1;
    ConverterSession session(ReplyTimeoutMs());
    if (const int status = Connect(session); status != kExitOk)
        return status;
    std::u16string version;
    if (const LinkStatus status = session.ReadVersion(version); !status)
        return Failed("reading the version", status);
    FunctionSettings::Record record{};
    if (const LinkStatus status = session.ReadSettings(record); !status)
        return Failed("reading the settings", status);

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

int ReadImage(int argc, char** argv)
{
    if (argc != 1)
        return -1;
    ConverterSession session(ReplyTimeoutMs());
    if (const int status = Connect(session); status != kExitOk)
        return status;
    ConfigImage image;
    if (const LinkStatus status = session.ReadImage(image); !status)
        return Failed("reading the image", status);
    return WriteFile(argv[0], image.data(), image.bytes.size()) ? kExitOk : kExitCannotCreate;
}

int WriteImage(int argc, char** argv)
{
    if (argc != 1)
        return -1;
    ConfigImage image;
    if (!ReadImageFile(argv[0], image))
        return kExitUsage;
    ConverterSession session(ReplyTimeoutMs());
    if (const int status = Connect(session); status != kExitOk)
        return status;
    if (const LinkStatus status = session.WriteImage(image); !status)
        return Failed("writing the image", status);
    std::printf("image written and verified\n");
    return kExitOk;
}

int DefaultImage(int argc, char** argv)
{
    if (argc != 1)
        return -1;
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    return WriteFile(argv[0], image.data(), image.bytes.size()) ? kExitOk : kExitCannotCreate;
}

// One subcommand: its name, its argument synopsis, and its handler, which gets the
// arguments after the name and returns an exit status, or -1 for wrong usage.
struct Command {
    std::string_view name;
    const char* synopsis;
    int (*run)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"info", "", Info},
    {"read-image", " FILE", ReadImage},
    {"write-image", " FILE", WriteImage},
    {"default-image", " FILE", DefaultImage},
};

// One line: usage: nubrelctl info | read-image FILE | ...
void PrintUsage()
{
    std::string line = "usage: nubrelctl ";
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        if (i > 0)
            line += " | ";
        line += kCommands[i].name;
        line += kCommands[i].synopsis;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    UseUtf8Console();
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("nubrelctl %s\n", NUBREL_VERSION);
        return kExitOk;
    }
    if (argc >= 2) {
        const std::string_view name = argv[1];
        for (const Command& command : kCommands) {
            if (command.name != name)
                continue;
            const int status = command.run(argc - 2, argv + 2);
            if (status >= 0)
                return status;
            break;
        }
    }
    PrintUsage();
    return kExitUsage;
}
