// SPDX-License-Identifier: GPL-2.0-or-later
// The nubrelctl configuration commands against an emulated converter: save, load, reset
// and restore with their backups, diff, show, and the help. Run on Linux and, cross-built,
// under Wine; the full disk (a shell's file size limit) is tried on POSIX systems only.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "format/Backups.h"
#include "format/ConfigFile.h"
#include "support/NubrelctlTest.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;

// A configuration with something awkward in every part: the kept byte, a companion bit
// that does not follow its box, the shortest judgement time, 0xF0 and a right-hand modifier
// in the key remap table, kana codes without a glyph, a full romaji slot.
ConverterConfig Awkward()
{
    ConverterConfig config = ConverterConfig::Factory();
    config.record = {0x5A, 5, 0xF4, 0x08, 0x88, 0xE4, 0xF0, 0};
    config.image[380 + 0x52] = 0xF0;
    config.image[380 + 0x53] = 0xE5;
    config.image[206 + 0x04] = 0xF0;
    config.image[264 + 0x33] = 101;
    config.image[322 + 0x00] = 0x03;
    config.image[152] = 0x00;
    config.image[4] = 0x87;
    return config;
}

class NubrelctlConfigTest : public testsupport::NubrelctlTest {
protected:
    void SetHost(const ConverterConfig& config)
    {
        m_host.SetSettings(config.record);
        m_host.SetImage(config.image);
    }
    ConverterConfig Host() const { return {m_host.Settings(), m_host.Image()}; }
    void WriteConfig(const std::string& name, const ConverterConfig& config)
    {
        ConfigDocument document;
        document.config = config;
        WriteFile(name, FormatConfigFile(document));
    }
    std::vector<BackupEntry> BackupList() const { return Backups(BackupFolder()).List(); }
    ConverterConfig BackupConfig(const BackupEntry& entry) const
    {
        const ConfigFileResult read = ReadConfigFile(entry.path);
        EXPECT_TRUE(read.ok()) << read.error.Describe(entry.path);
        return read.ok() ? read.document->config : ConverterConfig{};
    }
    // The command bytes of the requests the converter received since the last call.
    std::string Commands()
    {
        std::string commands;
        for (const EmulatedConverter::Report& request : m_host.TakeRequests())
            commands += static_cast<char>(request[0]);
        return commands;
    }
#ifndef _WIN32
    // Runs a shell command line in the temporary folder; its standard output and error are
    // the result's out.
    RunResult RunShell(const std::string& line)
    {
        const std::string out = m_temp.Path() + "/shell.out";
        const int raw = std::system(("cd '" + m_temp.Path() + "' && { " + line + "; } >'" + out + "' 2>&1").c_str());
        RunResult run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFile("shell.out");
        std::remove(out.c_str());
        return run;
    }
#endif
    static std::size_t Count(const std::string& text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }
};

