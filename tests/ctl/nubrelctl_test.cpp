// SPDX-License-Identifier: GPL-2.0-or-later
// The nubrelctl device commands, run as a user runs them, against an emulated converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <fstream>
#include <iterator>
#include <sstream>

#include "link/HidDevice.h"
#include "NubrelVersion.h"
#include "support/ChildProcess.h"
#include "support/EmulatedLink.h"
#include "support/EnvVar.h"
#include "support/FakeHidraw.h"
#include "support/FileText.h"
#include "support/NubrelctlTest.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using testsupport::ServedHost;
using testsupport::RunResult;
using testsupport::ReadFileText;

ConfigImage ImageOf(const std::string& text)
{
    ConfigImage image;
    std::copy_n(text.begin(), std::min(text.size(), kImageSize), image.bytes.begin());
    return image;
}

class LinkNubrelctlTest : public testsupport::NubrelctlTest {
protected:
    void WriteImageFile(const std::string& name, const std::string& bytes) { WriteFile(name, bytes); }
};

TEST_F(LinkNubrelctlTest, InfoShowsTheVersionAndTheRecordByName)
{
    m_host.SetSettings({0x5A, 120, 0x4F, 0x00, 0x80, 0x8B, 0x8A, 0x01});
    const RunResult run = Nubrelctl({"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* text : {"NUBREL-EMU Ver1.00\n", " 5A 78 4F 00 80 8B 8A 01\n", " 120\n", " 1 拡張キー無し (FMT-KB206)\n",
                             "right thumb output:  0x8B 無変換\n", "left thumb output:   0x8A 変換\n"})
        EXPECT_NE(run.out.find(text), std::string::npos) << "missing \"" << text << "\" in\n" << run.out;
}

