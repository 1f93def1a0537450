// SPDX-License-Identifier: GPL-2.0-or-later
// The named-pipe server behind the emulated converter on Windows.
#include "emu/PipeReportServer.h"

#include <windows.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

constexpr DWORD kReportLength = PipeReportServer::kReportLength;
constexpr DWORD kInstances = 2;       // the program's write handle and its read handle
constexpr DWORD kPipeBuffer = 4096;
// How long a reply may wait for room in the pipe before it is dropped, as a converter's
// report that nobody fetched.
constexpr DWORD kReplyWriteTimeoutMs = 1000;

[[noreturn]] void Fail(const std::string& what, DWORD error)
{
    char text[256] = "";
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                     sizeof text, nullptr);
    throw std::runtime_error("converter emulator: " + what + ": " + text + " (" + std::to_string(error) + ")");
}

std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));  // pipe names are ASCII
    return wide;
}

// One instance of the pipe and its overlapped operations: a connect or a read on one
// OVERLAPPED, a reply write on another.
struct Instance {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;  // the connect or the read finished
    HANDLE writeEvent = nullptr;
    OVERLAPPED overlapped{};
    bool pending = false;  // a connect or a read is under way
    bool connected = false;
    PipeReportServer::Report request{};
};

}  // namespace

struct PipeReportServer::Impl {
    Impl(std::string name, Handler handler) : name(std::move(name)), handler(std::move(handler)) {}
    ~Impl() { Stop(); }

    // Creates both instances and lets them listen, then starts the serving thread. Throws
    // when an instance cannot be made; the destructor cleans up what was made.
    void Start()
    {
        const std::wstring wideName = Widen(name);
        stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (stop == nullptr)
            Fail("cannot create an event", ::GetLastError());
        for (Instance& instance : instances) {
            instance.event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            instance.writeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            if (instance.event == nullptr || instance.writeEvent == nullptr)
                Fail("cannot create an event", ::GetLastError());
            instance.pipe = ::CreateNamedPipeW(
                wideName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, kInstances,
                kPipeBuffer, kPipeBuffer, 0, nullptr);
            if (instance.pipe == INVALID_HANDLE_VALUE)
                Fail("cannot create the pipe " + name, ::GetLastError());
            Listen(instance);
        }
        thread = std::thread([this] { Serve(); });
    }

    // Ends the serving thread, then every operation, then the instances: the pipe is gone.
    void Stop()
    {
        if (thread.joinable()) {
            ::SetEvent(stop);
            thread.join();
        }
        for (Instance& instance : instances) {
            if (instance.pipe != INVALID_HANDLE_VALUE) {
                Finish(instance);
                ::DisconnectNamedPipe(instance.pipe);
                ::CloseHandle(instance.pipe);
                instance.pipe = INVALID_HANDLE_VALUE;
            }
            for (HANDLE* event : {&instance.event, &instance.writeEvent}) {
                if (*event != nullptr)
                    ::CloseHandle(*event);
                *event = nullptr;
            }
        }
        if (stop != nullptr)
            ::CloseHandle(stop);
        stop = nullptr;
    }

    // Cancels the instance's pending connect or read and waits until it is over.
    static void Finish(Instance& instance)
    {
        if (!instance.pending)
            return;
        ::CancelIoEx(instance.pipe, &instance.overlapped);
        DWORD count = 0;
        ::GetOverlappedResult(instance.pipe, &instance.overlapped, &count, TRUE);
        instance.pending = false;
    }

    // Waits for a client on the instance (or takes one that is already there).
    void Listen(Instance& instance)
    {
        for (;;) {
            instance.connected = false;
            instance.overlapped = OVERLAPPED{};
            instance.overlapped.hEvent = instance.event;
            ::ResetEvent(instance.event);
            if (::ConnectNamedPipe(instance.pipe, &instance.overlapped)) {
                instance.connected = true;  // finished at once
            } else {
                const DWORD error = ::GetLastError();
                if (error == ERROR_IO_PENDING) {
                    instance.pending = true;
                    return;
                }
                if (error != ERROR_PIPE_CONNECTED) {
                    ::DisconnectNamedPipe(instance.pipe);  // a client that came and went
                    continue;
                }
                instance.connected = true;
            }
            if (StartRead(instance))
                return;
        }
    }

