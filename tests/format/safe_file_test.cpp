// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file writes: the target ends up either old or new, and no temporary file stays
// behind. (The POSIX-only cases, a write cut short and the kept permission bits, are in
// safe_file_posix_test.cpp; the Windows-only one, the kept attributes, in
// safe_file_win_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "format/SafeFile.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;

// Exercises whole-file writing through real files in a temporary folder, then the wording of its
// errors without touching the disk. The write tests call the writer, read the target back and
// count the folder's entries, so a leftover temporary file shows up as one entry too many.
// Failures are checked through both forms of the call: one fills a string, the other a structured
// error whose kind and path can be compared and which is worded on demand in either language.
std::size_t EntriesIn(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(SafeFile, WritesANewFileAndReplacesAnOldOne)
{
    testsupport::TempDir temp;
    const std::string path = temp.Path() + "/config.nubrel";
    std::string error;
    // The explicit length 12 carries the zero byte into the string; built from the literal alone,
    // the string would end after "first". The CR LF pair must also come back unchanged, so a
    // text-mode write would fail here.
    ASSERT_TRUE(WriteFileSafely(path, std::string("first\0line\r\n", 12), &error)) << error;
    EXPECT_EQ(ReadFileText(path), std::string("first\0line\r\n", 12));
    ASSERT_TRUE(WriteFileSafely(path, "second", &error)) << error;
    EXPECT_EQ(ReadFileText(path), "second");
    // Empty content is a valid write: the old text goes, and the file stays with nothing in it.
    ASSERT_TRUE(WriteFileSafely(path, "", &error)) << error;
    EXPECT_EQ(ReadFileText(path), "");
    // Three writes to one path leave one entry.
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

    // Three different obstacles: the target is itself a folder, its parent is a plain file, and
    // its parent does not exist.
    for (const std::string& path : {folderTarget, notAFolder + "/x", temp.Path() + "/missing/x"}) {
        // Declared inside the loop so that each path must produce its own message; text left from
        // the previous path cannot satisfy the search below.
        std::string error;
        EXPECT_FALSE(WriteFileSafely(path, "new", &error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFileText(folderTarget + "/inside"), "kept");
    EXPECT_EQ(ReadFileText(notAFolder), "kept");
    // The count does not descend into subfolders, so "folder" and "plain" make 2 and "inside" is
    // not counted. A third entry would mean a leftover file or a newly created "missing" folder.
    EXPECT_EQ(EntriesIn(temp.Path()), 2u);

    // The structured error says the same: the window words it in Japanese, naming the file.
    FileWriteError why;
    EXPECT_FALSE(WriteFileSafely(folderTarget, "new", why));
    EXPECT_EQ(why.kind, FileWriteError::Kind::NotAFile);
    EXPECT_EQ(why.path, folderTarget);
    EXPECT_NE(why.Describe(Language::Japanese).find(folderTarget), std::string::npos);
    // The same error object is used again, so this failure has to replace the NotAFile kind left
    // by the one before.
    EXPECT_FALSE(WriteFileSafely(temp.Path() + "/missing/x", "new", why));
    EXPECT_EQ(why.kind, FileWriteError::Kind::CannotWrite);
    EXPECT_NE(why.code, 0);
}

// Every kind of write error, as nubrelctl prints it in English and the window in Japanese.
TEST(SafeFile, WriteErrorsAreWordedInBothLanguages)
{
    using Kind = FileWriteError::Kind;
    using Thing = FileReadError::Thing;
    // Fields a case does not name keep their defaults, so each row sets just what its sentence
    // needs. The wording can differ by language beyond translation: the read-only case mentions
    // the --force option in English alone.
    const struct {
        FileWriteError error;
        const char* english;
        const char* japanese;
    } cases[] = {
        {{.kind = Kind::CannotWrite, .path = "a.toml", .system = "No space left on device"},
         "cannot write a.toml: No space left on device", "a.toml: 書き込めません (No space left on device)"},
        {{.kind = Kind::Changed, .path = "a.toml"}, "cannot write a.toml: it changed while it was opened",
         "a.toml: 開く間にほかのプログラムが変えたため、書き込めません"},
        {{.kind = Kind::InPlaceFailed, .path = "a.toml", .system = "Input/output error", .other = ".a.toml.tmp-1-0"},
         "cannot write a.toml (a file with several hard links, rewritten in place): Input/output error; its full "
         "new content is in .a.toml.tmp-1-0",
         "a.toml: 書き込めません (Input/output error)。ハードリンクが複数あるため、その場で書き直す途中でした。"
         "新しい内容の全体は .a.toml.tmp-1-0 にあります"},
        {{.kind = Kind::DanglingLink, .path = "a.toml", .other = "gone"},
         "cannot write a.toml: it is a symbolic link to gone, which does not exist (write to gone itself to create it)",
         "a.toml: ない gone を指すシンボリックリンクです (作るには gone そのものに書き込んでください)"},
        {{.kind = Kind::NotAFile, .path = "d", .thing = Thing::Folder},
         "cannot write d: it is a folder, not a file (nothing was written)",
         "d: フォルダーです。ファイルではありません (何も書き込んでいません)"},
        {{.kind = Kind::NotAFile, .path = "p", .thing = Thing::Pipe, .streamAllowed = true},
         "cannot write p: it is a pipe (FIFO), not a file (nothing was written; \"-\" writes to standard output)",
         "p: パイプ (FIFO) です。ファイルではありません (何も書き込んでいません。「-」は標準出力に書き込みます)"},
        {{.kind = Kind::NotAFile, .path = "x", .thing = Thing::Other},
         "cannot write x: it is not a regular file (nothing was written)",
         "x: 通常のファイルではありません (何も書き込んでいません)"},
        {{.kind = Kind::ReadOnly, .path = "a.toml"}, "cannot write a.toml: it is read-only for you (nubrelctl --force replaces it)",
         "a.toml: 読み取り専用のため、書き込めません"},
    };
    for (const auto& c : cases) {
        // Called without a language, the description must be the English one.
        EXPECT_EQ(c.error.Describe(), c.english);
        EXPECT_EQ(c.error.Describe(Language::Japanese), c.japanese);
    }
}

}  // namespace
