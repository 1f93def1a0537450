// SPDX-License-Identifier: GPL-2.0-or-later
// Commands that read the converter: info, save, read-image.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "format/TextCodec.h"
#include "model/ConfigImage.h"
#include "model/FunctionSettings.h"
#include "model/KeyTable.h"
#include "model/Utf8.h"
#include "ctl/Commands.h"

namespace ctl {

namespace {

// The three known types come back as fixed Japanese text in either language, since only the
// fallback goes through Tr. Any other value is shown as unknown rather than ending the command.
std::string KeyboardTypeName(std::uint8_t type)
{
    switch (type) {
    case FunctionSettings::kTypeNoTenKey: return "テンキー無し (FMT-KB202/A)";
    case FunctionSettings::kTypeNoExtended: return "拡張キー無し (FMT-KB206)";
    case FunctionSettings::kTypeFull: return "フルキーボード (FMT-KB207/2071)";
    default: return Tr("unknown");
    }
}

std::string UsageText(const CKeyTable& keys, std::uint8_t usage)
{
    char code[8];
    // A byte always takes two hex digits here, so 0x2C gives "0x2C": five bytes with the
    // terminator, which the buffer of 8 holds.
    std::snprintf(code, sizeof code, "0x%02X", usage);
    const std::string name = ToUtf8(keys.NameFromUsage(usage));
    return name.empty() ? std::string(code) + Tr(" (no key name)") : std::string(code) + " " + name;
}

}  // namespace

// Uses Connect rather than ReadConverter, since it prints only the version and the settings record
// and has no use for the image.
int Info(Invocation& run)
{
    if (const int status = run.Connect(); status != kExitOk)
        return status;
    std::u16string version;
    FunctionSettings::Record record{};
    if (const LinkStatus status = run.Session().ReadVersionAndSettings(version, record); !status)
        return Failed("reading the converter failed: %s", status);

    using namespace FunctionSettings;
    const CKeyTable keys;
    // The labels line up their values at the 22nd column.
    std::printf(TrFormat("version:             %s\n"), ToUtf8(version).c_str());
    // Written with fputs because this text is no printf format; the loop then adds each byte with
    // its own leading space, and the newline closes the line.
    std::fputs(Tr("settings (bytes 2-9):"), stdout);
    for (std::uint8_t byte : record)
        std::printf(" %02X", byte);
    std::printf("\n");
    std::printf(TrFormat("judgement time:      %u\n"), At(record, kJudgementTime));
    // The temporary string behind c_str() lives until the end of the full expression, so the
    // pointer stays valid while printf runs.
    std::printf(TrFormat("keyboard type:       %u %s\n"), At(record, kKeyboardType),
                KeyboardTypeName(At(record, kKeyboardType)).c_str());
    std::printf(TrFormat("right thumb output:  %s\n"), UsageText(keys, At(record, kRightThumb)).c_str());
    std::printf(TrFormat("left thumb output:   %s\n"), UsageText(keys, At(record, kLeftThumb)).c_str());
    // The twelve option switches by their captions on the function settings page.
    const Options options{At(record, kOption1), At(record, kOption2), At(record, kOption3)};
    std::fputs(Tr("options:\n"), stdout);
    for (const CheckMasks& masks : g_checkMasks)
        std::printf("  [%c] %s\n", IsShownChecked(options, masks) ? 'x' : ' ', masks.caption);
    return kExitOk;
}

int Save(Invocation& run)
{
    if (const int status = run.ReadConverter(); status != kExitOk)
        return status;
    ConfigDocument document;
    document.config = ConfigOf(run.Snapshot());
    document.converterVersion = ToUtf8(run.Snapshot().version);
    // Cut down to whole seconds: 12:00:00.9 is kept as 12:00:00.
    document.saved = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    if (!WriteOutput(run.files()[0], FormatConfigFile(document)))
        return kExitCannotCreate;
    std::printf(TrFormat("saved %s\n"), run.files()[0].c_str());
    return kExitOk;
}

int ReadImage(Invocation& run)
{
    if (const int status = run.Connect(); status != kExitOk)
        return status;
    ConfigImage image;
    if (const LinkStatus status = run.Session().ReadImage(image); !status)
        return Failed("reading the image failed: %s", status);
    // The image is raw bytes and may hold zeros, so the view is given its length. The last
    // argument allows a stream output; no success line follows, as it would mix with an image sent
    // to standard output.
    return WriteOutput(run.files()[0], std::string_view(reinterpret_cast<const char*>(image.data()), kImageSize), true)
               ? kExitOk
               : kExitCannotCreate;
}

}  // namespace ctl
