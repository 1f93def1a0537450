// SPDX-License-Identifier: GPL-2.0-or-later
// nubrel-emu ROOT [--state FILE] [--config FILE]
// Puts an emulated converter under ROOT, prints NUBREL_SYSFS=... and NUBREL_DEVDIR=...
// for the program, then takes control commands from stdin, one per line:
//   unplug, plug, nack, corrupt, silent, answer, late MS, quit (end of input also quits).
// With --state the converter's record and image are loaded from FILE at start (a missing
// file means factory state; a damaged one is kept as FILE.damaged, or FILE.damaged.1, .2 …
// beside earlier ones, and factory state used),
// and saved to FILE after every write the converter stores and at exit. FILE must be a
// regular file (or not exist yet): anything else is refused at start.
// With --config the converter starts from a configuration file (.nubrel): its whole
// record, the kept byte too, and its image. It wins over a state file given beside it; a
// file that does not read whole ends the emulator before it starts, with status 65.
// Removes its tree on quit, end of input, SIGINT and SIGTERM.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "emu/EmulatorHost.h"
#include "format/ConfigFile.h"

namespace {

constexpr int kExitUsage = 64;     // EX_USAGE
constexpr int kExitBadConfig = 65;  // EX_DATAERR
constexpr int kExitFailure = 1;

int Usage()
{
    std::fprintf(stderr, "usage: nubrel-emu ROOT [--state FILE] [--config FILE]\n");
    return kExitUsage;
}

void Report(const std::string& text)
{
    std::fprintf(stderr, "nubrel-emu: %s\n", text.c_str());
}

// Acts on one control line. Gives false for quit.
bool Command(CEmulatorHost& host, const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return true;  // blank line
    const std::string word = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    if (word == "quit")
        return false;
    if (word == "unplug") {
        host.Unplug();
    } else if (word == "plug") {
        try {
            host.Plug();
        } catch (const std::exception& e) {
            Report(e.what());
        }
    } else if (word == "nack") {
        host.Nack();
    } else if (word == "corrupt") {
        host.Corrupt();
    } else if (word == "silent") {
        host.Silent();
    } else if (word == "answer") {
        host.Answer();
    } else if (word.rfind("late ", 0) == 0 && word.find_first_not_of("0123456789", 5) == std::string::npos &&
               word.size() > 5 && word.size() <= 10) {
        host.Late(std::stoi(word.substr(5)));
    } else {
        Report("unknown command \"" + word +
               "\" (commands: unplug, plug, nack, corrupt, silent, answer, late MS, quit)");
    }
    return true;
}

// Moves a damaged state file aside as FILE.damaged, or FILE.damaged.1, .2 … when that is
// taken, so that each damaged file is kept beside the others rather than replacing one. The
// new name is made with link(), which never replaces a file, and the old one then removed.
std::optional<std::string> KeepAside(const std::string& path)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = path + ".damaged" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root;
    std::optional<std::string> statePath;
    std::optional<std::string> configPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--state" || arg == "--config") {
            std::optional<std::string>& path = arg == "--state" ? statePath : configPath;
            if (i + 1 >= argc || path)
                return Usage();
            path = argv[++i];
            if (path->empty())
                return Usage();
        } else if (arg.empty() || arg[0] == '-' || !root.empty()) {
            return Usage();
        } else {
            root = arg;
        }
    }
    if (root.empty())
        return Usage();

    // Read whole before anything starts, so that a bad file changes nothing.
    std::optional<ConverterConfig> config;
    if (configPath) {
        const ConfigFileResult configFile = ReadConfigFile(*configPath);
        if (!configFile.ok()) {
            Report(configFile.error.Describe(*configPath));
            return kExitBadConfig;
        }
        config = configFile.document->config;
    }

    // SIGINT and SIGTERM arrive through a signalfd, read by the control loop; blocked
    // before the serving thread starts, so that thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        Report(std::string("cannot block signals: ") + std::strerror(errno));
        return kExitFailure;
    }
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0) {
        Report(std::string("cannot create a signalfd: ") + std::strerror(errno));
        return kExitFailure;
    }
    signal(SIGPIPE, SIG_IGN);  // a closed stdout or stderr must not end the emulator early

    CEmulatedConverter converter;
    if (statePath) {
        std::string error;
        const CEmulatedConverter::LoadResult loaded = converter.LoadStateFile(*statePath, &error);
        if (loaded == CEmulatedConverter::LoadResult::NotAFile) {
            Report(error);
            return kExitUsage;
        }
        if (loaded == CEmulatedConverter::LoadResult::Damaged) {
            // Keep the damaged file: the saves below would otherwise overwrite it.
            if (const std::optional<std::string> aside = KeepAside(*statePath))
                Report(error + "; kept as " + *aside + "; starting from the factory state");
            else
                Report(error + "; starting from the factory state");
        }
    }

    if (config) {
        converter.SetSettings(config->record);
        converter.SetImage(config->image);
    }

    std::optional<CEmulatorHost> host;
    try {
        host.emplace(root, converter);
    } catch (const std::exception& e) {
        Report(e.what());
        return kExitFailure;
    }
    if (statePath) {
        host->SetStoredHandler([path = *statePath](const CEmulatedConverter& state) {
            std::string error;
            if (!state.SaveStateFile(path, &error))
                Report(error);
        });
    }

    std::printf("NUBREL_SYSFS=%s\nNUBREL_DEVDIR=%s\n", host->SysfsRoot().c_str(), host->DevRoot().c_str());
    std::fflush(stdout);

    int status = 0;
    std::string pending;
    for (bool running = true; running;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Report(std::string("poll failed: ") + std::strerror(errno));
            status = kExitFailure;
            break;
        }
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                status = 128 + static_cast<int>(info.ssi_signo);
            break;
        }
        if (fds[0].revents == 0)
            continue;
        char chunk[256];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!pending.empty())
                Command(*host, pending);
            break;  // end of input (or an unreadable stdin) quits
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t eol; running && (eol = pending.find('\n')) != std::string::npos;) {
            running = Command(*host, pending.substr(0, eol));
            pending.erase(0, eol + 1);
        }
    }

    // Stop serving before the last save, so no write can land after it.
    host->Unplug();
    if (statePath) {
        std::string error;
        if (!host->Converter().SaveStateFile(*statePath, &error))
            Report(error);
    }
    host.reset();
    close(signalFd);
    return status;
}
