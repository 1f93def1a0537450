// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/PipeReportBroadcaster.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

constexpr DWORD kPipeBuffer = 4096;
// How long a report waits for room in a reader's pipe before that reader is dropped.
constexpr DWORD kWriteTimeoutMs = 1000;
// How long the thread waits before it tries again to listen when every instance is taken.
constexpr DWORD kBusyRetryMs = 100;
// How long a report waits for a reader that has just connected to be taken in.
constexpr int kTakeInWaitMs = 500;

std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));  // pipe names are ASCII
    return wide;
}

[[noreturn]] void Fail(const std::string& what, DWORD error)
{
    throw std::runtime_error("converter emulator: " + what + " (" + std::to_string(error) + ")");
}

}  // namespace

struct PipeReportBroadcaster::Impl {
    explicit Impl(const std::string& pipeName) : name(Widen(pipeName))
    {
        stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        connected = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        written = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (stop == nullptr || connected == nullptr || written == nullptr)
            Fail("cannot create an event", ::GetLastError());
        listening = NewInstance();
        if (listening == INVALID_HANDLE_VALUE)
            Fail("cannot create the pipe " + pipeName, ::GetLastError());
        thread = std::thread([this] { Serve(); });
    }

    ~Impl()
    {
        if (thread.joinable()) {
            ::SetEvent(stop);
            thread.join();
        }
        if (listening != INVALID_HANDLE_VALUE) {
            ::CancelIoEx(listening, &connectOverlapped);
            DWORD count = 0;
            ::GetOverlappedResult(listening, &connectOverlapped, &count, TRUE);
            ::CloseHandle(listening);
        }
        for (HANDLE reader : readers) {
            ::DisconnectNamedPipe(reader);
            ::CloseHandle(reader);
        }
        for (HANDLE event : {stop, connected, written}) {
            if (event != nullptr)
                ::CloseHandle(event);
        }
    }

    HANDLE NewInstance() const
    {
        return ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                  kMaxReaders, kPipeBuffer, kPipeBuffer, 0, nullptr);
    }

    // Takes readers in: one instance listens at a time; a connected one becomes a reader and
    // a new one listens, as long as instances are left.
    void Serve()
    {
        for (;;) {
            if (listening == INVALID_HANDLE_VALUE) {
                listening = NewInstance();
                if (listening == INVALID_HANDLE_VALUE) {
                    if (::WaitForSingleObject(stop, kBusyRetryMs) == WAIT_OBJECT_0)
                        return;
                    continue;
                }
            }
            connectOverlapped = OVERLAPPED{};
            connectOverlapped.hEvent = connected;
            ::ResetEvent(connected);
            takenIn.notify_all();
            bool ready = ::ConnectNamedPipe(listening, &connectOverlapped) != FALSE;
            if (!ready) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_PIPE_CONNECTED) {
                    ready = true;
                } else if (error == ERROR_IO_PENDING) {
                    const HANDLE waits[] = {stop, connected};
                    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
                        return;  // stopped; the destructor cancels the connect
                    DWORD count = 0;
                    ready = ::GetOverlappedResult(listening, &connectOverlapped, &count, FALSE) != FALSE;
                }
            }
            if (!ready) {
                ::DisconnectNamedPipe(listening);  // a client that came and went
                continue;
            }
            std::lock_guard lock(mutex);
            readers.push_back(listening);
            listening = INVALID_HANDLE_VALUE;
        }
    }

    unsigned Send(const std::vector<std::uint8_t>& report)
    {
        std::unique_lock lock(mutex);
        // A reader that has just opened the pipe gets this report too: wait (bounded) until
        // the thread has taken it in.
        takenIn.wait_for(lock, std::chrono::milliseconds(kTakeInWaitMs),
                         [this] { return ::WaitForSingleObject(connected, 0) != WAIT_OBJECT_0; });
        unsigned got = 0;
        for (auto it = readers.begin(); it != readers.end();) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = written;
            ::ResetEvent(written);
            bool ok = ::WriteFile(*it, report.data(), static_cast<DWORD>(report.size()), nullptr, &overlapped) != FALSE;
            if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
                if (::WaitForSingleObject(written, kWriteTimeoutMs) != WAIT_OBJECT_0)
                    ::CancelIoEx(*it, &overlapped);
                DWORD count = 0;
                ok = ::GetOverlappedResult(*it, &overlapped, &count, TRUE) != FALSE && count == report.size();
            }
            if (ok) {
                ++got;
                ++it;
            } else {
                ::DisconnectNamedPipe(*it);
                ::CloseHandle(*it);
                it = readers.erase(it);
            }
        }
        return got;
    }

    std::wstring name;
    HANDLE stop = nullptr;
    HANDLE connected = nullptr;
    HANDLE written = nullptr;
    HANDLE listening = INVALID_HANDLE_VALUE;
    OVERLAPPED connectOverlapped{};
    std::mutex mutex;  // readers
    std::condition_variable takenIn;  // the thread listens again: a reader just connected is in readers
    std::vector<HANDLE> readers;
    std::thread thread;
};

PipeReportBroadcaster::PipeReportBroadcaster(const std::string& name) : m_impl(std::make_unique<Impl>(name)) {}

PipeReportBroadcaster::~PipeReportBroadcaster() = default;

unsigned PipeReportBroadcaster::Send(const std::vector<std::uint8_t>& report) { return m_impl->Send(report); }
