// SPDX-License-Identifier: GPL-2.0-or-later
// Backups: names, order, the newest 50, a folder that cannot be written, and which backup
// restore without an argument takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "format/Backups.h"
#include "format/ConfigFile.h"
#include "support/EnvVar.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// 2026-12-16T00:36:19.123Z plus ms milliseconds.
system_clock::time_point At(long ms)
{
    // The sum is made in milliseconds and converts exactly to the clock's own tick. A negative ms
    // moves back: At(-5000) is 00:36:14.123.
    return system_clock::time_point(milliseconds(1797381379123 + ms));
}

// Gives each test a folder of its own. The converter text is the same in every save made through
// the helper, so the expected names can be written out in full.
class BackupsTest : public ::testing::Test {
protected:
    // The default ms puts saves at one and the same instant, so a second call without it has to be
    // given a sequence number. A failed save is reported but does not stop the test, and the
    // caller gets an empty entry.
    BackupEntry Save(const ConverterConfig& config, const char* before = "load", const std::string& restoring = "",
                     long ms = 0)
    {
        std::string error;
        const std::optional<BackupEntry> saved = m_backups.Save(config, "NUBREL-EMU Ver1.00", before, restoring, At(ms), &error);
        EXPECT_TRUE(saved.has_value()) << error;
        // A function that returns a value cannot use ASSERT_TRUE, which leaves with a bare return,
        // so the check above is an EXPECT and this line covers the failed case.
        return saved.value_or(BackupEntry{});
    }
    // Keeps the order of List(), which the tests on sorting compare as it stands.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const BackupEntry& entry : m_backups.List())
            names.push_back(entry.name);
        return names;
    }

    // Must be declared before m_backups, whose initializer reads its path: members are built in
    // the order of declaration.
    testsupport::TempDir m_temp;
    Backups m_backups{m_temp.Path() + "/state/nubrel/backups"};
};

TEST_F(BackupsTest, SavesTheConfigurationWithTimeAndConverterInTheName)
{
    ConverterConfig config = ConverterConfig::Factory();
    // One byte of the record and one of the image are set here, so the comparison after reading
    // back covers both parts.
    config.record[0] = 0x5A;
    config.image[400] = 0xF0;
    const BackupEntry entry = Save(config, "reset");
    // The time uses hyphens where a clock has colons, the blank in the converter text becomes a
    // hyphen, and the first backup of a millisecond carries no sequence number.
    EXPECT_EQ(entry.name, "2026-12-16T00-36-19.123Z_NUBREL-EMU-Ver1.00.nubrel");
    EXPECT_EQ(entry.path, m_backups.Folder() + "/" + entry.name);

    // The ordinary configuration reader is used, so a backup has to be a complete configuration
    // file with the converter, the time and the command in its header.
    const ConfigFileResult read = ReadConfigFile(entry.path);
    ASSERT_TRUE(read.ok()) << read.error.Describe(entry.path);
    EXPECT_EQ(read.document->config, config);
    EXPECT_EQ(read.document->converterVersion, "NUBREL-EMU Ver1.00");
    EXPECT_EQ(read.document->backupBefore, "reset");
    // The header holds whole seconds, 00:36:19 here; the .123 survives only in the file name.
    EXPECT_EQ(read.document->saved, std::chrono::floor<std::chrono::seconds>(At(0)));
}

