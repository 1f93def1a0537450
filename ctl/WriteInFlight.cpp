// SPDX-License-Identifier: GPL-2.0-or-later
#include "ctl/WriteInFlight.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "ctl/Ctl.h"

namespace ctl {

namespace {

// Lets a write run on after the first signal, noting its number, and stops the program on a second
// one. The constructor formats both messages into fixed buffers and only then installs OnSignal,
// because a handler may not allocate memory or look up translations. A handler is given no object,
// so this state is global and two WriteInFlight objects alive at once would share it.
volatile std::sig_atomic_t g_signal = 0;
// What the handler writes, put there in the user's language before the write starts.
char g_note[1024];
std::size_t g_noteLength = 0;
char g_advice[4096];
std::size_t g_adviceLength = 0;

void Keep(const std::string& line, char* buffer, std::size_t size, std::size_t& length)
{
    // A longer line is cut to the buffer: 5000 bytes into g_advice keep the first 4096. No
    // terminator is stored, hence the separate length.
    length = std::min(line.size(), size);
    std::memcpy(buffer, line.data(), length);
}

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
        WriteStderr(g_note, g_noteLength);
        return;
    }
    WriteStderr(g_advice, g_adviceLength);
    // exit would run atexit handlers and flush stdio, which is not allowed inside a signal
    // handler.
    _exit(128 + g_signal);
}

#ifdef _WIN32
constexpr int kSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

}  // namespace

WriteInFlight::WriteInFlight(const std::string& advice)
{
    static_assert(std::size(kSignals) == kSignalCount);
    Keep("nubrelctl: " +
             std::string(Tr("finishing the write first (a second interrupt stops at once, leaving the converter half "
                            "written)")) +
             "\n",
         g_note, sizeof g_note, g_noteLength);
    Keep("nubrelctl: " + Format("stopped in the middle of the write%s", advice) + "\n", g_advice, sizeof g_advice,
         g_adviceLength);
    // Cleared before the handlers go in: a number left from an earlier write would make the next
    // first signal count as the second.
    g_signal = 0;
#ifdef _WIN32
    for (int signal : kSignals)
        std::signal(signal, OnSignal);
#else
    // Zero flags leave the handler installed after the first delivery, so the second signal
    // reaches it too.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);  // one at a time
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &m_old[i]);
#endif
}

WriteInFlight::~WriteInFlight()
{
#ifdef _WIN32
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
#else
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &m_old[i], nullptr);
#endif
}

int WriteInFlight::Signal() const
{
    return g_signal;
}

int WriteInFlight::Finish(int status) const
{
    const int signal = Signal();
    if (signal == 0)
        return status;
    FailText(Format("stopped by signal %s once the write was over", std::to_string(signal)));
    return 128 + signal;
}

}  // namespace ctl
