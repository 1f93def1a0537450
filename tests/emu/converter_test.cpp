// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated converter's answers, its fault switches and its state file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emu/EmulatedConverter.h"
#include "model/KeyTable.h"
#include "support/TempDir.h"

namespace {

using Report = EmulatedConverter::Report;

// Bytes that are not given stay zero, so a request can be written as its leading bytes only. The
// copy has no bound check: bytes must not be longer than a Report.
Report Request(std::vector<std::uint8_t> bytes)
{
    Report r{};
    std::copy(bytes.begin(), bytes.end(), r.begin());
    return r;
}

// Block and half are cast to a byte without a range check; one read covers 32 bytes of the image.
Report BlockRead(int half, int block)
{
    return Request({0x72, static_cast<std::uint8_t>(half), 0x00, static_cast<std::uint8_t>(block)});
}

// Builds the write for one 32-byte half of a 64-byte block. Byte 2 is 0x0A for half 1 and 0 for
// half 0, the form in which the converter acknowledges half 1 only.
Report BlockWrite(int half, int block, const ConfigImage& image)
{
    Report r = Request({0x77, static_cast<std::uint8_t>(half), static_cast<std::uint8_t>(half ? 0x0A : 0x00),
                        static_cast<std::uint8_t>(block)});
    // The data follows the four header bytes and fills bytes 4 to 35. Block 5, half 1 comes from
    // image offset 64 * 5 + 32 = 352.
    std::copy_n(image.bytes.begin() + 64 * block + 32 * half, 32, r.begin() + 4);
    return r;
}

// An image in which every byte differs from its neighbours and from the default image's.
ConfigImage PatternImage()
{
    ConfigImage image;
    for (std::size_t i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return image;
}

// Uses EXPECT because ASSERT needs a function returning void; a missing reply marks the test as
// failed and the loop goes on to the next part.
ConfigImage ReadWholeImage(EmulatedConverter& c)
{
    ConfigImage image;
    for (int t = 0; t < 16; ++t) {
        // Counting t up walks the image in address order: t = 11 is half 1 of block 5, whose
        // offset 352 is also 32 * 11.
        const auto reply = c.Respond(BlockRead(t % 2, t / 2));
        EXPECT_TRUE(reply.has_value());
        if (reply)
            std::copy_n(reply->begin() + 4, 32, image.bytes.begin() + 32 * t);
    }
    return image;
}

// Built from the key table instead of a new converter, so the converter's starting image is
// compared with an independent source.
ConfigImage DefaultImage()
{
    ConfigImage image;
    CKeyTable().BuildDefaultImage(&image);
    return image;
}

TEST(EmulatorFixture, AnswersEachCommandAtTheAgreedPositions)
{
    struct Case {
        const char* name;
        Report request;
        std::vector<std::uint8_t> replyStart;  // reply bytes 0.. ; every later byte is 0
    };
    const std::string version = "NUBREL-EMU Ver1.00";
    // The replies differ in what they take from the request. A settings write sends 0x11 in byte 2
    // but gets the converter's own 0x5A back, and the unknown command returns its first byte
    // without the 0x01 and 0x02 behind it.
    const std::vector<Case> cases = {
        {"version text, zero-terminated", Request({0x76}), std::vector<std::uint8_t>(version.begin(), version.end())},
        {"settings read: kept byte 0x5A and the starting record", Request({0x67}),
         {0x67, 0x00, 0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 2}},
        {"settings write: ack in byte 1, own byte 2, bytes 3..9 echoed",
         Request({0x73, 0x0A, 0x11, 0x05, 0xF0, 0x08, 0xC1, 0x8B, 0x8A, 0x03}),
         {0x73, 0xA0, 0x5A, 0x05, 0xF0, 0x08, 0xC1, 0x8B, 0x8A, 0x03}},
        {"block write half 0: header echoed, no ack", Request({0x77, 0x00, 0x00, 0x02, 0x01, 0x02}),
         {0x77, 0x00, 0x00, 0x02, 0x01, 0x02}},
        {"block write half 1: ack in byte 2", Request({0x77, 0x01, 0x0A, 0x02, 0x01, 0x02}),
         {0x77, 0x01, 0xA0, 0x02, 0x01, 0x02}},
        {"block write out of range: nothing stored, no ack", Request({0x77, 0x01, 0x0A, 0x08, 0x01}),
         {0x77, 0x01, 0x00, 0x08, 0x01}},
        {"block read out of range: header echoed, zeros", Request({0x72, 0x02, 0x00, 0x09}), {0x72, 0x02, 0x00, 0x09}},
        {"unknown command: echoed, nothing else", Request({0x51, 0x01, 0x02}), {0x51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new converter for each case keeps what one write stored from showing up in the next
        // case.
        EmulatedConverter converter;
        const auto reply = converter.Respond(c.request);
        ASSERT_TRUE(reply.has_value());
        // Starts as all zeros, so comparing whole reports also catches stray bytes after
        // replyStart, and checks the zero that ends the version text.
        Report expected{};
        std::copy(c.replyStart.begin(), c.replyStart.end(), expected.begin());
        EXPECT_EQ(*reply, expected);
    }
}

TEST(EmulatorFixture, BlockTransfersAddressHalfAndBlock)
{
    EmulatedConverter converter;
    EXPECT_EQ(converter.Image(), DefaultImage());
    const ConfigImage pattern = PatternImage();
    // Sixteen writes of 32 bytes cover the 512-byte image, so equality with the pattern afterwards
    // means that no half landed in the wrong place.
    for (int b = 0; b < 8; ++b)
        for (int h = 0; h < 2; ++h)
            ASSERT_TRUE(converter.Respond(BlockWrite(h, b, pattern)).has_value());
    EXPECT_EQ(converter.Image(), pattern);

    // Each read echoes its header and carries image bytes 64*block + 32*half onward.
    for (int t = 0; t < 16; ++t) {
        const auto reply = converter.Respond(BlockRead(t % 2, t / 2));
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(std::vector<std::uint8_t>(reply->begin(), reply->begin() + 4),
                  (std::vector<std::uint8_t>{0x72, static_cast<std::uint8_t>(t % 2), 0, static_cast<std::uint8_t>(t / 2)}));
        EXPECT_TRUE(std::equal(reply->begin() + 4, reply->begin() + 36, pattern.bytes.begin() + 32 * t)) << "transfer " << t;
        // Header and data take 36 bytes; the rest of the report must be zero, not leftovers from
        // an earlier transfer.
        EXPECT_TRUE(std::all_of(reply->begin() + 36, reply->end(), [](std::uint8_t v) { return v == 0; }));
    }

    // A write out of range leaves the image alone.
    converter.Respond(Request({0x77, 0x00, 0x00, 0xFF, 0xEE, 0xEE}));
    // Valid blocks are 0 to 7. Block 0xFF would start at offset 16320, far past the end of the
    // image.
    EXPECT_EQ(converter.Image(), pattern);
}

TEST(EmulatorFixture, SettingsWriteStoresBytes3To9AndKeepsItsOwnByte2)
{
    EmulatedConverter converter;
    bool stored = false;
    converter.Respond(Request({0x73, 0x0A, 0x00, 0x05, 0xF0, 0x08, 0xC1, 0x8B, 0x8A, 0x03}), &stored);
    EXPECT_TRUE(stored);
    // Record entry n comes from request byte n + 2, so byte 3 (0x05) lands in entry 1. Entry 0
    // stays 0x5A although the request carried 0x00 there.
    EXPECT_EQ(converter.Settings(), (FunctionSettings::Record{0x5A, 0x05, 0xF0, 0x08, 0xC1, 0x8B, 0x8A, 0x03}));
    // stored is still true from the write, so this shows that Respond sets the flag to false for a
    // read instead of leaving it untouched.
    converter.Respond(Request({0x67}), &stored);
    EXPECT_FALSE(stored);
}

TEST(EmulatorFixture, NackDropsOnlyTheAcknowledgementTheProgramChecks)
{
    EmulatedConverter converter;
    const ConfigImage pattern = PatternImage();
    converter.ArmNack();
    // Transfers other than the image write's last half are acknowledged and leave it armed.
    EXPECT_EQ((*converter.Respond(BlockWrite(1, 0, pattern)))[2], 0xA0);
    // Half 0 gets no acknowledgement in any case, so its 0x00 is the normal reply; what matters is
    // that the fault is still armed afterwards.
    EXPECT_EQ((*converter.Respond(BlockWrite(0, 7, pattern)))[2], 0x00);
    EXPECT_TRUE(converter.NackArmed());
    // The last half is stored but not acknowledged; then the fault is gone.
    EXPECT_NE((*converter.Respond(BlockWrite(1, 7, pattern)))[2], 0xA0);
    // Block 7, half 1 starts at 64 * 7 + 32 = 480. The data must be stored even though the reply
    // denies it.
    EXPECT_TRUE(std::equal(pattern.bytes.begin() + 480, pattern.bytes.end(), converter.Image().bytes.begin() + 480));
    EXPECT_FALSE(converter.NackArmed());
    // Repeating the same write is acknowledged, as the fault lasts for one transfer.
    EXPECT_EQ((*converter.Respond(BlockWrite(1, 7, pattern)))[2], 0xA0);

    // A settings write: byte 1 is not the ack, bytes 3..9 still echo and are stored.
    converter.ArmNack();
    // A settings write can use up the fault too, with the missing acknowledgement in byte 1
    // instead of byte 2.
    const auto reply = converter.Respond(Request({0x73, 0x0A, 0x5A, 9, 1, 2, 3, 4, 5, 1}));
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE((*reply)[1], 0xA0);
    EXPECT_EQ(std::vector<std::uint8_t>(reply->begin() + 3, reply->begin() + 10),
              (std::vector<std::uint8_t>{9, 1, 2, 3, 4, 5, 1}));
    EXPECT_EQ(converter.Settings()[1], 9);
    EXPECT_EQ((*converter.Respond(Request({0x73, 0x0A, 0x5A, 9, 1, 2, 3, 4, 5, 1})))[1], 0xA0);
}

TEST(EmulatorFixture, CorruptChangesOneByteOfTheNextFullReadOnly)
{
    EmulatedConverter converter;
    converter.ArmCorrupt();
    const ConfigImage stored = converter.Image();
    const ConfigImage readBack = ReadWholeImage(converter);
    int differing = 0;
    for (std::size_t i = 0; i < kImageSize; ++i)
        differing += readBack[i] != stored[i];
    // Exactly one byte over all sixteen reads, not one in each of them.
    EXPECT_EQ(differing, 1);
    // The change is made in the reply only; the stored image keeps its value, which is why the
    // second full read matches again.
    EXPECT_EQ(converter.Image(), stored);
    EXPECT_FALSE(converter.CorruptArmed());
    EXPECT_EQ(ReadWholeImage(converter), stored);
}

TEST(EmulatorFixture, SilentAnswersNothingAndStoresNothingUntilAnswer)
{
    EmulatedConverter converter;
    converter.SetSilent(true);
    // Starts as true so that the false expected below must have been written by Respond, even
    // though it gives no reply.
    bool stored = true;
    EXPECT_FALSE(converter.Respond(Request({0x76})).has_value());
    EXPECT_FALSE(converter.Respond(Request({0x73, 0x0A, 0, 9, 9, 9, 9, 9, 9, 9}), &stored).has_value());
    EXPECT_FALSE(stored);
    EXPECT_EQ(converter.Settings(), EmulatedConverter().Settings());
    converter.SetSilent(false);
    EXPECT_TRUE(converter.Respond(Request({0x76})).has_value());
}

class EmuStateFileTest : public ::testing::Test {
protected:
    // Mode "wb" empties an existing file first, so each text replaces the one before, and line
    // ends are written as they stand.
    void WriteFile(const std::string& text)
    {
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    testsupport::TempDir m_dir;
    // Needs m_dir to be constructed first, so the order of these two members matters.
    std::string m_path = m_dir.Path() + "/converter.state";
};

TEST_F(EmuStateFileTest, RoundTripAndMissingFile)
{
    EmulatedConverter saved;
    saved.SetSettings({0x00, 0xFA, 0xFF, 0x13, 0x11, 0x0A, 0x0D, 0x03});
    saved.SetImage(PatternImage());
    std::string error;
    ASSERT_TRUE(saved.SaveStateFile(m_path, &error)) << error;

    EmulatedConverter loaded;
    EXPECT_EQ(loaded.LoadStateFile(m_path, &error), EmulatedConverter::LoadResult::Loaded) << error;
    EXPECT_EQ(loaded.Settings(), saved.Settings());
    EXPECT_EQ(loaded.Image(), saved.Image());

    std::remove(m_path.c_str());
    // loaded still holds the pattern and the changed settings here, so the checks below show that
    // a missing file resets the converter to factory state.
    EXPECT_EQ(loaded.LoadStateFile(m_path, &error), EmulatedConverter::LoadResult::Missing);
    EXPECT_EQ(loaded.Settings(), EmulatedConverter().Settings());
    EXPECT_EQ(loaded.Image(), DefaultImage());
}

TEST_F(EmuStateFileTest, ASaveReplacesTheFileBeforeAndLeavesNoTemporaryFile)
{
    EmulatedConverter converter;
    std::string error;
    ASSERT_TRUE(converter.SaveStateFile(m_path, &error)) << error;
    // The second save must differ from the first, otherwise a save that left the old file in place
    // would pass.
    converter.SetImage(PatternImage());
    ASSERT_TRUE(converter.SaveStateFile(m_path, &error)) << error;

    EmulatedConverter loaded;
    EXPECT_EQ(loaded.LoadStateFile(m_path, &error), EmulatedConverter::LoadResult::Loaded) << error;
    EXPECT_EQ(loaded.Image(), PatternImage());
    // The file must be gone, so failing to open it is the expected result; the close below runs
    // only when the check has already failed.
    std::FILE* temp = std::fopen((m_path + ".tmp").c_str(), "rb");
    EXPECT_EQ(temp, nullptr);
    if (temp)
        std::fclose(temp);
}

TEST_F(EmuStateFileTest, DamagedFileGivesFactoryStateAndAReason)
{
    const std::string good = [] {
        EmulatedConverter c;
        c.SetImage(PatternImage());
        return c.SerializeState();
    }();
    // The text ends with two hexadecimal digits and a newline, so the last three characters hold
    // the final byte. The cases below cut or alter just that part.
    const std::string lastByte = good.substr(good.size() - 3, 2);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"wrong first word", "NUBREL-STATE 1" + good.substr(good.find('\n'))},
        {"cut short", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 3)},
        {"not hexadecimal", good.substr(0, good.size() - 3) + "G1\n"},
        {"three digits", good.substr(0, good.size() - 3) + lastByte + "0\n"},
        {"extra byte", good + "00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.text);
        EmulatedConverter converter;
        // Set away from the default so that finding the default image after the load proves a
        // reset.
        converter.SetImage(PatternImage());
        std::string error;
        EXPECT_EQ(converter.LoadStateFile(m_path, &error), EmulatedConverter::LoadResult::Damaged);
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        EXPECT_EQ(converter.Image(), DefaultImage());
        // A failed parse changes nothing.
        converter.SetImage(PatternImage());
        // Unlike LoadStateFile, which falls back to factory state, ParseState must leave the
        // converter as it was when the text is bad.
        EXPECT_FALSE(converter.ParseState(c.text));
        EXPECT_EQ(converter.Image(), PatternImage());
    }
    // The unchanged text still loads, so the cases above fail for their own reason.
    WriteFile(good);
    EmulatedConverter converter;
    EXPECT_EQ(converter.LoadStateFile(m_path), EmulatedConverter::LoadResult::Loaded);
    EXPECT_EQ(converter.Image(), PatternImage());
}

}  // namespace
