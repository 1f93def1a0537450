// SPDX-License-Identifier: GPL-2.0-or-later
// nubrel-emu on Windows: the converter on a named pipe (EmulatorPipeHost), the control
// input read by a thread of its own and handed to the main thread, which waits for it or
// for a stop request from the console (Ctrl+C, Ctrl+Break, the console closing).
#include <windows.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "emu/EmulatorPipeHost.h"
#include "emu/EmulatorProgram.h"

namespace emuprogram {

namespace {

constexpr const char* kPipePrefix = "\\\\.\\pipe\\";

class PipePlace : public ServedPlace {
public:
    PipePlace(const std::string& pipeName, const EmulatedConverter& converter, KeyboardInterface keyboard)
        : m_host(converter, pipeName, keyboard)
    {
    }
    ServedConverter& Served() override { return m_host; }
    void Unplug() override { m_host.Unplug(); }
    void Plug() override { m_host.Plug(); }
    bool Type(const std::vector<emukeyboard::Stroke>& strokes) override { return m_host.Type(strokes); }
    std::string Announcement() const override
    {
        return std::string(EmulatorPipeHost::kEnvironmentVariable) + "=" + m_host.EnvironmentValue() + "\n" +
               EmulatorPipeHost::kKeyboardVariable + "=" + m_host.KeyboardPath() + "\n";
    }

private:
    EmulatorPipeHost m_host;
};

// Set by the console's control handler, which runs on a thread of its own; the events are
// made once and live as long as the process.
HANDLE g_stopRequested = nullptr;  // manual reset
HANDLE g_finished = nullptr;       // set once the state is saved
std::atomic<int> g_stopStatus{0};

BOOL WINAPI OnConsoleControl(DWORD type)
{
    // Ctrl+C and Ctrl+Break as SIGINT, the console closing, logoff and shutdown as SIGTERM.
    const bool interrupt = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
    g_stopStatus = 128 + (interrupt ? 2 : 15);
    ::SetEvent(g_stopRequested);
    // The process ends as soon as this returns for the others: wait (bounded, as the
    // system is) for the state to be saved.
    if (!interrupt)
        ::WaitForSingleObject(g_finished, 5000);
    return TRUE;
}

// What the reading thread hands to the main thread; shared, since the thread may outlive
// the platform (it stays blocked in ReadFile until the process ends).
struct InputQueue {
    std::mutex mutex;
    std::deque<std::string> chunks;
    bool ended = false;
    HANDLE ready = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto reset
};

class WindowsPlatform : public EmulatorPlatform {
public:
    ~WindowsPlatform() override
    {
        if (g_finished)
            ::SetEvent(g_finished);
    }
    std::string PlaceUsage() const override { return "[--pipe NAME]"; }
    std::string PlaceOption() const override { return "--pipe"; }
    bool PlaceRequired() const override { return false; }

    bool CatchStops(std::string& error) override
    {
        g_stopRequested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!g_stopRequested || !g_finished || !::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
            error = "cannot catch Ctrl+C: " + std::system_category().message(static_cast<int>(::GetLastError()));
            return false;
        }
        return true;
    }

    // NAME is the pipe's whole name, \\.\pipe\..., or what follows \\.\pipe\.
    std::unique_ptr<ServedPlace> Serve(const std::string& name, const EmulatedConverter& converter,
                                       KeyboardInterface keyboard) override
    {
        std::string pipeName = name;
        if (pipeName.empty())
            pipeName = EmulatorPipeHost::UniquePipeName();
        else if (pipeName.compare(0, std::strlen(kPipePrefix), kPipePrefix) != 0)
            pipeName = kPipePrefix + pipeName;
        return std::make_unique<PipePlace>(pipeName, converter, keyboard);
    }

    int Control(ControlInput& input) override
    {
        auto queue = std::make_shared<InputQueue>();
        if (!queue->ready) {
            Report("cannot create an event: " + std::system_category().message(static_cast<int>(::GetLastError())));
            return kExitFailure;
        }
        const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        std::thread([queue, in] {
            char chunk[256];
            DWORD got = 0;
            // A missing stdin, its end or a read error all end the input.
            while (in != nullptr && in != INVALID_HANDLE_VALUE && ::ReadFile(in, chunk, sizeof chunk, &got, nullptr) &&
                   got > 0) {
                std::lock_guard lock(queue->mutex);
                queue->chunks.emplace_back(chunk, got);
                ::SetEvent(queue->ready);
            }
            std::lock_guard lock(queue->mutex);
            queue->ended = true;
            ::SetEvent(queue->ready);
        }).detach();

        const HANDLE waits[] = {g_stopRequested, queue->ready};
        for (;;) {
            const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (woke == WAIT_OBJECT_0)
                return g_stopStatus;
            if (woke != WAIT_OBJECT_0 + 1) {
                Report("waiting failed: " + std::system_category().message(static_cast<int>(::GetLastError())));
                return kExitFailure;
            }
            std::deque<std::string> chunks;
            bool ended = false;
            {
                std::lock_guard lock(queue->mutex);
                chunks.swap(queue->chunks);
                ended = queue->ended;
            }
            for (const std::string& chunk : chunks) {
                if (!input.Take(chunk.data(), chunk.size()))
                    return 0;
            }
            if (ended) {
                input.End();
                return 0;
            }
        }
    }

    // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is taken.
    bool RenameNoReplace(const std::string& from, const std::string& to, bool& taken) override
    {
        taken = false;
        if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD err = ::GetLastError();
        taken = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
        return false;
    }

private:
    static std::wstring Wide(const std::string& utf8)
    {
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), length);
        wide.resize(wide.size() - 1);
        return wide;
    }
};

}  // namespace

std::unique_ptr<EmulatorPlatform> MakePlatform()
{
    return std::make_unique<WindowsPlatform>();
}

}  // namespace emuprogram