TEST_F(NubrelctlConfigTest, SaveThenLoadOntoAnotherConverterWritesOnlyWhatDiffersAfterABackup)
{
    const ConverterConfig awkward = Awkward();
    SetHost(awkward);
    const RunResult save = Nubrelctl({"save", "mine.nubrel"});
    ASSERT_EQ(save.status, 0) << save.err;
    const ConfigFileResult saved = ReadConfigFile(m_temp.Path() + "/mine.nubrel");
    ASSERT_TRUE(saved.ok()) << saved.error.Describe("mine.nubrel");
    EXPECT_EQ(saved.document->config, awkward);
    EXPECT_EQ(saved.document->converterVersion, "NUBREL-EMU Ver1.00");
    EXPECT_TRUE(saved.document->saved.has_value());
    EXPECT_TRUE(BackupList().empty());  // reading makes no backup

    // Another converter: its own kept byte, factory settings, one key changed.
    ConverterConfig other = ConverterConfig::Factory();
    other.record[0] = 0xC3;
    other.image[380 + 0x72] = 0x9B;
    SetHost(other);
    m_host.RecordRequests(true);
    const RunResult load = Nubrelctl({"load", "mine.nubrel"});
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(load.err, "");
    ConverterConfig expected = awkward;
    expected.record[0] = 0xC3;  // the kept byte stays the converter's own
    EXPECT_EQ(Host(), expected);
    // Version, settings read, image read; settings write; 16 block writes and 16 reads back.
    EXPECT_EQ(Commands(), "vg" + std::string(16, 'r') + "vv" + "s" + std::string(16, 'w') + std::string(16, 'r'));
    for (const char* line : {"機能設定 \"同時打鍵判定\": 50 -> 5\n", "キー設定 \"取消\": (Cancel) -> ESC\n",
                             "親指シフト左 \";\": 無し -> ヶ\n", "settings written\n", "image written and verified\n"})
        EXPECT_NE(load.out.find(line), std::string::npos) << line << " not in\n" << load.out;
    EXPECT_EQ(load.out.find("kept byte\":"), std::string::npos) << load.out;

    const std::vector<BackupEntry> backups = BackupList();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(BackupConfig(backups[0]), other);
    EXPECT_NE(backups[0].name.find("_NUBREL-EMU-Ver1.00.nubrel"), std::string::npos);
    EXPECT_NE(load.out.find(backups[0].path), std::string::npos) << load.out;

    // Loading the same file again finds nothing to write: no backup, no write.
    const RunResult again = Nubrelctl({"load", "mine.nubrel"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("nothing to write"), std::string::npos) << again.out;
    EXPECT_EQ(Commands(), "vg" + std::string(16, 'r') + "vv");
    EXPECT_EQ(BackupList().size(), 1u);
}

TEST_F(NubrelctlConfigTest, OnlyTheImageWhenOnlyTheImageDiffers)
{
    ConverterConfig wanted = ConverterConfig::Factory();
    wanted.image[206 + 0x04] = 87;
    WriteConfig("kana.nubrel", wanted);
    m_host.RecordRequests(true);
    const RunResult load = Nubrelctl({"load", "kana.nubrel"});
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(Commands(), "vg" + std::string(16, 'r') + "vv" + std::string(16, 'w') + std::string(16, 'r'));
    EXPECT_EQ(load.out.find("settings written"), std::string::npos) << load.out;
    EXPECT_EQ(m_host.Image()[206 + 0x04], 87);
}

TEST_F(NubrelctlConfigTest, ResetThenRestoreTwiceStepsBackOneWriteAtATime)
{
    ConverterConfig original = Awkward();
    SetHost(original);
    ConverterConfig edited = ConverterConfig::Factory();
    edited.record[1] = 99;
    edited.image[380 + 0x11] = 0x04;
    WriteConfig("edited.nubrel", edited);

    ASSERT_EQ(Nubrelctl({"load", "edited.nubrel"}).status, 0);  // original -> edited
    const RunResult reset = Nubrelctl({"reset"});                 // edited -> factory
    ASSERT_EQ(reset.status, 0) << reset.err;
    ConverterConfig factory = ConverterConfig::Factory();
    factory.record[0] = original.record[0];
    EXPECT_EQ(Host(), factory);
    ASSERT_EQ(BackupList().size(), 2u);
    ConverterConfig editedOnHost = edited;
    editedOnHost.record[0] = original.record[0];
    EXPECT_EQ(BackupConfig(BackupList()[0]), editedOnHost);

    const RunResult first = Nubrelctl({"restore"});  // back to edited
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Host(), editedOnHost);
    const RunResult second = Nubrelctl({"restore"});  // back to the original, not to factory
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Host(), original);
    const RunResult third = Nubrelctl({"restore"});  // nothing older
    EXPECT_EQ(third.status, 64);
    testsupport::NubrelctlTest::ExpectOneErrorLine(third);
    EXPECT_EQ(Host(), original);

    // A named backup, by its name in the folder.
    const std::vector<BackupEntry> all = BackupList();
    ASSERT_EQ(all.size(), 4u);
    const RunResult named = Nubrelctl({"restore", all[2].name});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(Host(), BackupConfig(all[2]));

    const RunResult list = Nubrelctl({"backups"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(Count(list.out, '\n'), 6u) << list.out;
    EXPECT_NE(list.out.find("before restore of " + all[2].name), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("before reset"), std::string::npos) << list.out;
}

TEST_F(NubrelctlConfigTest, NoBackupNoWrite)
{
    const ConverterConfig before = Awkward();
    SetHost(before);
    WriteConfig("factory.nubrel", ConverterConfig::Factory());
    WriteFile("image.bin", std::string(kImageSize, '\x11'));
    // A plain file where the backup folder's parent should be: nothing can be created
    // there, not even by root.
    WriteFile("state", "not a folder");
    {
        Backups elsewhere(m_temp.Path() + "/elsewhere");
        ASSERT_TRUE(elsewhere.Save(ConverterConfig::Factory(), "x", "load", "", std::chrono::system_clock::now(), nullptr));
        fs::copy(elsewhere.List()[0].path, m_temp.Path() + "/" + elsewhere.List()[0].name);
    }
    const std::string backupName = Backups(m_temp.Path() + "/elsewhere").List()[0].name;
    m_host.RecordRequests(true);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"load", "factory.nubrel"}, {"reset"},
                                                 {"write-image", "image.bin"}, {"restore", "./" + backupName}}) {
        const RunResult run = Nubrelctl(args);
        EXPECT_EQ(run.status, 73) << args[0] << ": " << run.err;
        ExpectOneErrorLine(run);
        EXPECT_NE(run.err.find("nothing written to the converter"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(BackupFolder()), std::string::npos) << run.err;
        const std::string commands = Commands();
        EXPECT_EQ(commands.find_first_of("sw"), std::string::npos) << args[0] << " wrote: " << commands;
    }
    EXPECT_EQ(Host(), before);
}

