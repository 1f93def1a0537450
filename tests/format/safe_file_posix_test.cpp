// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file writes and reads where POSIX shows more: a write cut short keeps the old file,
// a replaced file keeps its mode (and for root its owner), links, pipes, devices and
// folders as targets, stale temporary files, and inputs that are not regular files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "format/SafeFile.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;

TEST(SafeFilePosix, AReplacedFileKeepsItsMode)
{
    testsupport::TempDir temp;
    const std::string path = temp.Path() + "/config.nubrel";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path, "new", &error)) << error;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeFilePosix, AWriteCutShortKeepsTheOldFileAndLeavesNothingBehind)
{
    testsupport::TempDir temp;
    const std::string path = temp.Path() + "/image.bin";
    std::ofstream(path) << "old content";

    // The file size limit cuts the write short, as a full disk would; the child ignores the
    // signal the limit raises so that write() reports the failure.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool written = WriteFileSafely(path, std::string(4096, 'x'), &error);
        const bool named = error.find(path) != std::string::npos && error.find("too large") != std::string::npos;
        ::_exit(written ? 1 : named ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write claimed success; 2: the error did not name the file and reason";
    EXPECT_EQ(ReadFileText(path), "old content");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

// What an output path may be, and what a write makes of it. Only a regular file (or nothing)
// is replaced; a link has its target replaced; anything else is refused and left as it was.
struct TargetCase {
    const char* name;
    // Makes the target in folder; gives the path to write, or "" when the row cannot run here.
    std::string (*make)(const std::string& folder);
    WriteFileOptions options;
    bool written;
    const char* message;  // part of the error when refused
    // Checks what is there afterwards.
    void (*check)(const std::string& folder);
};

bool IsRoot()
{
    return ::geteuid() == 0;
}

mode_t ModeOf(const std::string& path, bool follow = false)
{
    struct stat st{};
    EXPECT_EQ(follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

const TargetCase kTargets[] = {
    {"RegularFile",
     [](const std::string& f) {
         std::ofstream(f + "/out") << "old";
         ::chmod((f + "/out").c_str(), 0640);
         return f + "/out";
     },
     {}, true, "",
     [](const std::string& f) {
         EXPECT_EQ(ReadFileText(f + "/out"), "new");
         EXPECT_EQ(ModeOf(f + "/out") & 07777, 0640u);
     }},
    {"Missing", [](const std::string& f) { return f + "/out"; }, {}, true, "",
     [](const std::string& f) { EXPECT_EQ(ReadFileText(f + "/out"), "new"); }},
    {"SymbolicLink",
     [](const std::string& f) {
         fs::create_directory(f + "/real");
         std::ofstream(f + "/real/target") << "old";
         fs::create_symlink("real/target", f + "/out");
         return f + "/out";
     },
     {}, true, "",
     [](const std::string& f) {
         EXPECT_TRUE(S_ISLNK(ModeOf(f + "/out")));
         EXPECT_EQ(ReadFileText(f + "/real/target"), "new");
     }},
    {"DanglingSymbolicLink",
     [](const std::string& f) {
         fs::create_symlink("gone", f + "/out");
         return f + "/out";
     },
     {}, false, "symbolic link to gone, which does not exist",
     [](const std::string& f) {
         EXPECT_TRUE(S_ISLNK(ModeOf(f + "/out")));
         EXPECT_FALSE(fs::exists(f + "/gone"));
     }},
    {"HardLink",
     [](const std::string& f) {
         std::ofstream(f + "/out") << "old";
         fs::create_hard_link(f + "/out", f + "/other");
         return f + "/out";
     },
     {}, true, "",
     [](const std::string& f) {
         EXPECT_EQ(ReadFileText(f + "/other"), "new");  // rewritten in place: the link holds
         EXPECT_TRUE(fs::equivalent(f + "/out", f + "/other"));
     }},
    {"ReadOnlyForced",
     [](const std::string& f) {
         std::ofstream(f + "/out") << "old";
         ::chmod((f + "/out").c_str(), 0444);
         return f + "/out";
     },
     {.force = true}, true, "",
     [](const std::string& f) {
         EXPECT_EQ(ReadFileText(f + "/out"), "new");
         EXPECT_EQ(ModeOf(f + "/out") & 07777, 0444u);
     }},
    {"Folder",
     [](const std::string& f) {
         fs::create_directory(f + "/out");
         return f + "/out";
     },
     {.stream = true}, false, "it is a folder", [](const std::string& f) { EXPECT_TRUE(fs::is_directory(f + "/out")); }},
    {"Fifo",
     [](const std::string& f) {
         ::mkfifo((f + "/out").c_str(), 0600);
         return f + "/out";
     },
     {}, false, "it is a pipe (FIFO)", [](const std::string& f) { EXPECT_TRUE(S_ISFIFO(ModeOf(f + "/out"))); }},
    {"FifoAsAStreamWithoutAReader",
     [](const std::string& f) {
         ::mkfifo((f + "/out").c_str(), 0600);
         return f + "/out";
     },
     {.stream = true}, false, "Broken pipe", [](const std::string& f) { EXPECT_TRUE(S_ISFIFO(ModeOf(f + "/out"))); }},
    {"DeviceNode",
     [](const std::string& f) -> std::string {
         if (!IsRoot())
             return "";
         if (::mknod((f + "/out").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)  // as /dev/null
             return "";
         return f + "/out";
     },
     {.stream = true}, false, "it is a device", [](const std::string& f) { EXPECT_TRUE(S_ISCHR(ModeOf(f + "/out"))); }},
    {"LinkToADevice",
     [](const std::string& f) {
         fs::create_symlink("/dev/null", f + "/out");
         return f + "/out";
     },
     {}, false, "it is a device", [](const std::string&) { EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null"))); }},
};

class SafeFileTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SafeFileTarget, OnlyARegularFileOrNothingIsReplaced)
{
    const TargetCase& c = GetParam();
    testsupport::TempDir temp;
    const std::string path = c.make(temp.Path());
    if (path.empty())
        GTEST_SKIP() << "needs root";
    const std::size_t before = static_cast<std::size_t>(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()));
    std::string error;
    EXPECT_EQ(WriteFileSafely(path, "new", &error, c.options), c.written) << error;
    if (!c.written) {
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    c.check(temp.Path());
    // No temporary file is left behind.
    const std::size_t after = static_cast<std::size_t>(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()));
    EXPECT_EQ(after, before + (std::string(c.name) == "Missing" ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Targets, SafeFileTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Streams: "-" is standard output, and a pipe with a reader is written as it is.
TEST(SafeFilePosix, StreamsAreWrittenAsTheyAre)
{
    testsupport::TempDir temp;
    const std::string fifo = temp.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    ASSERT_TRUE(WriteFileSafely(fifo, "through the pipe", &error, {.stream = true})) << error;
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    ::close(reader);

    // Standard output, by "-" and by its own name, goes to wherever it is open.
    const std::string captured = temp.Path() + "/stdout";
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    std::fflush(stdout);
    ::dup2(file, STDOUT_FILENO);
    const bool dash = WriteFileSafely("-", "dash ", &error, {.stream = true});
    const bool named = WriteFileSafely("/dev/stdout", "named", &error, {.stream = true});
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_TRUE(dash);
    EXPECT_TRUE(named) << error;
    EXPECT_EQ(ReadFileText(captured), "dash named");
}

// Someone else's read-only file: a user who may not write it is refused (as cp refuses)
// unless forced; root replaces it keeping its owner, group and mode.
TEST(SafeFilePosix, ReadOnlyAndOtherUsersFiles)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root to make another user's file";
    testsupport::TempDir temp;
    ::chmod(temp.Path().c_str(), 0777);
    const std::string path = temp.Path() + "/theirs";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        std::string error;
        if (WriteFileSafely(path, "new", &error) || error.find("read-only") == std::string::npos)
            ::_exit(1);
        ::_exit(WriteFileSafely(path, "forced", &error, {.force = true}) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused with a message; 2: not replaced when forced";
    EXPECT_EQ(ReadFileText(path), "forced");

    std::ofstream(path + "2") << "old";
    ASSERT_EQ(::chown((path + "2").c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod((path + "2").c_str(), 0604), 0);
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path + "2", "new", &error)) << error;
    struct stat st{};
    ASSERT_EQ(::stat((path + "2").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A temporary file left by a killed write is removed by the next write in its folder once it
// is older than the bound; a newer one (perhaps a write in progress) and other files stay.
TEST(SafeFilePosix, StaleTemporaryFilesAreRemovedByTheNextWrite)
{
    testsupport::TempDir temp;
    const std::string stale = temp.Path() + "/.config.nubrel.tmp-123-0";
    const std::string fresh = temp.Path() + "/.config.nubrel.tmp-124-0";
    const std::string other = temp.Path() + "/.config.nubrel.tmp-notes";
    for (const std::string& path : {stale, fresh, other})
        std::ofstream(path) << "x";
    const timespec twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), twoHoursAgo, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), twoHoursAgo, 0), 0);
    std::string error;
    ASSERT_TRUE(WriteFileSafely(temp.Path() + "/other.nubrel", "new", &error)) << error;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
    // The bound is the caller's: with none, the fresh one goes too.
    ASSERT_TRUE(WriteFileSafely(temp.Path() + "/other.nubrel", "new", &error, {.staleAfter = std::chrono::seconds(-1)}))
        << error;
    EXPECT_FALSE(fs::exists(fresh));
}

// Inputs that are not regular files are refused at once, before a byte is read: a FIFO with
// no writer would otherwise block the reader for ever.
TEST(SafeFilePosix, OnlyRegularFilesAreRead)
{
    testsupport::TempDir temp;
    const std::string fifo = temp.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(temp.Path() + "/big") << std::string(11, 'x');
    std::ofstream(temp.Path() + "/small") << std::string(10, 'x');
    using Kind = FileReadError::Kind;
    const struct {
        std::string path;
        Kind kind;
        const char* message;   // English, as the string form gives it
        const char* japanese;
    } cases[] = {
        {fifo, Kind::NotAFile, "it is a pipe (FIFO), not a file", "パイプ (FIFO) です。ファイルではありません"},
        {"/dev/null", Kind::NotAFile, "it is a device, not a file", "デバイスです。ファイルではありません"},
        {temp.Path(), Kind::NotAFile, "it is a folder, not a file", "フォルダーです。ファイルではありません"},
        {temp.Path() + "/missing", Kind::Missing, "cannot open it: No such file or directory",
         "ファイルがありません (No such file or directory)"},
        {temp.Path() + "/big", Kind::TooLarge, "too large (over 10 bytes)", "大きすぎます (10 バイトを超えています)"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        std::string error;
        EXPECT_FALSE(ReadFileLimited(c.path, 10, bytes, &error)) << c.path;
        EXPECT_EQ(error, c.message) << c.path;
        FileReadError why;
        EXPECT_FALSE(ReadFileLimited(c.path, 10, bytes, why)) << c.path;
        EXPECT_EQ(why.kind, c.kind) << c.path;
        EXPECT_EQ(why.Describe(Language::Japanese), c.japanese) << c.path;
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileLimited(temp.Path() + "/small", 10, bytes));
    EXPECT_EQ(bytes, std::string(10, 'x'));
}

}  // namespace
