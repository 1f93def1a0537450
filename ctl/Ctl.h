// SPDX-License-Identifier: GPL-2.0-or-later
// What every nubrelctl command shares: the exit statuses, the one-line failure report, safe
// output files, reading configuration files, and the invocation a command runs in, which
// opens the converter session once for the command that needs it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/Backups.h"
#include "link/ConverterSession.h"
#include "format/ConfigFile.h"
#include "model/ConverterConfig.h"
#include "ctl/Messages.h"

namespace ctl {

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

// format, in the user's language (TrFormat), with a and b put in for its %s.
std::string Format(const char* format, const std::string& a = {}, const std::string& b = {});
// One line on stderr: "nubrelctl: " and the text.
void FailText(const std::string& text);
// One line on stderr: "nubrelctl: " and Format(format, a, b).
void Fail(const char* format, const std::string& a = {}, const std::string& b = {});

// --force: an output file the user may not write is replaced all the same, as cp -f does.
extern bool g_forceOutput;

// Writes a whole file safely, reporting a failure on stderr. A stream output ("-", a pipe,
// standard output) is written as it is.
bool WriteOutput(const std::string& path, std::string_view content, bool stream = false);

// A link status in the user's language.
std::string DescribeStatus(const LinkStatus& status);

// The exit status for a failed operation, after one line on stderr saying what failed
// (format: "... failed: %s", given the status and note) and, after a backup, where the
// configuration from before the write is.
int Failed(const char* format, const LinkStatus& status, const std::string& note = {});

// Reads a configuration file; gives nothing after one line on stderr naming file, line and
// reason. A backup (restore) is read with its record as it is, out-of-range values included.
std::optional<ConfigDocument> ReadDocument(const std::string& path, bool fillFactory, bool backup = false);

ConverterConfig ConfigOf(const ConverterSnapshot& snapshot);

// The configuration target as the converter would hold it after a write: the kept byte is
// the converter's own, whatever target says, because a settings write sends back the byte
// last read.
ConverterConfig WithConvertersKeptByte(ConverterConfig target, const ConverterSnapshot& snapshot);

// The changes, one line each on stdout.
void PrintChanges(const std::vector<ConfigChange>& changes);

// A command's arguments after its name, with --fill-factory and --count N taken out.
struct Args {
    std::vector<std::string> files;
    bool fillFactory = false;
    std::optional<unsigned long> count;
};

// One run of a command: its arguments and the converter session, opened at most once, when
// the command first asks for it (a command checks its input files before that, so that a
// bad file is refused before any converter I/O).
class Invocation {
public:
    explicit Invocation(Args args);

    const Args& args() const { return m_args; }
    const std::vector<std::string>& files() const { return m_args.files; }
    bool fillFactory() const { return m_args.fillFactory; }

    // Finds and opens (and locks) the converter. Gives 0 when it is open, else the exit status.
    int Connect();
    // Connects and reads the converter's version, record and image into Snapshot(). Gives 0
    // or the exit status.
    int ReadConverter();

    ConverterSession& Session() { return m_session; }
    const ConverterSnapshot& Snapshot() const { return m_snapshot; }

private:
    Args m_args;
    ConverterSession m_session;
    ConverterSnapshot m_snapshot;
};

}  // namespace ctl