TEST_F(NubrelctlConfigTest, DiffPrintsOneChangePerLineAndExitsAsDiffDoes)
{
    ConverterConfig edited = ConverterConfig::Factory();
    edited.record[1] = 120;
    edited.image[264 + 0x33] = 101;
    WriteConfig("factory.nubrel", ConverterConfig::Factory());
    WriteConfig("edited.nubrel", edited);
    WriteFile("broken.nubrel", "format = \"nubrel-configuration\"\nversion = 2\n");

    const RunResult same = Nubrelctl({"diff", "factory.nubrel", "factory.nubrel"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const RunResult differ = Nubrelctl({"diff", "factory.nubrel", "edited.nubrel"});
    EXPECT_EQ(differ.status, 1) << differ.err;
    EXPECT_EQ(differ.out, "機能設定 \"同時打鍵判定\": 50 -> 120\n親指シフト左 \";\": 無し -> ヶ\n");

    // The converter against a file: the converter holds the factory image, kept byte 0x5A.
    const RunResult converter = Nubrelctl({"diff", "edited.nubrel"});
    EXPECT_EQ(converter.status, 1) << converter.err;
    // The file's kept byte (0x00) is no change: the converter keeps its own, as load does.
    EXPECT_EQ(converter.out, "機能設定 \"同時打鍵判定\": 50 -> 120\n親指シフト左 \";\": 無し -> ヶ\n");
    const RunResult onlyKept = Nubrelctl({"diff", "factory.nubrel"});
    EXPECT_EQ(onlyKept.status, 0) << onlyKept.out;
    EXPECT_EQ(onlyKept.out, "");
    const RunResult load = Nubrelctl({"load", "factory.nubrel"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_NE(load.out.find("nothing to write"), std::string::npos) << load.out;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"diff", "factory.nubrel", "broken.nubrel"}, {"diff", "missing.nubrel"}, {"diff"},
          {"diff", "a", "b", "c"}}) {
        const RunResult trouble = Nubrelctl(args);
        EXPECT_EQ(trouble.status, 2) << trouble.err;
        ExpectOneErrorLine(trouble);
    }
    EXPECT_NE(Nubrelctl({"diff", "factory.nubrel", "broken.nubrel"}).err.find("broken.nubrel:2: "), std::string::npos);
    m_host.Unplug();
    EXPECT_EQ(Nubrelctl({"diff", "edited.nubrel"}).status, 2);
}

TEST_F(NubrelctlConfigTest, ShowPrintsTheFileAsReadAndRefusesABrokenOne)
{
    ConfigDocument document;
    document.config = Awkward();
    const std::string canonical = FormatConfigFile(document);
    std::string edited = canonical;
    edited.replace(edited.find("\"[000] \""), 8, "\"[000]\"");  // the trailing blank is optional
    WriteFile("edited.nubrel", edited);
    const RunResult show = Nubrelctl({"show", "edited.nubrel"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out, canonical);

    WriteFile("partial.nubrel", "format = \"nubrel-configuration\"\nversion = 1\n[keys]\n\"取消\" = \"(Cancel)\"\n");
    const RunResult strict = Nubrelctl({"show", "partial.nubrel"});
    EXPECT_EQ(strict.status, 64);
    EXPECT_NE(strict.err.find("partial.nubrel:3: [keys] lacks"), std::string::npos) << strict.err;
    ExpectOneErrorLine(strict);
    const RunResult filled = Nubrelctl({"show", "--fill-factory", "partial.nubrel"});
    EXPECT_EQ(filled.status, 0) << filled.err;
    EXPECT_NE(filled.out.find("\"取消\" = \"(Cancel)\"\n"), std::string::npos);
    EXPECT_NE(filled.out.find("\"ESC\" = \"ESC\"\n"), std::string::npos);
}

// A file that does not read whole is refused before the converter is touched: a silent
// converter would otherwise turn it into a failed transfer.
TEST_F(NubrelctlConfigTest, LoadRefusesABadFileBeforeAnyConverterIO)
{
    WriteFile("newer.nubrel", "format = \"nubrel-configuration\"\nversion = 2\n");
    WriteFile("partial.nubrel", "format = \"nubrel-configuration\"\nversion = 1\n[keys]\n\"取消\" = \"(Cancel)\"\n");
    const ConverterConfig before = Host();
    m_host.Silent();
    for (const char* file : {"newer.nubrel", "partial.nubrel", "missing.nubrel"}) {
        const RunResult run = Nubrelctl({"load", file});
        EXPECT_EQ(run.status, 64) << file << ": " << run.err;
        ExpectOneErrorLine(run);
        EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    }
    EXPECT_NE(Nubrelctl({"load", "newer.nubrel"}).err.find("newer than this program reads"), std::string::npos);
    m_host.Answer();
    const RunResult filled = Nubrelctl({"load", "--fill-factory", "partial.nubrel"});
    EXPECT_EQ(filled.status, 0) << filled.err;
    EXPECT_EQ(m_host.Image()[380 + 0x72], 0x9B);
    EXPECT_EQ(BackupConfig(BackupList().at(0)), before);
}

TEST_F(NubrelctlConfigTest, AnOutputThatCannotBeWrittenKeepsTheOldFile)
{
    WriteFile("out.bin", "old image");
    WriteFile("out.nubrel", "old configuration");
#ifndef _WIN32
    // The file size limit makes every write to a file fail, as a full disk would; the
    // messages go through a pipe, which the limit does not touch.
    for (const std::string args : {"read-image out.bin", "save out.nubrel", "default-image out.bin"}) {
        const RunResult run =
            RunShell("( ulimit -f 0; '" + std::string(NUBRELCTL_BINARY) + "' " + args + " 2>&1; echo \"status $?\" ) | cat");
        EXPECT_EQ(Count(run.out, '\n'), 2u) << args << ": " << run.out;
        EXPECT_NE(run.out.find("nubrelctl: cannot write "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\nstatus 73\n"), std::string::npos) << args << ": " << run.out;
    }
#endif
    // A converter that does not answer leaves the file alone too.
    m_host.Silent();
    EXPECT_EQ(Nubrelctl({"read-image", "out.bin"}).status, 2);
    EXPECT_EQ(ReadFile("out.bin"), "old image");
    EXPECT_EQ(ReadFile("out.nubrel"), "old configuration");
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(m_temp.Path()))
        entries += entry.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(entries, 0u);
}

TEST_F(NubrelctlConfigTest, HelpListsEveryCommandAndAnUnknownCommandNamesItself)
{
    const RunResult help = Nubrelctl({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* command : {"info", "save FILE", "load [--fill-factory] FILE", "diff [--fill-factory] FILE [FILE2]",
                                "reset", "show [--fill-factory] FILE", "backups", "restore [BACKUP]", "read-image FILE",
                                "write-image FILE", "default-image FILE", "exit status"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;

    const RunResult unknown = Nubrelctl({"frobnicate"});
    EXPECT_EQ(unknown.status, 64);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos) << unknown.err;
    ExpectOneErrorLine(unknown);
    const RunResult option = Nubrelctl({"save", "--fill-factory", "x.nubrel"});
    EXPECT_EQ(option.status, 64);
    EXPECT_EQ(option.err, "usage: nubrelctl save FILE\n");
}

}  // namespace

#ifndef _WIN32
namespace {

// Restores in a chain after two loads (original -> first -> second), each ending as told:
// a restore that failed or was stopped half way is taken up again by the next one, which
// writes the backup that was being restored (and never steps past it); one that finished
// moves the next one a write further back.
enum class RestoreEnd { Done, Fails, Stopped };

struct RestoreChainCase {
    const char* name;
    std::vector<RestoreEnd> restores;
    int holds;  // what the converter holds at the end: 0 the original, 1 the first load, 2 the second
};

const RestoreChainCase kRestoreChains[] = {
    {"Once", {RestoreEnd::Done}, 1},
    {"Twice", {RestoreEnd::Done, RestoreEnd::Done}, 0},
    {"FailedThenAgain", {RestoreEnd::Fails, RestoreEnd::Done}, 1},
    {"StoppedThenAgain", {RestoreEnd::Stopped, RestoreEnd::Done}, 1},
    {"FailedTwiceThenAgain", {RestoreEnd::Fails, RestoreEnd::Fails, RestoreEnd::Done}, 1},
    {"DoneThenFailedThenAgain", {RestoreEnd::Done, RestoreEnd::Fails, RestoreEnd::Done}, 0},
};

class NubrelctlRestoreChainTest : public NubrelctlConfigTest,
                                  public ::testing::WithParamInterface<RestoreChainCase> {};

// The block write at which a failing or stopped restore is cut off: half of the image is new.
constexpr int kCutAtBlockWrite = 8;

TEST_P(NubrelctlRestoreChainTest, TakesUpWhatTheLastRestoreLeftUndone)
{
    const ConverterConfig original = Awkward();
    SetHost(original);
    std::vector<ConverterConfig> states{original};
    for (std::uint8_t seed : {0x11, 0x22}) {
        ConverterConfig next = states.back();
        for (std::size_t i = 0; i < kImageSize; i += 5)
            next.image[i] = static_cast<std::uint8_t>(i + seed);
        next.record[1] = seed;
        WriteConfig("next.nubrel", next);
        ASSERT_EQ(Nubrelctl({"load", "next.nubrel"}).status, 0);
        states.push_back(next);
    }

    for (RestoreEnd end : GetParam().restores) {
        if (end == RestoreEnd::Done) {
            const RunResult run = Nubrelctl({"restore"});
            ASSERT_EQ(run.status, 0) << run.err;
            continue;
        }
        // Cut off half way: the converter falls silent, or nubrelctl is told twice to stop.
        testsupport::ChildProcess* running = nullptr;
        m_host.SetRequestHook([&, writes = 0](const EmulatedConverter::Report& request,
                                              EmulatedConverter& converter) mutable {
            if (request[0] != 'w' || ++writes != kCutAtBlockWrite)
                return;
            if (end == RestoreEnd::Fails) {
                converter.SetSilent(true);
            } else {
                running->Signal(SIGINT);
                running->Signal(SIGTERM);
            }
        });
        testsupport::ChildProcess process = Start({"restore"}, "cut");
        running = &process;
        const RunResult run = Finish(process, "cut");
        m_host.SetRequestHook(nullptr);
        m_host.Answer();
        EXPECT_EQ(run.status, end == RestoreEnd::Fails ? 2 : 130) << run.err;
        // The advice names the backup being restored and the command that writes it again.
        const std::vector<BackupEntry> all = BackupList();
        std::string error;
        const std::optional<BackupEntry> next = Backups(BackupFolder()).RestoreTarget(&error);
        ASSERT_TRUE(next) << error;
        EXPECT_NE(run.err.find(next->path), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nubrelctl restore"), std::string::npos) << run.err;
        EXPECT_NE(Host(), BackupConfig(*next));  // it is really half written
    }
    ConverterConfig expected = states[static_cast<std::size_t>(GetParam().holds)];
    expected.record[0] = original.record[0];
    EXPECT_EQ(Host(), expected);
}

INSTANTIATE_TEST_SUITE_P(Chains, NubrelctlRestoreChainTest, ::testing::ValuesIn(kRestoreChains),
                         [](const auto& info) { return std::string(info.param.name); });

// One SIGINT, SIGTERM or SIGHUP in the middle of a write lets the write finish, and the
// program then ends as that signal asks (128 + its number).
class NubrelctlSignalTest : public NubrelctlConfigTest, public ::testing::WithParamInterface<int> {};

TEST_P(NubrelctlSignalTest, TheWriteInFlightFinishesFirst)
{
    const int signal = GetParam();
    SetHost(Awkward());
    ConverterConfig wanted = ConverterConfig::Factory();
    wanted.record[1] = 77;
    WriteConfig("wanted.nubrel", wanted);
    testsupport::ChildProcess* running = nullptr;
    m_host.SetRequestHook([&, writes = 0](const EmulatedConverter::Report& request, EmulatedConverter&) mutable {
        if (request[0] == 'w' && ++writes == kCutAtBlockWrite)
            running->Signal(signal);
    });
    testsupport::ChildProcess process = Start({"load", "wanted.nubrel"}, "load");
    running = &process;
    const RunResult run = Finish(process, "load");
    m_host.SetRequestHook(nullptr);
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    EXPECT_NE(run.out.find("image written and verified"), std::string::npos) << run.out;
    wanted.record[0] = Awkward().record[0];
    EXPECT_EQ(Host(), wanted);
}

INSTANTIATE_TEST_SUITE_P(Signals, NubrelctlSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
#endif