TEST_F(LinkNubrelctlTest, InfoNamesEachOptionByItsCaption)
{
    // Romaji output on with its companion bit; 1008's companion bit set alone, which
    // shows 1008 off; ten-key [ = ], [SHIFT]+[0] and the IME switch of 無変換 on.
    m_host.SetSettings({0x5A, 50, 0x05, 0x28, 0x48, 0x8A, 0x8B, 0x02});
    const RunResult run = Nubrelctl({"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string options = "options:\n"
                                "  [x] 親指シフト入力ローマ字出力機能\n"
                                "  [ ] ロックモード機能\n"
                                "  [ ] センターシフト機能\n"
                                "  [ ] [F13]を\u201D全角英数\u201Dにする\n"
                                "  [x] [SHIFT]+[0] -> [@]\n"
                                "  [ ] [親指右/左] -> [変換/無変換]\n"
                                "  [x] [ = ]\n"
                                "  [ ] [000] \n"
                                "  [ ] [半角/全角]を無効にする\n"
                                "  [ ] [英数]を\"半英固定\"にする\n"
                                "  [ ] ひらがな/カタカナを無効にする\n"
                                "  [x] [無変換]を\"IMEオン\"にする\n";
    ASSERT_GE(run.out.size(), options.size());
    EXPECT_EQ(run.out.substr(run.out.size() - options.size()), options);
}

TEST_F(LinkNubrelctlTest, VersionNeedsNoConverter)
{
    m_host.Unplug();
    const RunResult run = Nubrelctl({"--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "nubrelctl " NUBREL_VERSION "\n");
}

TEST_F(LinkNubrelctlTest, ImageRoundTripThroughFiles)
{
    const RunResult read = Nubrelctl({"read-image", "factory.bin"});
    EXPECT_EQ(read.status, 0) << read.err;
    const std::string factory = ReadFileText(m_temp.Path() + "/factory.bin");
    ASSERT_EQ(factory.size(), kImageSize);
    EXPECT_EQ(ImageOf(factory), m_host.Image());

    std::string edited = factory;
    const char tricky[] = {0x00, 0x03, 0x0A, 0x0D, 0x11, 0x13};
    for (std::size_t i = 0; i < kImageSize; i += 5)
        edited[i] = tricky[i % 6];
    WriteImageFile("edited.bin", edited);
    const RunResult write = Nubrelctl({"write-image", "edited.bin"});
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.err, "");
    EXPECT_EQ(m_host.Image(), ImageOf(edited));
}

#ifndef _WIN32
// Outputs that are streams ("-") go to standard output; an output that is a folder is
// refused, a link keeps pointing at the file it updates; inputs that are pipes are refused at
// once (a FIFO without a writer would otherwise block the command for ever).
TEST_F(LinkNubrelctlTest, StreamOutputsLinksAndInputsThatAreNotFiles)
{
    const RunResult read = Nubrelctl({"read-image", "-"});
    EXPECT_EQ(read.status, 0) << read.err;
    ASSERT_EQ(read.out.size(), kImageSize);
    EXPECT_EQ(ImageOf(read.out), m_host.Image());
    const RunResult defaults = Nubrelctl({"default-image", "-"});
    EXPECT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_EQ(defaults.out.size(), kImageSize);

    std::filesystem::create_directory(m_temp.Path() + "/folder");
    const RunResult folder = Nubrelctl({"default-image", "folder"});
    EXPECT_EQ(folder.status, 73);
    EXPECT_NE(folder.err.find("it is a folder"), std::string::npos) << folder.err;
    ExpectOneErrorLine(folder);

    WriteFile("real.bin", "old");
    std::filesystem::create_symlink("real.bin", m_temp.Path() + "/link.bin");
    const RunResult linked = Nubrelctl({"default-image", "link.bin"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(std::filesystem::is_symlink(m_temp.Path() + "/link.bin"));
    EXPECT_EQ(ReadFile("real.bin"), defaults.out);

    const std::string fifo = m_temp.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::vector<std::string>, int> refused[] = {
        {{"show", "pipe"}, 64}, {{"write-image", "pipe"}, 64}, {{"import-yab", "pipe", "out.nubrel"}, 64},
        {{"save", "pipe"}, 73},  // a configuration is saved to files only
    };
    for (const auto& [args, status] : refused) {
        const RunResult run = Nubrelctl(args);
        EXPECT_EQ(run.status, status) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("pipe"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() + "/out.nubrel"));
}
#endif

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    void (*setup)(ServedHost&);
    int status;
};

const FailureCase kFailureCases[] = {
    {"NotAcknowledged", {"write-image", "good.bin"}, [](ServedHost& h) { h.Nack(); }, 3},
    // Armed at the first block write: the read before the write (for the backup) would
    // otherwise take the corrupted read for itself.
    {"ReadBackDiffers", {"write-image", "good.bin"},
     [](ServedHost& h) {
         h.SetRequestHook([](const EmulatedConverter::Report& request, EmulatedConverter& converter) {
             if (request[0] == 'w')
                 converter.ArmCorrupt();
         });
     },
     3},
    {"NoReply", {"info"}, [](ServedHost& h) { h.Silent(); }, 2},
    {"NoConverterForInfo", {"info"}, [](ServedHost& h) { h.Unplug(); }, 1},
    {"NoConverterForReadImage", {"read-image", "out.bin"}, [](ServedHost& h) { h.Unplug(); }, 1},
    {"NoConverterForWriteImage", {"write-image", "good.bin"}, [](ServedHost& h) { h.Unplug(); }, 1},
    // Bad input files are refused before the converter is touched: a silent converter
    // would otherwise turn them into a failed transfer.
    {"ShortFile", {"write-image", "short.bin"}, [](ServedHost& h) { h.Silent(); }, 64},
    {"LongFile", {"write-image", "long.bin"}, [](ServedHost& h) { h.Silent(); }, 64},
    {"MissingFile", {"write-image", "missing.bin"}, [](ServedHost& h) { h.Silent(); }, 64},
    {"FolderAsFile", {"write-image", "."}, [](ServedHost& h) { h.Silent(); }, 64},
    {"NoCommand", {}, [](ServedHost&) {}, 64},
    {"UnknownCommand", {"dump"}, [](ServedHost&) {}, 64},
    {"MissingFileArgument", {"read-image"}, [](ServedHost&) {}, 64},
    {"ExtraArgument", {"info", "now"}, [](ServedHost&) {}, 64},
};

class LinkNubrelctlFailureTest : public LinkNubrelctlTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LinkNubrelctlFailureTest, ExitsWithItsStatusOneErrorLineAndConverterUnchanged)
{
    const ConfigImage before = m_host.Image();
    ConfigImage good = before;
    good[300] ^= 0xFF;
    const std::string goodBytes(good.bytes.begin(), good.bytes.end());
    WriteImageFile("good.bin", goodBytes);
    WriteImageFile("short.bin", goodBytes.substr(0, kImageSize - 1));
    WriteImageFile("long.bin", goodBytes + '\0');
    GetParam().setup(m_host);

    const RunResult run = Nubrelctl(GetParam().args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    ExpectOneErrorLine(run);
    EXPECT_EQ(run.out, "");
    if (GetParam().status == 64 || GetParam().status == 1) {
        EXPECT_EQ(m_host.Image(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkNubrelctlFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkNubrelctlTest, AConverterInUseByAnotherProgramIsRefusedAtOnceWithStatus4)
{
    CHidDevice other;
    ASSERT_TRUE(other.Open(m_host.DevicePath()));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info"}, {"read-image", "out.bin"}, {"write-image", "out.bin"}}) {
        if (args[0] == "write-image")
            WriteImageFile("out.bin", std::string(kImageSize, '\x11'));
        const RunResult run = Nubrelctl(args);
        EXPECT_EQ(run.status, 4) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("used by another program"), std::string::npos) << run.err;
        ExpectOneErrorLine(run);
    }
    EXPECT_NE(m_host.Image().bytes[0], 0x11);
    other.Close();
    EXPECT_EQ(Nubrelctl({"info"}).status, 0);
}

TEST_F(LinkNubrelctlTest, TwoAtOnceEachGetsTheWholeImageOrInUseNeverATornOne)
{
    ConfigImage image;
    for (std::size_t i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    m_host.SetImage(image);
    for (int round = 0; round < 5; ++round) {
        testsupport::ChildProcess a = Start({"read-image", "a.bin"}, "a");
        testsupport::ChildProcess b = Start({"read-image", "b.bin"}, "b");
        const RunResult runA = Finish(a, "a");
        const RunResult runB = Finish(b, "b");
        for (const auto& [run, file] : {std::pair{runA, "a.bin"}, std::pair{runB, "b.bin"}}) {
            EXPECT_TRUE(run.status == 0 || run.status == 4) << run.status << " " << run.err;
            if (run.status == 0) {
                EXPECT_EQ(ImageOf(ReadFileText(m_temp.Path() + "/" + file)), image);
            }
        }
        std::remove((m_temp.Path() + "/a.bin").c_str());
        std::remove((m_temp.Path() + "/b.bin").c_str());
    }
}

// read-image and write-image with the converter pulled out, silent or late at each of their
// exchanges: a transfer failure within the bounds, no file and no success for a wrong
// result, and the next run exactly right (no late reply taken for a later request, even
// by the next program).
enum class Fault { Unplug, Silent, Late };

// read-image: the version, 16 block reads, the version twice again.
constexpr int kReadImageExchanges = 19;
// write-image first reads the converter for its backup (the version, settings, 16 block
// reads, the version twice again); the matrix counts the exchanges of the write itself from there.
constexpr int kWriteImagePreReads = 20;
constexpr int kWriteImageExchanges = 32;

struct MatrixCase {
    bool write;  // write-image or read-image
    int index;   // the exchange the fault hits
    Fault fault;
    int lateTenths = 15;  // a late reply: how late, in tenths of the reply bound
};

// The exchanges a matrix row meets for a command of this many exchanges.
std::vector<int> MatrixIndexes(int exchanges)
{
#ifdef _WIN32
    // Under Windows (Wine) each program start costs most of a second: the first, a middle
    // and the last exchange; the shared policy meets every exchange on Linux.
    return {0, exchanges / 2, exchanges - 1};
#else
    std::vector<int> indexes(static_cast<std::size_t>(exchanges));
    for (int i = 0; i < exchanges; ++i)
        indexes[static_cast<std::size_t>(i)] = i;
    return indexes;
#endif
}

std::vector<MatrixCase> MatrixCases()
{
    std::vector<MatrixCase> cases;
    for (bool write : {false, true})
        for (Fault fault : {Fault::Unplug, Fault::Silent, Fault::Late})
            for (int i : MatrixIndexes(write ? kWriteImageExchanges : kReadImageExchanges))
                cases.push_back({write, i, fault});
    return cases;
}

// A late reply comes half a bound after the bound: late enough that a program the scheduler
// wakes late at the end of its wait still finds it missing, and well inside the bound of
// quiet the link waits for after a failed exchange.
constexpr int kBoundMs = 300;

class LinkNubrelctlFaultTest : public LinkNubrelctlTest, public ::testing::WithParamInterface<MatrixCase> {
protected:
    testsupport::EnvVar m_faultBound{"NUBREL_REPLY_TIMEOUT_MS", std::to_string(kBoundMs)};
};

ConfigImage MatrixImage()
{
    ConfigImage image;
    for (std::size_t i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 5 + 1);
    return image;
}

ConfigImage MatrixWrittenImage()
{
    ConfigImage written = MatrixImage();
    for (std::size_t i = 0; i < kImageSize; i += 3)
        written[i] ^= 0x5A;
    return written;
}

std::vector<std::string> MatrixArgs(bool write)
{
    return write ? std::vector<std::string>{"write-image", "in.bin"} : std::vector<std::string>{"read-image", "out.bin"};
}

// Arms a late reply at the matrix row's exchange, counted from now.
void ArmLateAt(ServedHost& host, const MatrixCase& c, int lateMs)
{
    host.SetRequestHook([index = c.index + (c.write ? kWriteImagePreReads : 0), lateMs,
                         count = 0](const EmulatedConverter::Report&, EmulatedConverter& converter) mutable {
        if (count++ == index)
            converter.ArmLate(lateMs);
    });
}

TEST_P(LinkNubrelctlFaultTest, FailsWithinTheBoundAndTheNextRunIsExact)
{
    const MatrixCase& c = GetParam();
    m_host.SetImage(MatrixImage());
    const ConfigImage written = MatrixWrittenImage();
    WriteImageFile("in.bin", std::string(written.bytes.begin(), written.bytes.end()));

    // The converter's thread may not unplug itself: at the fault it falls silent and this
    // thread pulls it out while nubrelctl waits for the reply.
    std::mutex mutex;
    std::condition_variable wake;
    bool unplug = false;
    bool done = false;
    if (c.fault == Fault::Late) {
        ArmLateAt(m_host, c, kBoundMs * c.lateTenths / 10);
    } else {
        m_host.SetRequestHook([&, count = 0](const EmulatedConverter::Report&, EmulatedConverter& converter) mutable {
            if (count++ != c.index + (c.write ? kWriteImagePreReads : 0))
                return;
            converter.SetSilent(true);
            if (c.fault == Fault::Unplug) {
                std::lock_guard lock(mutex);
                unplug = true;
                wake.notify_all();
            }
        });
    }
    std::thread unplugger([&] {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return unplug || done; });
        if (unplug)
            m_host.Unplug();
    });

    const std::vector<std::string> args = MatrixArgs(c.write);
    const RunResult failed = Nubrelctl(args);
    {
        std::lock_guard lock(mutex);
        done = true;
        wake.notify_all();
    }
    unplugger.join();
    EXPECT_EQ(failed.status, 2) << failed.err;
    ExpectOneErrorLine(failed);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() + "/out.bin"));

    m_host.SetRequestHook(nullptr);
    m_host.Answer();
    m_host.Plug();
    const RunResult next = Nubrelctl(args);
    EXPECT_EQ(next.status, 0) << next.err;
    if (c.write)
        EXPECT_EQ(m_host.Image(), written);
    else
        EXPECT_EQ(ImageOf(ReadFileText(m_temp.Path() + "/out.bin")), MatrixImage());
}

std::string MatrixName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    static const char* const kFaults[] = {"Unplug", "Silent", "Late"};
    return std::string(info.param.write ? "WriteImage" : "ReadImage") + kFaults[static_cast<int>(info.param.fault)] +
           "At" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Matrix, LinkNubrelctlFaultTest, ::testing::ValuesIn(MatrixCases()), MatrixName);

}  // namespace