// A run of other characters becomes one hyphen, and none is left at either end: "../../etc/passwd"
// gives "etc-passwd". The result is cut at 40 characters, and text with nothing to keep gives
// "converter".
TEST(BackupNames, ConverterTextIsCutToSafeCharacters)
{
    const std::chrono::sys_time<milliseconds> time{milliseconds(0)};
    const std::pair<const char*, const char*> cases[] = {
        {"NUBREL-EMU Ver1.00", "NUBREL-EMU-Ver1.00"},
        {"", "converter"},
        {"../../etc/passwd", "etc-passwd"},
        {"変換器 Ver2 (β)", "Ver2"},
        {"a:b\\c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i"},
        {"0123456789012345678901234567890123456789TOO LONG", "0123456789012345678901234567890123456789"},
    };
    for (const auto& [version, part] : cases) {
        // Sequence 1 is written as no number at all, so the converter part follows the Z and an
        // underscore directly.
        const std::string name = Backups::FileName(time, 1, version);
        EXPECT_EQ(name, std::string("1970-01-01T00-00-00.000Z_") + part + ".nubrel") << version;
        // Whatever FileName makes, ParseName must accept, or the backup would be missing from the
        // listing.
        EXPECT_TRUE(Backups::ParseName(name).has_value()) << name;
    }
    EXPECT_EQ(Backups::FileName(time, 3, "x"), "1970-01-01T00-00-00.000Z-3_x.nubrel");
    // Refused in turn: a name of another form, one without a converter part, a month 13, a
    // sequence of 1, which FileName never writes out, and an editor's copy with a trailing tilde.
    for (const char* other : {"notes.txt", "2026-12-16T00-36-19.123Z.nubrel", "2026-13-16T00-36-19.123Z_x.nubrel",
                              "2026-12-16T00-36-19.123Z-1_x.nubrel", "2026-12-16T00-36-19.123Z_x.nubrel~"})
        EXPECT_FALSE(Backups::ParseName(other).has_value()) << other;
}

TEST_F(BackupsTest, NewestFirstEvenAtTheSameTimeOrWithTheClockGoneBack)
{
    // The second save finds .123 taken and becomes -2. The third asks for 00:36:14.123, older than
    // the newest backup, so it stays at .123 and becomes -3. The fourth is one millisecond later
    // and needs no number.
    const ConverterConfig config = ConverterConfig::Factory();
    Save(config, "load", "", 0);
    Save(config, "load", "", 0);
    Save(config, "load", "", -5000);  // clock went back
    Save(config, "load", "", 1);
    // A file whose name does not parse as a backup has to stay out of the list compared below.
    std::ofstream(m_backups.Folder() + "/notes.txt") << "mine";
    EXPECT_EQ(Names(), (std::vector<std::string>{
                           "2026-12-16T00-36-19.124Z_NUBREL-EMU-Ver1.00.nubrel",
                           "2026-12-16T00-36-19.123Z-3_NUBREL-EMU-Ver1.00.nubrel",
                           "2026-12-16T00-36-19.123Z-2_NUBREL-EMU-Ver1.00.nubrel",
                           "2026-12-16T00-36-19.123Z_NUBREL-EMU-Ver1.00.nubrel",
                       }));
}

// Writers that choose the same name never replace each other's backup: many at the same
// moment, and one whose name is taken by an entry the listing does not show (a dangling
// link), each end up with a backup of their own, in the order they were made.
TEST_F(BackupsTest, WritersThatChooseTheSameNameEachKeepTheirBackup)
{
    // The link is made before any writer runs, so the folder must exist already.
    fs::create_directories(m_backups.Folder());
    // The name the first writer would choose for At(0). It is unused on Windows, where the link is
    // left out.
    [[maybe_unused]] const std::string taken = m_backups.Folder() + "/2026-12-16T00-36-19.123Z_NUBREL-EMU-Ver1.00.nubrel";
#ifndef _WIN32
    // A name already taken by something else, which no writer may replace or follow.
    // (Wine has no symbolic links; there the writers only race each other.)
    fs::create_symlink("nowhere", taken);
#endif
    constexpr int kWriters = 8;
    std::vector<std::thread> writers;
    // Sized before the threads start: each one writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<std::optional<BackupEntry>> made(kWriters);
    for (int i = 0; i < kWriters; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        writers.emplace_back([this, i, &made] {
            ConverterConfig config = ConverterConfig::Factory();
            config.image[0] = static_cast<std::uint8_t>(i);
            // Every thread has its own Backups object, so the writers share nothing but the
            // folder, as separate processes would.
            made[static_cast<std::size_t>(i)] = Backups(m_backups.Folder()).Save(config, "NUBREL-EMU Ver1.00", "load", "", At(0), nullptr);
        });
    }
    // All threads are joined before the first ASSERT below: an early return with a thread still
    // joinable would end the whole program. Joining also makes their results visible here.
    for (std::thread& writer : writers)
        writer.join();
    // A set drops repeats, so its size falls short of kWriters if two writers report the same
    // name.
    std::set<std::string> names;
    for (int i = 0; i < kWriters; ++i) {
        const std::optional<BackupEntry>& entry = made[static_cast<std::size_t>(i)];
        ASSERT_TRUE(entry.has_value()) << i;
        names.insert(entry->name);
        const ConfigFileResult read = ReadConfigFile(entry->path);
        ASSERT_TRUE(read.ok()) << read.error.Describe(entry->path);
        // The byte each writer stamped with its index shows that the file under its name holds its
        // own configuration and not another writer's.
        EXPECT_EQ(read.document->config.image[0], i) << entry->name;
    }
    EXPECT_EQ(names.size(), std::size_t{kWriters});
    // Eight backups are well under the limit of 50, so none is removed, and the dangling link is
    // not counted.
    EXPECT_EQ(m_backups.List().size(), std::size_t{kWriters});
#ifndef _WIN32
    // is_symlink looks at the entry itself and does not follow it, so this fails if a writer
    // replaced the link.
    EXPECT_TRUE(fs::is_symlink(taken));
#endif
}

