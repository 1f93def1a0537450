// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using Kind = FileWriteError::Kind;

// Fills error for path and gives false.
bool Fail(FileWriteError& error, const std::string& path, Kind kind, int err = 0)
{
    error.kind = kind;
    error.path = path;
    error.code = err;
    error.system = err != 0 ? std::strerror(err) : "";
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// Opens a temporary file beside path that did not exist before: ".NAME.tmp-PID-N". Gives -1
// with errno set.
int OpenTemporary(const std::string& path, std::string& temp)
{
    static std::atomic<unsigned> counter{0};
    const std::string prefix =
        FolderOf(path) + "/." + NameOf(path) + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = prefix + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// What a file that is not a regular file is, for a message.
FileReadError::Thing ThingOf(mode_t mode)
{
    using Thing = FileReadError::Thing;
    if (S_ISDIR(mode))
        return Thing::Folder;
    if (S_ISFIFO(mode))
        return Thing::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Thing::Device;
    if (S_ISSOCK(mode))
        return Thing::Socket;
    return Thing::Other;
}

void FlushFolder(const std::string& folder)
{
    // Makes a rename last. A failure leaves the new file in place, so it is not reported.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes temporary files of earlier writes in folder whose last change is older than
// staleAfter: a write that was killed leaves its temporary file behind, and nothing else
// would ever remove it. A write in progress touches its file far more often than that.
void RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds staleAfter)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryFileName(entry->d_name))
            continue;
        struct stat st{};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime > staleAfter.count())
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Writes content to fd, which is open on a stream or on a file that is being rewritten.
bool WriteStream(int fd, std::string_view content, const std::string& path, FileWriteError& error)
{
    if (!WriteAll(fd, content))
        return Fail(error, path, Kind::CannotWrite, errno);
    return true;
}

// Where standard output goes, when it is open.
bool StandardOutput(struct stat& st)
{
    return ::fstat(STDOUT_FILENO, &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A pipe, written as a stream. It is opened without blocking: with no reader there is
// nothing to wait for.
bool WriteToStream(const std::string& path, const struct stat& target, std::string_view content, FileWriteError& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, path, Kind::CannotWrite, errno == ENXIO ? EPIPE : errno);
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, target) || !S_ISFIFO(opened.st_mode)) {
        ::close(fd);
        return Fail(error, path, Kind::Changed);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool ok = WriteStream(fd, content, path, error);
    ::close(fd);
    return ok;
}

// Rewrites a file with several hard links in place, so that every link sees the new content.
// The full content is first on the disk in temp; only then is the file itself truncated and
// written. Should that fail midway, temp is kept and the message says where the content is.
bool RewriteInPlace(const std::string& target, const struct stat& st, const std::string& temp,
                    std::string_view content, const std::string& path, FileWriteError& error)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, path, Kind::CannotWrite, err);
    }
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, st) || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, path, Kind::Changed);
    }
    bool ok = ::ftruncate(fd, 0) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        error.other = temp;
        return Fail(error, path, Kind::InPlaceFailed, err);
    }
    ::unlink(temp.c_str());
    return true;
}

}  // namespace

bool IsTemporaryFileName(std::string_view name)
{
    // ".NAME.tmp-PID-N"
    if (name.size() < 2 || name[0] != '.')
        return false;
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark < 2)
        return false;
    std::string_view rest = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size())
        return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i != dash && (rest[i] < '0' || rest[i] > '9'))
            return false;
    }
    return true;
}