namespace {

// Replies later than the quiet the link waits for after a time-out: 2.5, 4 and 10 bounds,
// at every exchange of read-image and write-image. Such a reply lands in whatever the next
// run sends, wherever it happens to be then. Runs go on until one succeeds; every run
// that says it succeeded read or wrote exactly the right bytes, and none that failed
// left a file.
class LinkNubrelctlVeryLateTest : public LinkNubrelctlTest, public ::testing::WithParamInterface<MatrixCase> {
protected:
    // Short, so that ten bounds cost little: a reply the loaded machine delays past it only
    // costs another run.
    static constexpr int kShortBoundMs = 60;
    testsupport::EnvVar m_faultBound{"NUBREL_REPLY_TIMEOUT_MS", std::to_string(kShortBoundMs)};
};

std::vector<MatrixCase> VeryLateCases()
{
    std::vector<MatrixCase> cases;
    for (bool write : {false, true})
        for (int tenths : {25, 40, 100})
            for (int i : MatrixIndexes(write ? kWriteImageExchanges : kReadImageExchanges))
                cases.push_back({write, i, Fault::Late, tenths});
    return cases;
}

TEST_P(LinkNubrelctlVeryLateTest, NoRunTakesTheLateReplyForAnother)
{
    const MatrixCase& c = GetParam();
    m_host.SetImage(MatrixImage());
    const ConfigImage written = MatrixWrittenImage();
    WriteImageFile("in.bin", std::string(written.bytes.begin(), written.bytes.end()));
    ArmLateAt(m_host, c, kShortBoundMs * c.lateTenths / 10);

    const std::vector<std::string> args = MatrixArgs(c.write);
    const RunResult failed = Nubrelctl(args);
    EXPECT_EQ(failed.status, 2) << failed.err;
    m_host.SetRequestHook(nullptr);
    constexpr int kMaxRuns = 10;
    int runs = 0;
    for (; runs < kMaxRuns; ++runs) {
        std::filesystem::remove(m_temp.Path() + "/out.bin");
        const RunResult next = Nubrelctl(args);
        if (next.status != 0) {
            // A failed exchange (2), or the stand-in still busy with the late reply when the
            // next run comes (4, in use): either way the run fails and leaves no file.
            EXPECT_TRUE(next.status == 2 || next.status == 4) << next.status << ": " << next.err;
            EXPECT_FALSE(std::filesystem::exists(m_temp.Path() + "/out.bin"));
            continue;
        }
        if (c.write)
            EXPECT_EQ(m_host.Image(), written);
        else
            EXPECT_EQ(ImageOf(ReadFileText(m_temp.Path() + "/out.bin")), MatrixImage());
        break;
    }
    EXPECT_LT(runs, kMaxRuns);
}

std::string VeryLateName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    return std::string(info.param.write ? "WriteImage" : "ReadImage") + "Late" +
           std::to_string(info.param.lateTenths) + "TenthsAt" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Matrix, LinkNubrelctlVeryLateTest, ::testing::ValuesIn(VeryLateCases()), VeryLateName);

}  // namespace