// A backup name with the largest sequence (made by hand, or planted) moves new backups on to
// the next millisecond: each gets a name of its own that sorts after it.
TEST_F(BackupsTest, ACraftedLargeSequenceDoesNotMakeLaterBackupsShareOneName)
{
    fs::create_directories(m_backups.Folder());
    // The content is no configuration, yet the file counts as a backup below: the listing goes by
    // the name alone.
    std::ofstream(m_backups.Folder() + "/2026-12-16T00-36-19.123Z-99999_NUBREL-EMU-Ver1.00.nubrel") << "crafted";
    const ConverterConfig config = ConverterConfig::Factory();
    // Both saves ask for .123. The first cannot go past 99999 and moves to .124; the second finds
    // .124 as the newest and becomes its -2.
    const BackupEntry first = Save(config, "load", "", 0);
    const BackupEntry second = Save(config, "reset", "", 0);
    EXPECT_EQ(first.name, "2026-12-16T00-36-19.124Z_NUBREL-EMU-Ver1.00.nubrel");
    EXPECT_EQ(second.name, "2026-12-16T00-36-19.124Z-2_NUBREL-EMU-Ver1.00.nubrel");
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_EQ(Names().front(), second.name);
}

TEST_F(BackupsTest, KeepsTheNewestFiftyAndNothingElseIsRemoved)
{
    const ConverterConfig config = ConverterConfig::Factory();
    fs::create_directories(m_backups.Folder());
    std::ofstream(m_backups.Folder() + "/notes.txt") << "mine";
    // 53 saves one second apart, numbered 0 to 52: the three oldest, 0 to 2, have to go.
    for (long i = 0; i < 53; ++i)
        Save(config, "load", "", i * 1000);
    const std::vector<BackupEntry> left = m_backups.List();
    ASSERT_EQ(left.size(), 50u);
    // Entry times have the milliseconds of the name, so the expected time is cut to the same
    // precision. From 3 s to 52 s makes the 50 kept.
    EXPECT_EQ(left.front().time, std::chrono::floor<milliseconds>(At(52000)));
    EXPECT_EQ(left.back().time, std::chrono::floor<milliseconds>(At(3000)));
    EXPECT_TRUE(fs::exists(m_backups.Folder() + "/notes.txt"));
}

TEST(BackupsFolder, AFolderThatCannotBeMadeGivesNoBackupAndSaysWhy)
{
    testsupport::TempDir temp;
    // A plain file in the place of a parent folder makes creating the path fail whatever rights
    // the user has, which a read-only folder would not do for root. The temporary stream closes at
    // the end of the statement.
    std::ofstream(temp.Path() + "/state") << "a file where the folder should be";
    Backups backups(temp.Path() + "/state/nubrel/backups");
    std::string error;
    EXPECT_FALSE(backups.Save(ConverterConfig::Factory(), "x", "load", "", At(0), &error).has_value());
    // Only the path is looked for, because the system's reason differs between platforms.
    EXPECT_NE(error.find(temp.Path() + "/state/nubrel/backups"), std::string::npos) << error;
    // Listing a folder that does not exist gives an empty list.
    EXPECT_TRUE(backups.List().empty());

    Backups nowhere("");
    EXPECT_FALSE(nowhere.Save(ConverterConfig::Factory(), "x", "load", "", At(0), &error).has_value());
    EXPECT_NE(error.find("XDG_STATE_HOME"), std::string::npos) << error;

    // The structured form, as the window words it.
    BackupError why;
    // This overload takes the BackupError by reference and fills in its kind, folder and system
    // text, from which Describe builds either language.
    EXPECT_FALSE(backups.Save(ConverterConfig::Factory(), "x", "load", "", At(0), why).has_value());
    EXPECT_EQ(why.kind, BackupError::Kind::CannotMakeFolder);
    EXPECT_EQ(why.Describe(), error.empty() ? "" : "cannot create the backup folder " + why.folder + ": " + why.system);
    EXPECT_EQ(why.Describe(Language::Japanese),
              "バックアップのフォルダー " + temp.Path() + "/state/nubrel/backups を作れません (" + why.system + ")");
}

