// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program as a user runs it: in a given folder, with its standard output and
// standard error going to files. Its standard input is empty, or a pipe the test writes to
// (Input::Pipe: Send, CloseInput). Several may run at once; Wait gives the exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace testsupport {

class ChildProcess {
public:
    enum class Input { Empty, Pipe };

    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                 const std::string& outPath, const std::string& errPath, Input input = Input::Empty)
    {
        Start(program, args, folder, outPath, errPath, input);
    }
    // Closes the input first, so that a program that reads it to its end can end.
    ~ChildProcess()
    {
        CloseInput();
        Wait();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status; -1 when the program did not end by itself or could not start.
    int Wait();
    // With Input::Pipe: writes the text to the program's standard input (false when it
    // cannot), and closes it (the program reads its end).
    bool Send(const std::string& text);
    void CloseInput();
#ifndef _WIN32
    // Sends the signal to the program while it runs (callable from any thread).
    void Signal(int signal) const
    {
        if (m_pid > 0)
            ::kill(m_pid, signal);
    }
#endif

private:
    void Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               const std::string& outPath, const std::string& errPath, Input input);
    int m_status = -1;
#ifdef _WIN32
    HANDLE m_process = nullptr;
    HANDLE m_input = nullptr;  // the write end of the input pipe
#else
    pid_t m_pid = -1;
    int m_input = -1;
#endif
};

#ifdef _WIN32

namespace detail {

// One argument quoted so that the C runtime's command-line parser gives it back whole.
inline std::wstring QuoteArgument(const std::string& arg)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

inline std::wstring Wide(const std::string& text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

inline HANDLE CreateOutput(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace detail

inline void ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                const std::string& folder, const std::string& outPath, const std::string& errPath,
                                Input input)
{
    std::wstring commandLine = detail::QuoteArgument(program);
    for (const std::string& arg : args)
        commandLine += L" " + detail::QuoteArgument(arg);
    const HANDLE out = detail::CreateOutput(outPath);
    const HANDLE err = detail::CreateOutput(errPath);
    // The program inherits the read end only; the write end stays the test's.
    HANDLE in = nullptr;
    if (input == Input::Pipe) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(&in, &m_input, &inherit, 0) || !::SetHandleInformation(m_input, HANDLE_FLAG_INHERIT, 0))
            throw std::runtime_error("cannot make an input pipe for " + program);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                         ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                          nullptr, detail::Wide(folder).c_str(), &startup, &process);
    for (HANDLE h : {out, err, in})
        if (h != INVALID_HANDLE_VALUE && h != nullptr)
            ::CloseHandle(h);
    if (!started) {
        CloseInput();
        throw std::runtime_error("cannot start " + program);
    }
    ::CloseHandle(process.hThread);
    m_process = process.hProcess;
}

inline bool ChildProcess::Send(const std::string& text)
{
    DWORD written = 0;
    return m_input != nullptr && ::WriteFile(m_input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

inline void ChildProcess::CloseInput()
{
    if (m_input != nullptr)
        ::CloseHandle(m_input);
    m_input = nullptr;
}

inline int ChildProcess::Wait()
{
    if (m_process == nullptr)
        return m_status;
    ::WaitForSingleObject(m_process, INFINITE);
    DWORD code = 0;
    m_status = ::GetExitCodeProcess(m_process, &code) ? static_cast<int>(code) : -1;
    ::CloseHandle(m_process);
    m_process = nullptr;
    return m_status;
}

#else

inline void ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                const std::string& folder, const std::string& outPath, const std::string& errPath,
                                Input input)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (input == Input::Pipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make an input pipe for " + program);
    m_pid = ::fork();
    if (m_pid < 0) {
        for (int end : pipeEnds)
            if (end >= 0)
                ::close(end);
        throw std::runtime_error("cannot start " + program);
    }
    if (m_pid == 0) {
        // Only calls that are safe between fork and exec in a process with threads.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = input == Input::Pipe ? pipeEnds[0] : ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(in, 0) < 0 ||
            ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (input == Input::Pipe) {
        ::close(pipeEnds[0]);
        m_input = pipeEnds[1];
    }
}

inline bool ChildProcess::Send(const std::string& text)
{
    if (m_input < 0)
        return false;
    // A program that has ended must not end the test with SIGPIPE: the write fails instead.
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_input, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    return done == text.size();
}

inline void ChildProcess::CloseInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

inline int ChildProcess::Wait()
{
    if (m_pid <= 0)
        return m_status;
    int raw = 0;
    while (::waitpid(m_pid, &raw, 0) < 0 && errno == EINTR) {
    }
    m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    m_pid = -1;
    return m_status;
}

#endif

}  // namespace testsupport
