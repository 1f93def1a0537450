/*
 * Replaces a file's content by writing a temporary file beside it, flushing and closing that, then
 * moving it over the target. Staying in the target's folder lets the move be a rename rather than
 * a copy between volumes. The move runs only when writing, flushing and closing all succeeded. The
 * first failure's error code is saved at once, since the cleanup calls that follow may change the
 * thread's last error.
 */
#include "model/SafeFile.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path PathOf(const std::string& utf8)
{
    // The char8_t string makes the path constructor read the bytes as UTF-8 instead of the ANSI
    // code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void SetError(std::string* error, const std::string& path, DWORD err)
{
    if (error)
        *error = "cannot write " + path + ": " + std::system_category().message(static_cast<int>(err));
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
        // WriteFile takes a 32-bit length, so larger content goes out in pieces of at most 1 GiB.
        const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
        DWORD written = 0;
        if (!::WriteFile(file, content.data(), chunk, &written, nullptr))
            return false;
        content.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool WriteFileSafely(const std::string& path, std::string_view content, std::string* error)
{
    const std::filesystem::path target = PathOf(path);
    std::filesystem::path temp;
    const HANDLE file = CreateTemporary(target, temp);
    if (file == INVALID_HANDLE_VALUE) {
        SetError(error, path, ::GetLastError());
        return false;
    }
    bool ok = WriteAll(file, content) && ::FlushFileBuffers(file);
    DWORD err = ok ? 0 : ::GetLastError();
    // The file was opened without sharing, so its handle must be closed before the rename can
    // succeed.
    if (!::CloseHandle(file) && ok) {
        ok = false;
        err = ::GetLastError();
    }
    // Replaces an existing file in one step and returns only once the rename is on the disk.
    if (ok && !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        err = ::GetLastError();
    }
    if (!ok) {
        ::DeleteFileW(temp.c_str());
        SetError(error, path, err);
        return false;
    }
    return true;
}