bool WriteFileSafely(const std::string& path, std::string_view content, FileWriteError& error,
                     const WriteFileOptions& options)
{
    error = {};
    if (options.stream && path == "-")
        return WriteStream(STDOUT_FILENO, content, "standard output", error);

    // What is at path now: nothing, a regular file, a link to one, or something not to replace.
    std::string target = path;
    struct stat st{};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return Fail(error, path, Kind::CannotWrite, errno);
    if (exists && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) {
            const int err = errno;
            char link[PATH_MAX];
            const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
            if (err != ENOENT)
                return Fail(error, path, Kind::CannotWrite, err);
            error.other = n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string("?");
            return Fail(error, path, Kind::DanglingLink);
        }
        target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &st) != 0)
            return Fail(error, path, Kind::CannotWrite, errno);
    }
    // /dev/stdout, /proc/self/fd/1 or the file itself that standard output is open on: as a
    // stream it is written where standard output stands (as the shell opened it), never replaced.
    struct stat out{};
    if (exists && options.stream && StandardOutput(out) && SameFile(out, st))
        return WriteStream(STDOUT_FILENO, content, path, error);
    if (exists && !S_ISREG(st.st_mode)) {
        if (options.stream && S_ISFIFO(st.st_mode))
            return WriteToStream(target, st, content, error);
        error.thing = ThingOf(st.st_mode);
        error.streamAllowed = options.stream;
        return Fail(error, path, Kind::NotAFile);
    }
    if (exists && !options.force && ::access(target.c_str(), W_OK) != 0 && errno == EACCES)
        return Fail(error, path, Kind::ReadOnly);

    std::string temp;
    const int fd = OpenTemporary(target, temp);
    if (fd < 0)
        return Fail(error, path, Kind::CannotWrite, errno);
    // A file being replaced keeps its permission bits, and under root its owner and group
    // (chown first: it clears set-id bits). A new one gets the usual 0666 & ~umask.
    if (exists) {
        // Best effort: a file system without owners (vfat) keeps the new file root's.
        if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
        ::fchmod(fd, st.st_mode & 07777);
    }

    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(error, path, Kind::CannotWrite, err);
    }
    const bool writable = ::access(target.c_str(), W_OK) == 0;
    if (exists && st.st_nlink > 1 && writable) {
        if (!RewriteInPlace(target, st, temp, content, path, error))
            return false;
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return Fail(error, path, Kind::CannotWrite, err);
    }
    FlushFolder(FolderOf(target));
    RemoveStaleTemporaries(FolderOf(target), options.staleAfter);
    return true;
}

bool CreateFileSafely(const std::string& path, std::string_view content, FileWriteError& error, bool* existed,
                      const WriteFileOptions& options)
{
    error = {};
    *existed = false;
    std::string temp;
    const int fd = OpenTemporary(path, temp);
    if (fd < 0)
        return Fail(error, path, Kind::CannotWrite, errno);
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // link() gives the new name only where there is none yet: two writers that chose the
    // same name both get their content out whole, one of them under the name.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
        *existed = err == EEXIST;
    }
    ::unlink(temp.c_str());
    if (!ok)
        return Fail(error, path, Kind::CannotWrite, err);
    FlushFolder(FolderOf(path));
    RemoveStaleTemporaries(FolderOf(path), options.staleAfter);
    return true;
}

bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes, FileReadError& error)
{
    using Kind = FileReadError::Kind;
    error = {};
    const auto fail = [&error](Kind kind, int err) {
        error.kind = kind;
        error.code = err;
        error.system = err != 0 ? std::strerror(err) : "";
        return false;
    };
    // Opened without blocking, so that a FIFO with no writer does not hold the open; what is
    // opened is then checked to be a regular file before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT ? Kind::Missing : Kind::CannotOpen, errno);
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(Kind::CannotRead, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error.thing = S_ISDIR(st.st_mode)                        ? FileReadError::Thing::Folder
                      : S_ISFIFO(st.st_mode)                     ? FileReadError::Thing::Pipe
                      : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? FileReadError::Thing::Device
                      : S_ISSOCK(st.st_mode)                     ? FileReadError::Thing::Socket
                                                                 : FileReadError::Thing::Other;
        return fail(Kind::NotAFile, 0);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bytes.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return fail(Kind::CannotRead, err);
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {
            ::close(fd);
            error.limit = maxBytes;
            return fail(Kind::TooLarge, 0);
        }
    }
    ::close(fd);
    return true;
}
