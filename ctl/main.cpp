// SPDX-License-Identifier: GPL-2.0-or-later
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
//   nubrelctl monitor [--count N]         each key the converter sends (its PC key name, its
//                                         usage code, the kana its romaji spells), until
//                                         Ctrl-C or N key presses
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
// whole. monitor exits 0 after Ctrl-C or its N key presses, 1 when the converter or its
// keyboard interface is not found, 2 when that interface cannot be opened or read. Every
// other failure prints one line on stderr.
// The converter is looked up as the program does: on Linux under $NUBREL_SYSFS and
// $NUBREL_DEVDIR, on Windows among the HID interfaces (or at the pipe that
// $NUBREL_WIN_DEVICE_PIPE names, the emulated converter's stand-in). Among the interfaces with
// the converter's vendor and product, its settings interface is the one with 64-byte
// reports; its keyboard interface (a report descriptor that declares a keyboard) is only
// ever read, by monitor, and never locked.
// Each command holds the converter's device lock for as long as it talks to it.
// Messages are Japanese under a Japanese locale and English otherwise (Messages.h).
//
// The command table is here; the commands themselves live by group in the files beside
// (Commands.h), on the shared base of Ctl.h.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "NubrelVersion.h"
#include "ctl/Commands.h"
#include "ctl/Utf8Console.h"

namespace {

using namespace ctl;

constexpr std::string_view kFillFactoryOption = "--fill-factory";
constexpr std::string_view kForceOption = "--force";
constexpr std::string_view kCountOption = "--count";

// One command: its name, its arguments, what it does, and its handler, which gets the
// arguments after the name (checked against minFiles..maxFiles) and gives an exit status.
struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    std::size_t minFiles;
    std::size_t maxFiles;
    bool fillFactory;  // takes --fill-factory
    int (*run)(Invocation& run);
    bool count = false;  // takes --count N
};

constexpr Command kCommands[] = {
    {"info", "", N_("the converter's version text and function settings"), 0, 0, false, Info},
    {"save", "FILE", N_("the converter's configuration into FILE (.nubrel)"), 1, 1, false, Save},
    {"load", "[--fill-factory] FILE", N_("FILE onto the converter: only what differs, verified"), 1, 1, true, Load},
    {"diff", "[--fill-factory] FILE [FILE2]", N_("the changes from the converter (or FILE) to FILE (or FILE2)"), 1, 2,
     true, DiffCommand},
    {"reset", "", N_("the factory configuration onto the converter (its kept byte stays)"), 0, 0, false, Reset},
    {"show", "[--fill-factory] FILE", N_("FILE checked and printed as nubrelctl reads it"), 1, 1, true, Show},
    {"backups", "", N_("the automatic backups, newest first"), 0, 0, false, ListBackups},
    {"restore", "[BACKUP]", N_("a backup onto the converter (default: the one before the last write)"), 0, 1, false,
     Restore},
    {"read-image", "FILE", N_("the converter's 512-byte configuration image into FILE"), 1, 1, false, ReadImage},
    {"write-image", "FILE", N_("FILE (exactly 512 bytes) into the converter, verified"), 1, 1, false, WriteImage},
    {"default-image", "FILE", N_("the 512-byte default configuration image into FILE"), 1, 1, false, DefaultImage},
    {"chart", "[--fill-factory] OUT [CONFIG]", N_("a chart of the kana layout (OUT .svg, .pdf or .png) from the converter or CONFIG"),
     1, 2, true, Chart},
    {"export-yab", "[--fill-factory] CONFIG OUT", N_("CONFIG's three kana maps as a yab layout file (UTF-16)"), 2, 2, true,
     ExportYab},
    {"import-yab", "[--fill-factory] IN CONFIG", N_("the kana maps of a yab layout file (UTF-16 or Shift-JIS) into CONFIG"),
     2, 2, true, ImportYab},
    {"monitor", "[--count N]", N_("each key the converter sends, until Ctrl-C or N key presses"), 0, 0, false, Monitor,
     true},
};

void PrintHelp()
{
    std::fputs(Tr("usage: nubrelctl COMMAND [ARG...]\n\ncommands:\n"), stdout);
    for (const Command& command : kCommands) {
        std::string left = std::string(command.name) + (command.synopsis.empty() ? "" : " ") + std::string(command.synopsis);
        std::printf("  %-38s %s\n", left.c_str(), Tr(std::string(command.summary).c_str()));
    }
    std::fputs(Tr("\n"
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
                "64 the file cannot be read as a whole and nothing was changed.\n"),
               stdout);
    std::fputs(Tr("monitor: 0 after Ctrl-C or N key presses, 1 no keyboard interface of the converter found,\n"
                  "2 it could not be opened or read.\n"),
               stdout);
}

int Usage(const Command& command)
{
    std::fprintf(stderr, TrFormat("usage: nubrelctl %s%s%s\n"), std::string(command.name).c_str(), command.synopsis.empty() ? "" : " ",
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
        else if (arg == kCountOption && command.count && !args.count && i + 1 < argc) {
            // A whole number from 1 up, no sign, no blanks.
            const std::string_view value = argv[++i];
            unsigned long n = 0;
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string_view::npos)
                return Usage(command);
            for (char c : value)
                n = n * 10 + static_cast<unsigned long>(c - '0');
            if (n == 0)
                return Usage(command);
            args.count = n;
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage(command);
        else
            args.files.emplace_back(arg);
    }
    if (args.files.size() < command.minFiles || args.files.size() > command.maxFiles)
        return Usage(command);
    Invocation invocation(std::move(args));
    return command.run(invocation);
}

}  // namespace

int main(int argc, char** argv)
{
    UseUtf8Console();
    SetUpMessages();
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
        std::fputs(Tr("usage: nubrelctl COMMAND [ARG...] (nubrelctl --help lists the commands)\n"), stderr);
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