// Every backup error as nubrelctl says it in English and the window (or nubrelctl under a
// Japanese locale) in Japanese.
TEST(BackupsFolder, ErrorsAreWordedInBothLanguages)
{
    using Kind = BackupError::Kind;
    // The reader's error is nested in one case below. The expected text there is built with its
    // own Describe, so that case fixes only the words around it.
    ConfigFileError unreadable;
    unreadable.kind = ConfigFileErrorKind::MissingHeader;
    unreadable.line = 1;
    const struct {
        BackupError error;
        std::string english;
        std::string japanese;
    } cases[] = {
        {{.kind = Kind::NoFreeName, .folder = "/s"}, "cannot find a free backup name in /s",
         "/s にバックアップの空いている名前が見つかりません"},
        {{.kind = Kind::CannotWrite, .write = {.kind = FileWriteError::Kind::CannotWrite, .path = "/s/b", .system = "E"}},
         "cannot write /s/b: E", "/s/b: 書き込めません (E)"},
        {{.kind = Kind::NoBackups, .folder = "/s"}, "no backups in /s", "/s にバックアップがありません"},
        {{.kind = Kind::NewestUnreadable, .name = "b", .path = "/s/b", .read = unreadable},
         "the newest backup cannot be read: " + unreadable.Describe("/s/b") + "; name a backup to restore",
         "いちばん新しいバックアップを読めません: " + unreadable.Describe("/s/b", Language::Japanese) +
             "。戻すバックアップを名前で指定してください"},
        {{.kind = Kind::RestoreOfNoBackup, .name = "b", .restoring = "x"},
         "the newest backup b was taken before restoring \"x\", which is no backup name; name a backup to restore",
         "いちばん新しいバックアップ b は「x」を戻す前に取られましたが、それはバックアップの名前ではありません。"
         "戻すバックアップを名前で指定してください"},
        {{.kind = Kind::NothingOlder, .name = "b"}, "no backup is older than b, which the last restore brought back",
         "前回の復元で戻した b より古いバックアップはありません"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.Describe(), c.english);
        EXPECT_EQ(c.error.Describe(Language::Japanese), c.japanese);
    }
}

#ifndef _WIN32  // /var/state and /home/u are absolute paths only here
TEST(BackupsFolder, DefaultFolderFollowsXdgStateHome)
{
    // HOME is set to a known path so that the cases falling back to it give the same folder on
    // every machine.
    const testsupport::EnvVar home("HOME", "/home/u");
    const struct {
        std::optional<std::string> stateHome;
        const char* folder;
    } cases[] = {
        {"/var/state", "/var/state/nubrel/backups"},
        {"relative", "/home/u/.local/state/nubrel/backups"},  // not absolute: ignored
        {std::nullopt, "/home/u/.local/state/nubrel/backups"},
    };
    for (const auto& c : cases) {
        // An empty optional stands for the variable being unset, which is a different case from a
        // value that is ignored.
        const testsupport::EnvVar stateHome("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ(Backups::DefaultFolder(), c.folder) << c.stateHome.value_or("(unset)");
    }
}
#endif

// What the restore record says after the steps: nothing (no record: a program that kept
// none), that the last step's restore finished or did not, or something about another
// backup than the newest.
enum class Record { None, Finished, Unfinished, ForAnother };

// Each step is a write with its backup: the write's name and, for a restore, the step
// whose backup it restores. The target column is the step whose backup restore without an
// argument takes, or -1 when there is none.
struct RestoreCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // The number is an index into this same list and must point to an earlier step, since that
    // step's backup has to exist by then; -1 marks a write that is no restore.
    std::vector<std::pair<const char*, int>> steps;
    int target;
    Record record = Record::None;
};

