// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/SafeFile.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void SetError(FileWriteError& error, const std::string& path, DWORD err)
{
    error.kind = FileWriteError::Kind::CannotWrite;
    error.path = path;
    error.code = static_cast<int>(err);
    error.system = std::system_category().message(static_cast<int>(err));
}

// Creates a temporary file beside path that did not exist before.
HANDLE CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temp)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring prefix = L"." + target.filename().wstring() + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target.parent_path() / (prefix + std::to_wstring(counter++));
        const HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view content)
{
    while (!content.empty()) {
        const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
        DWORD written = 0;
        if (!::WriteFile(file, content.data(), chunk, &written, nullptr))
            return false;
        content.remove_prefix(written);
    }
    return true;
}

// Puts the written temporary file in the target's place. An existing target is replaced with
// ReplaceFileW, which keeps what belongs to the file rather than to its content: its
// attributes (hidden, system, ...), its ACL, its creation time. (A target whose ACL cannot be
// carried over, on a file system without ACLs, is still replaced.) ReplaceFileW has no
// write-through of its own; the content is on the disk before either call. Where there is no
// target yet the file is moved into place, returning only once the rename is on the disk.
bool MoveIntoPlace(const std::filesystem::path& temp, const std::filesystem::path& target, DWORD& err)
{
    if (const DWORD attributes = ::GetFileAttributesW(target.c_str()); attributes != INVALID_FILE_ATTRIBUTES) {
        // The attributes go on the new file first as well: Wine's ReplaceFileW moves the new
        // file over the old one without carrying them over. Read-only is not carried over:
        // the file just written is meant to be written again.
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if ((attributes & kKept) != 0)
            ::SetFileAttributesW(temp.c_str(), (attributes & kKept) | FILE_ATTRIBUTE_ARCHIVE);
        // Whole paths: Wine's ReplaceFileW cannot find the folder of a bare file name.
        const auto whole = [](const std::filesystem::path& path) {
            std::error_code ec;
            std::filesystem::path full = std::filesystem::absolute(path, ec);
            return ec ? path : full;
        };
        if (::ReplaceFileW(whole(target).c_str(), whole(temp).c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr))
            return true;
        err = ::GetLastError();
        if (err != ERROR_FILE_NOT_FOUND)
            return false;
        // The target went away in between: there is nothing to keep.
    }
    if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    err = ::GetLastError();
    return false;
}

}  // namespace

bool IsTemporaryFileName(std::string_view name)
{
    // ".NAME.tmp-PID-N"
    const std::size_t mark = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2)
        return false;
    const std::string_view rest = name.substr(mark + 5);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size())
        return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i != dash && (rest[i] < '0' || rest[i] > '9'))
            return false;
    }
    return true;
}

bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes, FileReadError& error)
{
    using Kind = FileReadError::Kind;
    error = {};
    const auto fail = [&error](Kind kind, DWORD err) {
        error.kind = kind;
        error.code = static_cast<int>(err);
        error.system = err != 0 ? std::system_category().message(static_cast<int>(err)) : "";
        return false;
    };
    // Only a regular file on a disk is read: a device name (NUL, COM1, a pipe) is refused.
    const HANDLE file = ::CreateFileW(PathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        return fail(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? Kind::Missing : Kind::CannotOpen, err);
    }
    if (const DWORD type = ::GetFileType(file); type != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        error.thing = type == FILE_TYPE_PIPE ? FileReadError::Thing::Pipe : FileReadError::Thing::Device;
        return fail(Kind::NotAFile, 0);
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            const DWORD err = ::GetLastError();
            ::CloseHandle(file);
            return fail(Kind::CannotRead, err);
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
        if (bytes.size() > maxBytes) {
            ::CloseHandle(file);
            error.limit = maxBytes;
            return fail(Kind::TooLarge, 0);
        }
    }
    ::CloseHandle(file);
    return true;
}

bool WriteFileSafely(const std::string& path, std::string_view content, FileWriteError& error, const WriteFileOptions& options)
{
    error = {};
    if (options.stream && path == "-") {
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD written = 0;
        std::string_view rest = content;
        while (!rest.empty()) {
            if (!::WriteFile(out, rest.data(), static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30)), &written,
                             nullptr)) {
                SetError(error, "standard output", ::GetLastError());
                return false;
            }
            rest.remove_prefix(written);
        }
        return true;
    }
    const std::filesystem::path target = PathOf(path);
    {
        // A folder or a device is never replaced.
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(target, ec);
        if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            error.kind = FileWriteError::Kind::NotAFile;
            error.path = path;
            error.streamAllowed = options.stream;
            return false;
        }
        if (!ec && std::filesystem::is_regular_file(status) && !options.force &&
            (::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY) != 0) {
            error.kind = FileWriteError::Kind::ReadOnly;
            error.path = path;
            return false;
        }
    }
    std::filesystem::path temp;
    const HANDLE file = CreateTemporary(target, temp);
    if (file == INVALID_HANDLE_VALUE) {
        SetError(error, path, ::GetLastError());
        return false;
    }
    bool ok = WriteAll(file, content) && ::FlushFileBuffers(file);
    DWORD err = ok ? 0 : ::GetLastError();
    if (!::CloseHandle(file) && ok) {
        ok = false;
        err = ::GetLastError();
    }
    if (ok && !MoveIntoPlace(temp, target, err))
        ok = false;
    if (!ok) {
        ::DeleteFileW(temp.c_str());
        SetError(error, path, err);
        return false;
    }
    return true;
}

bool CreateFileSafely(const std::string& path, std::string_view content, FileWriteError& error, bool* existed,
                      const WriteFileOptions&)
{
    error = {};
    *existed = false;
    const std::filesystem::path target = PathOf(path);
    std::filesystem::path temp;
    const HANDLE file = CreateTemporary(target, temp);
    if (file == INVALID_HANDLE_VALUE) {
        SetError(error, path, ::GetLastError());
        return false;
    }
    bool ok = WriteAll(file, content) && ::FlushFileBuffers(file);
    DWORD err = ok ? 0 : ::GetLastError();
    if (!::CloseHandle(file) && ok) {
        ok = false;
        err = ::GetLastError();
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is taken.
    if (ok && !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        err = ::GetLastError();
        *existed = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
    }
    if (!ok) {
        ::DeleteFileW(temp.c_str());
        SetError(error, path, err);
        return false;
    }
    return true;
}
