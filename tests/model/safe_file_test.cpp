// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file writes: the target ends up either old or new, and no temporary file stays
// behind. (The POSIX-only cases, a write cut short and the kept permission bits, are in
// safe_file_posix_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/SafeFile.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;

// Writes files with WriteFileSafely in a fresh temporary folder and reads them back to compare the
// bytes. Counting the folder's entries afterwards shows whether a temporary file was left next to
// the target. The count does not go into subfolders.
std::size_t EntriesIn(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(SafeFile, WritesANewFileAndReplacesAnOldOne)
{
    testsupport::TempDir temp;
    const std::string path = temp.Path() + "/config.nubrel";
    std::string error;
    // The explicit length of 12 keeps the zero byte and what follows it, where a plain literal
    // would end after "first". The zero byte and the "\r\n" show that the content is written as
    // bytes, without text conversion.
    ASSERT_TRUE(WriteFileSafely(path, std::string("first\0line\r\n", 12), &error)) << error;
    EXPECT_EQ(ReadFileText(path), std::string("first\0line\r\n", 12));
    ASSERT_TRUE(WriteFileSafely(path, "second", &error)) << error;
    EXPECT_EQ(ReadFileText(path), "second");
    ASSERT_TRUE(WriteFileSafely(path, "", &error)) << error;
    EXPECT_EQ(ReadFileText(path), "");
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
}

TEST(SafeFile, TargetsThatCannotBeWrittenFailWithTheirName)
{
    testsupport::TempDir temp;
    const std::string folderTarget = temp.Path() + "/folder";
    fs::create_directory(folderTarget);
    std::ofstream(folderTarget + "/inside") << "kept";
    const std::string notAFolder = temp.Path() + "/plain";
    std::ofstream(notAFolder) << "kept";

    // Three ways to fail: the target is a folder with something in it, its parent is a plain file,
    // and its parent does not exist.
    for (const std::string& path : {folderTarget, notAFolder + "/x", temp.Path() + "/missing/x"}) {
        std::string error;
        EXPECT_FALSE(WriteFileSafely(path, "new", &error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFileText(folderTarget + "/inside"), "kept");
    EXPECT_EQ(ReadFileText(notAFolder), "kept");
    // Just "folder" and "plain": the failed write must not have created "missing" either.
    EXPECT_EQ(EntriesIn(temp.Path()), 2u);
}

}  // namespace