// The newest backup is the target unless a restore made it; then it is the one just older than the
// backup restored. In ThirdRestoreGoesThreeBack step 4 restored 1, so the target is 0; in
// RestoreOfANamedBackup step 5 restored 4, so it is 3. In NothingOlderLeft step 1 restored 0 and
// nothing is left. An Unfinished record for the newest backup gives the backup being restored
// again, 1 instead of 0.
const RestoreCase kRestoreCases[] = {
    {"NoBackups", {}, -1},
    {"AfterALoad", {{"load", -1}, {"reset", -1}}, 1},
    {"AfterARestoreStepsPastIt", {{"load", -1}, {"load", -1}, {"restore", 1}}, 0},
    {"ThirdRestoreGoesThreeBack", {{"load", -1}, {"load", -1}, {"load", -1}, {"restore", 2}, {"restore", 1}}, 0},
    {"NothingOlderLeft", {{"load", -1}, {"restore", 0}}, -1},
    {"AWriteAfterARestoreIsUndoneFirst", {{"load", -1}, {"restore", 0}, {"write-image", -1}}, 2},
    {"RestoreOfANamedBackup", {{"load", -1}, {"load", -1}, {"load", -1}, {"restore", 0}, {"apply", -1}, {"restore", 4}},
     3},
    {"AfterAFinishedRestoreStepsPastIt", {{"load", -1}, {"load", -1}, {"restore", 1}}, 0, Record::Finished},
    {"AfterAnUnfinishedRestoreTakesItsBackupAgain", {{"load", -1}, {"load", -1}, {"restore", 1}}, 1,
     Record::Unfinished},
    {"UnfinishedTwiceStillTakesTheSameBackup", {{"load", -1}, {"load", -1}, {"restore", 1}, {"restore", 1}}, 1,
     Record::Unfinished},
    {"ARecordOfAnotherRestoreSaysNothing", {{"load", -1}, {"load", -1}, {"restore", 1}}, 0, Record::ForAnother},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one BackupsTest already has.
class BackupsRestore : public BackupsTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(BackupsRestore, TakesTheNewestBackupBeforeTheLastWrite)
{
    // The index here is the step number, which the cases use for both restores and target.
    std::vector<BackupEntry> saved;
    for (const auto& [write, restores] : GetParam().steps) {
        ConverterConfig config = ConverterConfig::Factory();
        config.record[1] = static_cast<std::uint8_t>(saved.size());
        // Each step is saved one millisecond after the one before, so the order of the names
        // follows the steps without sequence numbers. A restore passes on the name of the backup
        // it brings back, which the later choice of target depends on.
        saved.push_back(Save(config, write, restores >= 0 ? saved[static_cast<std::size_t>(restores)].name : "",
                             static_cast<long>(saved.size())));
    }
    if (GetParam().record != Record::None) {
        const auto& [write, restores] = GetParam().steps.back();
        const bool another = GetParam().record == Record::ForAnother;
        std::string error;
        // The record names the backup taken before the restore, the path restored and whether it
        // finished. For ForAnother it names the last backup but one, so such a case needs at least
        // two steps.
        ASSERT_TRUE(m_backups.RecordRestore({saved[saved.size() - (another ? 2 : 1)].name,
                                             saved[static_cast<std::size_t>(restores)].path,
                                             GetParam().record == Record::Finished},
                                            &error))
            << error;
        // The record is no backup: it is neither listed nor ever removed as one.
        EXPECT_EQ(m_backups.List().size(), saved.size());
    }
    std::string error;
    const std::optional<BackupEntry> target = m_backups.RestoreTarget(&error);
    // Having no target is a failure with a reason: the caller gets no entry and must get a
    // message.
    if (GetParam().target < 0) {
        EXPECT_FALSE(target.has_value());
        EXPECT_FALSE(error.empty());
    } else {
        ASSERT_TRUE(target.has_value()) << error;
        EXPECT_EQ(target->name, saved[static_cast<std::size_t>(GetParam().target)].name);
    }
}

// ValuesIn copies the table, and the lambda names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(Cases, BackupsRestore, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
