// SPDX-License-Identifier: GPL-2.0-or-later
// nubrel-emu on Linux: the converter under a folder ROOT (EmulatorHost: the settings node and
// the keyboard node, hidraw0 and hidraw1, or hidraw1 and hidraw0), the control input
// and SIGINT and SIGTERM read in one poll loop, the latter through a signalfd.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "emu/EmulatorHost.h"
#include "emu/EmulatorProgram.h"

namespace emuprogram {

namespace {

class FolderPlace : public ServedPlace {
public:
    FolderPlace(const std::string& root, const EmulatedConverter& converter, KeyboardInterface keyboard)
        : m_host(root, converter, EmulatorHost::kNodeName, keyboard)
    {
    }
    ServedConverter& Served() override { return m_host; }
    void Unplug() override { m_host.Unplug(); }
    void Plug() override { m_host.Plug(); }
    bool Type(const std::vector<emukeyboard::Stroke>& strokes) override { return m_host.Type(strokes); }
    std::string Announcement() const override
    {
        return "NUBREL_SYSFS=" + m_host.SysfsRoot() + "\nNUBREL_DEVDIR=" + m_host.DevRoot() + "\n";
    }

private:
    EmulatorHost m_host;  // removes its tree when it goes
};

class PosixPlatform : public EmulatorPlatform {
public:
    ~PosixPlatform() override
    {
        if (m_signalFd >= 0)
            ::close(m_signalFd);
    }
    std::string PlaceUsage() const override { return "ROOT"; }
    std::string PlaceOption() const override { return {}; }
    bool PlaceRequired() const override { return true; }

    bool CatchStops(std::string& error) override
    {
        // Blocked before the serving thread starts, so that thread inherits the mask; the
        // signals then arrive through the signalfd the control loop reads.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
            error = std::string("cannot block signals: ") + std::strerror(errno);
            return false;
        }
        m_signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
        if (m_signalFd < 0) {
            error = std::string("cannot create a signalfd: ") + std::strerror(errno);
            return false;
        }
        signal(SIGPIPE, SIG_IGN);  // a closed stdout or stderr must not end the emulator early
        return true;
    }

    std::unique_ptr<ServedPlace> Serve(const std::string& root, const EmulatedConverter& converter,
                                       KeyboardInterface keyboard) override
    {
        return std::make_unique<FolderPlace>(root, converter, keyboard);
    }

    int Control(ControlInput& input) override
    {
        for (;;) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {m_signalFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                Report(std::string("poll failed: ") + std::strerror(errno));
                return kExitFailure;
            }
            if (fds[1].revents & POLLIN) {
                signalfd_siginfo info{};
                if (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                    return 128 + static_cast<int>(info.ssi_signo);
                return 0;
            }
            if (fds[0].revents == 0)
                continue;
            char chunk[256];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                input.End();  // end of input (or an unreadable stdin) quits
                return 0;
            }
            if (!input.Take(chunk, static_cast<std::size_t>(n)))
                return 0;
        }
    }

    // The new name is made with link(), which never replaces a file, and the old one then
    // removed.
    bool RenameNoReplace(const std::string& from, const std::string& to, bool& taken) override
    {
        taken = false;
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        taken = errno == EEXIST;
        return false;
    }

private:
    int m_signalFd = -1;
};

}  // namespace

std::unique_ptr<EmulatorPlatform> MakePlatform()
{
    return std::make_unique<PosixPlatform>();
}

}  // namespace emuprogram
