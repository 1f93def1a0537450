// SPDX-License-Identifier: GPL-2.0-or-later
// Commands on the kana layout: chart draws it, export-yab and import-yab carry it to and
// from yab layout files.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "format/TextCodec.h"
#include "format/SafeFile.h"
#include "model/Utf8.h"
#include "format/YabFile.h"
#include "ctl/Chart.h"
#include "ctl/Commands.h"

namespace ctl {

namespace {

// Reads a whole input file of at most maxBytes; false after one line on stderr.
bool ReadInputFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    FileReadError why;
    if (ReadFileLimited(path, maxBytes, bytes, why))
        return true;
    // Only this case states the limit; the others use the reader's own description, which FailText
    // prints as finished text with no %s to fill.
    if (why.kind == FileReadError::Kind::TooLarge)
        Fail("%s is too large for a layout file (more than %s bytes)", path, std::to_string(maxBytes));
    else
        FailText(path + ": " + why.Describe(UserLanguage()));
    return false;
}

// Goes by the extension alone, ignoring case: "keys.SVG" gives Svg. A path without one, such as
// "-" or a file named just ".svg", gives nothing, and Chart refuses it.
std::optional<ChartFormat> ChartFormatOf(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // std::tolower is undefined for negative values other than EOF, and a char of a non-ASCII file
    // name may be negative, hence the cast to unsigned char first.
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

// ImportYab hands this to ReadYab as its decoder; 932 is the code page number.
std::u16string DecodeCp932(std::string_view bytes)
{
    return DecodeCodePageText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 932);
}

}  // namespace

// files[0] is the output and an optional files[1] the configuration to draw; without it the
// converter is read. The output's extension and chart support are checked first, so neither
// refusal costs any converter I/O.
int Chart(Invocation& run)
{
    const std::vector<std::string>& files = run.files();
    const std::optional<ChartFormat> format = ChartFormatOf(files[0]);
    if (!format) {
        Fail("%s: a chart is written as .svg, .pdf or .png", files[0]);
        return kExitUsage;
    }
    if (!ChartAvailable()) {
        Fail("chart: this nubrelctl was built without Qt and draws no charts (the Linux build does)");
        return kExitNoChart;
    }
    ConverterConfig config;
    std::string source;
    if (files.size() == 2) {
        const std::optional<ConfigDocument> document = ReadDocument(files[1], run.fillFactory());
        if (!document)
            return kExitUsage;
        config = document->config;
        source = std::filesystem::path(files[1]).filename().string();
    } else {
        if (const int status = run.ReadConverter(); status != kExitOk)
            return status;
        config = ConfigOf(run.Snapshot());
        source = ToUtf8(run.Snapshot().version);
    }
    std::string bytes;
    std::string error;
    // The chart is built whole in memory before the output is touched, so a failed rendering
    // leaves an existing file as it was.
    if (!RenderChart(config, source, *format, bytes, error)) {
        FailText("chart: " + error);
        return kExitCannotCreate;
    }
    if (!WriteOutput(files[0], bytes))
        return kExitCannotCreate;
    std::printf(TrFormat("chart written to %s\n"), files[0].c_str());
    return kExitOk;
}

int ExportYab(Invocation& run)
{
    const std::vector<std::string>& files = run.files();
    const std::optional<ConfigDocument> document = ReadDocument(files[0], run.fillFactory());
    if (!document)
        return kExitUsage;
    // The name line names the configuration by its file.
    const YabExport out = FormatYab(document->config.image, std::filesystem::path(files[0]).filename().string());
    // Notes go to stderr but do not affect the exit status; the layout file is still written.
    for (const YabProblem& note : out.notes)
        FailText(note.Describe(files[1], UserLanguage()));
    if (!WriteOutput(files[1], out.bytes))
        return kExitCannotCreate;
    std::printf(TrFormat("kana maps written to %s\n"), files[1].c_str());
    return kExitOk;
}

// Updates the configuration in files()[1] from the yab file in files()[0]. Both are read and the
// layout is parsed before anything is written, so every kExitUsage return leaves the target
// untouched.
int ImportYab(Invocation& run)
{
    const std::string& in = run.files()[0];
    const std::string& target = run.files()[1];
    // 1 << 20 is 1,048,576 bytes.
    constexpr std::size_t kMaxLayoutFile = 1 << 20;
    std::string bytes;
    if (!ReadInputFile(in, kMaxLayoutFile, bytes))
        return kExitUsage;
    std::optional<ConfigDocument> document = ReadDocument(target, run.fillFactory());
    if (!document)
        return kExitUsage;
    const YabImport import = ReadYab(bytes, DecodeCp932);
    for (const YabProblem& problem : import.problems)
        FailText(problem.Describe(in, UserLanguage()));
    for (const YabProblem& note : import.notes)
        FailText(note.Describe(in, UserLanguage()));
    if (!import.readable) {
        Fail("%s: nothing imported, %s is unchanged", in, target);
        return kExitUsage;
    }
    // A copy, because ApplyYab changes the document's image in place and Diff needs the state
    // before it.
    const ConverterConfig before = document->config;
    ApplyYab(import, document->config.image);
    const std::vector<ConfigChange> changes = Diff(before, document->config);
    PrintChanges(changes);
    // Without a difference the target is not rewritten, so it also keeps its earlier saved time.
    if (changes.empty()) {
        std::printf(TrFormat("nothing to change: %s holds these kana maps already\n"), target.c_str());
    } else {
        document->saved = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        if (!WriteOutput(target, FormatConfigFile(*document)))
            return kExitCannotCreate;
        // The count is given twice, first to choose the form and then to fill %zu: in English 1
        // gives "1 key changed" and 3 gives "3 keys changed".
        std::printf(TrPlural("%zu key changed in %s\n", "%zu keys changed in %s\n", changes.size()), changes.size(),
                    target.c_str());
    }
    // Comes after the write, so what could be imported is kept. With 5 keys changed and 2
    // problems, the target is saved, stdout reports 5 keys, stderr reports 2 cells, and the status
    // is kExitCellsLeft.
    if (!import.problems.empty()) {
        const std::size_t count = import.problems.size();
        // The count picks the form as a number but goes in as text, since Format fills only %s.
        FailText(Format(TrPlural("%s: %s cell left as it was", "%s: %s cells left as they were", count), in,
                        std::to_string(count)));
        return kExitCellsLeft;
    }
    return kExitOk;
}

}  // namespace ctl
