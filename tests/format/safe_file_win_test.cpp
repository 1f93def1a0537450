// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file writes on Windows: what belongs to the file rather than to its content stays.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "format/SafeFile.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A hidden file stays hidden when it is written again, and a new file beside it is not made
// hidden; no temporary file stays behind.
TEST(SafeFileWin, ReplacingKeepsTheTargetsAttributes)
{
    testsupport::TempDir temp;
    const std::string path = temp.Path() + "\\config.nubrel";
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path, "first", &error)) << error;
    const std::wstring wide = fs::path(path).wstring();
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));

    ASSERT_TRUE(WriteFileSafely(path, "second", &error)) << error;
    EXPECT_EQ(testsupport::ReadFileText(path), "second");
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << std::hex << attributes;

    const std::string other = temp.Path() + "\\other.nubrel";
    ASSERT_TRUE(WriteFileSafely(other, "new", &error)) << error;
    EXPECT_EQ(::GetFileAttributesW(fs::path(other).wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 2);
}

}  // namespace