    // Starts reading the next request; false (after a disconnect) when the client is gone.
    bool StartRead(Instance& instance)
    {
        instance.overlapped = OVERLAPPED{};
        instance.overlapped.hEvent = instance.event;
        ::ResetEvent(instance.event);
        if (::ReadFile(instance.pipe, instance.request.data(), kReportLength, nullptr, &instance.overlapped) ||
            ::GetLastError() == ERROR_IO_PENDING || ::GetLastError() == ERROR_MORE_DATA) {
            instance.pending = true;  // the event is set when it finishes, at once or later
            return true;
        }
        ::DisconnectNamedPipe(instance.pipe);
        instance.connected = false;
        return false;
    }

    // Takes in the client whose connect finished on the instance, and reads from it.
    void FinishConnect(Instance& instance)
    {
        DWORD count = 0;
        const bool ok = ::GetOverlappedResult(instance.pipe, &instance.overlapped, &count, FALSE);
        const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
        instance.pending = false;
        if (ok || error == ERROR_PIPE_CONNECTED) {
            instance.connected = true;
            if (StartRead(instance))
                return;
        } else {
            ::DisconnectNamedPipe(instance.pipe);
        }
        Listen(instance);
    }

    // A reply goes to the program's read handle, whose connection may not have been taken
    // in yet (the request can be seen first): waits a bounded time for it.
    void AwaitClient(Instance& instance)
    {
        const HANDLE waits[] = {instance.event, stop};
        if (instance.pending && ::WaitForMultipleObjects(2, waits, FALSE, kReplyWriteTimeoutMs) == WAIT_OBJECT_0)
            FinishConnect(instance);
    }

    void Serve()
    {
        const HANDLE waits[] = {stop, instances[0].event, instances[1].event};
        for (;;) {
            const DWORD which = ::WaitForMultipleObjects(3, waits, FALSE, INFINITE);
            if (which != WAIT_OBJECT_0 + 1 && which != WAIT_OBJECT_0 + 2)
                return;  // stopped (or the wait failed)
            const std::size_t index = which - WAIT_OBJECT_0 - 1;
            Instance& instance = instances[index];
            Instance& other = instances[1 - index];
            if (!instance.connected) {
                FinishConnect(instance);
                continue;
            }
            DWORD count = 0;
            const bool ok = ::GetOverlappedResult(instance.pipe, &instance.overlapped, &count, FALSE);
            const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
            instance.pending = false;
            if (ok && count == kReportLength)
                HandleRequest(instance, other);
            // A message of another length is no request: it is dropped (the rest of an
            // overlong one arrives as the next read and is dropped too).
            if (!ok && error != ERROR_MORE_DATA) {
                ::DisconnectNamedPipe(instance.pipe);  // the client closed its handle
                Listen(instance);
            } else if (!StartRead(instance)) {
                Listen(instance);
            }
        }
    }

    void HandleRequest(const Instance& from, Instance& to)
    {
        Answer answer = handler(from.request);
        // A late answer goes out after the delay, or not at all when the server stops
        // meanwhile.
        if (answer.report && answer.lateMs > 0 &&
            ::WaitForSingleObject(stop, static_cast<DWORD>(answer.lateMs)) == WAIT_OBJECT_0)
            answer.report.reset();
        if (answer.report && !to.connected)
            AwaitClient(to);
        if (answer.report && to.connected) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = to.writeEvent;
            ::ResetEvent(to.writeEvent);
            if (::WriteFile(to.pipe, answer.report->data(), kReportLength, nullptr, &overlapped) ||
                ::GetLastError() == ERROR_IO_PENDING) {
                const HANDLE waits[] = {to.writeEvent, stop};
                if (::WaitForMultipleObjects(2, waits, FALSE, kReplyWriteTimeoutMs) != WAIT_OBJECT_0)
                    ::CancelIoEx(to.pipe, &overlapped);
                DWORD count = 0;
                ::GetOverlappedResult(to.pipe, &overlapped, &count, TRUE);
            }
        }
        if (answer.after)
            answer.after();
    }

    std::string name;
    Handler handler;
    HANDLE stop = nullptr;
    std::array<Instance, kInstances> instances;
    std::thread thread;
};

PipeReportServer::PipeReportServer(const std::string& name, Handler handler)
    : m_impl(std::make_unique<Impl>(name, std::move(handler)))
{
    m_impl->Start();
}

PipeReportServer::~PipeReportServer() = default;

std::string PipeReportServer::UniqueName(const std::string& prefix)
{
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    return "\\\\.\\pipe\\" + prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(++counter) + "-" + std::to_string(seed() % 1000000);
}
