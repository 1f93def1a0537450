// Whole-file writes where POSIX shows more: a write cut short keeps the old file, and a
// replaced file keeps its permission bits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/SafeFile.h"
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

}  // namespace
