// SPDX-License-Identifier: GPL-2.0-or-later
// The converter commands through the real transport, against a scripted peer that can give
// replies a well-behaved converter never would.
#include <gtest/gtest.h>

#include <mutex>

#include "link/ConverterSession.h"
#include "link/HidDevice.h"
#include "link/Protocol.h"
#include "format/TextCodec.h"
#include "support/FakeHidraw.h"
#include "support/TempDir.h"

namespace {

using testsupport::ScriptedPeer;
using testsupport::TempDir;
using Payload = ScriptedPeer::Payload;
using Record = FunctionSettings::Record;

const Record kRecord = {0x5A, 50, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 0x02};

ConfigImage PatternImage(std::uint8_t seed)
{
    ConfigImage image;
    for (std::size_t i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return image;
}

// A converter that answers as the real one does; Tweak may then spoil any reply. Exchanges
// are numbered from 0 in the order they arrive.
class PeerConverter {
public:
    using Tweak = std::function<void(int exchange, const Payload& request, Payload& reply)>;

    std::optional<Payload> Answer(const Payload& request)
    {
        std::lock_guard lock(m_mutex);
        Payload reply{};
        switch (request[0]) {
        case kCmdVersion:
            std::copy(version.begin(), version.end(), reply.begin());
            break;
        case kCmdSettingsRead:
            reply[0] = request[0];
            std::copy(record.begin(), record.end(), reply.begin() + 2);
            break;
        case kCmdBlockRead: {
            std::copy_n(request.begin(), 4, reply.begin());
            const std::size_t offset = kHalfSize * (2u * request[3] + request[1]);
            if (offset + kHalfSize <= kImageSize)
                std::copy_n(image.bytes.begin() + static_cast<long>(offset), kHalfSize, reply.begin() + 4);
            break;
        }
        case kCmdSettingsWrite:
            std::copy(request.begin() + 3, request.begin() + 10, record.begin() + 1);
            reply = request;
            reply[1] = kAck;
            reply[2] = record[0];
            break;
        case kCmdBlockWrite: {
            const std::size_t offset = kHalfSize * (2u * request[3] + request[1]);
            if (offset + kHalfSize <= kImageSize)
                std::copy_n(request.begin() + 4, kHalfSize, image.bytes.begin() + static_cast<long>(offset));
            reply = request;
            if (request[1] == 1)
                reply[2] = kAck;
            break;
        }
        default:
            break;
        }
        if (tweak)
            tweak(m_exchanges, request, reply);
        ++m_exchanges;
        if (silent)
            return std::nullopt;
        return reply;
    }

    // Set before the peer starts serving; read after the operations under test ended.
    std::vector<std::uint8_t> version = {'N', 'B', '1', 0};
    Record record = kRecord;
    ConfigImage image = PatternImage(0);
    Tweak tweak;
    bool silent = false;

private:
    std::mutex m_mutex;
    int m_exchanges = 0;
};

class LinkProtocolTest : public ::testing::Test {
protected:
    // Serves the converter on a pseudo-terminal node and opens it.
    void Start()
    {
        m_peer.emplace(m_temp.Path(), [this](const Payload& request) { return m_converter.Answer(request); });
        ASSERT_TRUE(m_device.Open(m_peer->NodePath()));
    }

    TempDir m_temp;
    PeerConverter m_converter;
    std::optional<ScriptedPeer> m_peer;
    CHidDevice m_device;
    ExchangeBuffer m_buffer{};
    ConverterProtocol m_protocol{m_device, m_buffer};
};

struct VersionCase {
    const char* name;
    std::vector<std::uint8_t> reply;
    std::u16string text;
};

const VersionCase kVersionCases[] = {
    {"ZeroFirstByteIsEmpty", {0x00, 'V', 'e', 'r'}, u""},
    {"EndsAtTheFirstZero", {'V', 'e', 'r', '1', '.', '0', 0x00, 'x', 'y'}, u"Ver1.0"},
    {"NoZeroGivesAll64Bytes", std::vector<std::uint8_t>(64, 'K'), std::u16string(64, u'K')},
};

class LinkVersionTest : public LinkProtocolTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LinkVersionTest, DecodesTheTextUpToTheFirstZero)
{
    m_converter.version = GetParam().reply;
    Start();
    m_buffer.fill(0x33);
    EXPECT_EQ(m_protocol.ReadVersion(), std::optional<std::u16string>(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Replies, LinkVersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkProtocolTest, VersionTextIsWidenedByTheVersionTextCodec)
{
    // 親指 in code page 932, a zero, then a lead byte that must not reach the decoder.
    const std::vector<std::uint8_t> reply = {0x90, 0x65, 0x8E, 0x77, ' ', 'V', 0x00, 0x83};
    m_converter.version = reply;
    Start();
    EXPECT_EQ(m_protocol.ReadVersion(), std::optional<std::u16string>(DecodeVersionText(reply.data(), 6)));
}

struct SettingsWriteCase {
    const char* name;
    std::function<void(Payload& reply)> spoil;
    WriteOutcome outcome;
};

const SettingsWriteCase kSettingsWriteCases[] = {
    {"AckAndEcho", [](Payload&) {}, WriteOutcome::Succeeded},
    {"OnlyByte2Differs", [](Payload& r) { r[2] ^= 0xFF; }, WriteOutcome::Succeeded},
    {"ByteAfter9Differs", [](Payload& r) { r[10] = 0x77; r[63] = 0x01; }, WriteOutcome::Succeeded},
    {"EchoWithoutAck", [](Payload& r) { r[1] = 0x0A; }, WriteOutcome::Failed},
    {"EchoWithZeroAck", [](Payload& r) { r[1] = 0x00; }, WriteOutcome::Failed},
    {"AckInByte2Instead", [](Payload& r) { r[1] = 0x0A; r[2] = kAck; }, WriteOutcome::Failed},
    {"Byte3Differs", [](Payload& r) { r[3] ^= 0x01; }, WriteOutcome::Failed},
    {"Byte6Differs", [](Payload& r) { r[6] ^= 0x80; }, WriteOutcome::Failed},
    {"Byte9Differs", [](Payload& r) { r[9] ^= 0x01; }, WriteOutcome::Failed},
};

class LinkSettingsWriteTest : public LinkProtocolTest, public ::testing::WithParamInterface<SettingsWriteCase> {};

TEST_P(LinkSettingsWriteTest, JudgedByByte1AndTheEchoOfBytes3To9)
{
    m_converter.tweak = [](int, const Payload&, Payload& reply) { GetParam().spoil(reply); };
    Start();
    const Record written = {0x11, 200, 0x03, 0x3B, 0x49, 0x00, 0xE7, 0x01};
    EXPECT_EQ(m_protocol.WriteSettings(written), GetParam().outcome);
    EXPECT_FALSE(m_protocol.LastTransferFailed());
}

INSTANTIATE_TEST_SUITE_P(Replies, LinkSettingsWriteTest, ::testing::ValuesIn(kSettingsWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ImageWriteCase {
    const char* name;
    // Exchanges 0..15 are the block writes, 16..31 the block reads of the verification.
    PeerConverter::Tweak spoil;
    WriteOutcome outcome;
};

const ImageWriteCase kImageWriteCases[] = {
    {"AckAndMatchingReadBack", {}, WriteOutcome::Succeeded},
    {"First15RepliesAnythingAtAll",
     [](int n, const Payload&, Payload& r) {
         if (n < 15)
             r.fill(static_cast<std::uint8_t>(n % 2 == 0 ? 0x00 : 0xFF));
     },
     WriteOutcome::Succeeded},
    {"LastReplyWithoutAck", [](int n, const Payload&, Payload& r) { if (n == 15) r[2] = 0x0A; }, WriteOutcome::Failed},
    {"AckOnlyOnEarlierReplies",
     [](int n, const Payload&, Payload& r) {
         if (n < 16)
             r[2] = n == 15 ? 0x00 : kAck;
     },
     WriteOutcome::Failed},
    {"FirstByteReadBackDiffers", [](int n, const Payload&, Payload& r) { if (n == 16) r[4] ^= 0x01; }, WriteOutcome::Failed},
    {"LastByteReadBackDiffers", [](int n, const Payload&, Payload& r) { if (n == 31) r[35] ^= 0x80; }, WriteOutcome::Failed},
    {"ReadBackBeyondTheHalfIsNotJudged", [](int n, const Payload&, Payload& r) { if (n >= 16) r[36] = 0x42; },
     WriteOutcome::Succeeded},
};

class LinkImageWriteTest : public LinkProtocolTest, public ::testing::WithParamInterface<ImageWriteCase> {};

TEST_P(LinkImageWriteTest, JudgedByTheLastAckAndTheWholeReadBack)
{
    m_converter.tweak = GetParam().spoil;
    Start();
    const ConfigImage image = PatternImage(0x40);
    EXPECT_EQ(m_protocol.WriteImage(image), GetParam().outcome);
    EXPECT_FALSE(m_protocol.LastTransferFailed());
    EXPECT_EQ(m_peer->Requests().size(), 32u);
}

INSTANTIATE_TEST_SUITE_P(Replies, LinkImageWriteTest, ::testing::ValuesIn(kImageWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkProtocolTest, AReadBackReplyThatDoesNotRepeatItsRequestFailsTheWrite)
{
    // The reply to another request (here one for another half) is no read-back of this
    // half, whatever its 32 bytes hold: the write fails as out of step, at that reply.
    m_converter.tweak = [](int n, const Payload&, Payload& r) {
        if (n == 20)
            r[1] ^= 0x01;
    };
    Start();
    EXPECT_EQ(m_protocol.WriteImage(PatternImage(0x40)), WriteOutcome::Failed);
    EXPECT_EQ(m_protocol.LastStatus().error, LinkError::OutOfStep);
    EXPECT_EQ(m_peer->Requests().size(), 21u);
}

TEST_F(LinkProtocolTest, RequestsAreLaidOutByteForByteAndPaddedWithZeros)
{
    m_converter.record[0] = 0xC3;  // the converter's own settings byte
    Start();
    m_buffer.fill(0xEE);  // leftovers that must never reach the converter

    const std::optional<Record> read = m_protocol.ReadSettings();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, m_converter.record);
    Record edited = *read;
    edited[1] = 120;
    EXPECT_EQ(m_protocol.WriteSettings(edited), WriteOutcome::Succeeded);
    ConfigImage readImage;
    ASSERT_TRUE(m_protocol.ReadImage(readImage));
    EXPECT_EQ(readImage, PatternImage(0));
    const ConfigImage written = PatternImage(0x20);
    EXPECT_EQ(m_protocol.WriteImage(written), WriteOutcome::Succeeded);
    EXPECT_EQ(m_converter.image, written);

    const auto requests = m_peer->Requests();
    ASSERT_EQ(requests.size(), 1u + 1u + 16u + 16u + 16u);
    auto expect = [&](std::size_t n, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> report(65, 0);
        std::copy(payload.begin(), payload.end(), report.begin() + 1);
        EXPECT_EQ(requests[n], report) << "request " << n;
    };
    expect(0, {kCmdSettingsRead});
    // The settings write repeats byte 2 of the settings-read reply unchanged.
    expect(1, {kCmdSettingsWrite, 0x0A, 0xC3, 120, 0x4F, 0x00, 0x80, 0x8A, 0x8B, 0x02});
    for (int t = 0; t < 16; ++t)
        expect(2 + t, {kCmdBlockRead, static_cast<std::uint8_t>(t % 2), 0x00, static_cast<std::uint8_t>(t / 2)});
    for (int t = 0; t < 16; ++t) {
        std::vector<std::uint8_t> payload(36, 0);
        payload[0] = kCmdBlockWrite;
        payload[1] = static_cast<std::uint8_t>(t % 2);
        payload[2] = static_cast<std::uint8_t>(t % 2 == 0 ? 0x00 : 0x0A);
        payload[3] = static_cast<std::uint8_t>(t / 2);
        std::copy_n(written.bytes.begin() + 32 * t, 32, payload.begin() + 4);
        expect(18 + t, payload);
    }
    for (int t = 0; t < 16; ++t)
        expect(34 + t, {kCmdBlockRead, static_cast<std::uint8_t>(t % 2), 0x00, static_cast<std::uint8_t>(t / 2)});
}

TEST_F(LinkProtocolTest, ASilentConverterFailsEveryCommandAfterOneTransfer)
{
    m_converter.silent = true;
    Start();
    m_device.SetReplyTimeoutMs(100);  // nothing answers: a short bound costs little
    m_buffer.fill(0x55);
    EXPECT_EQ(m_protocol.ReadVersion(), std::nullopt);
    EXPECT_EQ(m_buffer[0], kCmdVersion);  // a failed exchange leaves the request in place
    EXPECT_EQ(m_buffer[1], 0x55);
    EXPECT_TRUE(m_protocol.LastTransferFailed());
    EXPECT_EQ(m_protocol.ReadSettings(), std::nullopt);
    ConfigImage image = PatternImage(1);
    EXPECT_FALSE(m_protocol.ReadImage(image));
    EXPECT_EQ(m_protocol.WriteSettings(kRecord), WriteOutcome::Failed);
    EXPECT_TRUE(m_protocol.LastTransferFailed());
    EXPECT_EQ(m_protocol.WriteImage(PatternImage(2)), WriteOutcome::Failed);
    EXPECT_TRUE(m_protocol.LastTransferFailed());
    // One request each: neither reads nor the image write go on after a failed transfer.
    EXPECT_EQ(m_peer->Requests().size(), 5u);
}

}  // namespace

// A reply that belongs to no request of this reading (one that came late, however late, or
// one the converter sent twice) lands at any exchange of a reading of version, record and
// image. It either takes the place of that exchange's own reply, or the converter's replies
// fall one behind from there on. No reading ever gives bytes from another request's reply:
// it fails (after draining the line and starting over) or gives exactly what the converter
// holds.
namespace {

enum class Landing { InPlace, OneBehind };

struct StrayCase {
    const char* name;
    Payload stray;
};

// A reply that begins with head; arbitrary bytes after it.
Payload Stray(std::initializer_list<std::uint8_t> head)
{
    Payload reply{};
    std::copy(head.begin(), head.end(), reply.begin());
    for (std::size_t i = head.size(); i < 36; ++i)
        reply[i] = static_cast<std::uint8_t>(0xC0 + i);
    return reply;
}

// The last half as the converter gives it: a late reply to the same request of an earlier
// reading, with nothing written since, carries the same bytes. (One with bytes from before a
// write in between, taking the place of the request's own reply, would be taken for the
// answer: no check can tell the two apart. One that arrives ahead of the own reply is
// caught: LinkStaleAheadTest below.)
Payload LastHalfReply()
{
    Payload reply = Stray({kCmdBlockRead, 1, 0, 7});
    std::copy_n(PatternImage(0).bytes.begin() + kImageSize - kHalfSize, kHalfSize, reply.begin() + 4);
    return reply;
}

const StrayCase kStrayCases[] = {
    {"Version", {'N', 'B', '1', 0}},  // the version reply of an earlier reading
    {"BlockRead", LastHalfReply()},
};

// Quick: every exchange but one is answered at once; the line is drained for one bound
// before a reading starts over.
constexpr int kBoundMs = 200;
// Version, record, 16 halves, the version twice.
constexpr int kReadingExchanges = 20;

class LinkStrayReplyTest : public LinkProtocolTest,
                           public ::testing::WithParamInterface<std::tuple<StrayCase, int, Landing>> {};

TEST_P(LinkStrayReplyTest, NeverTakenForTheReplyOfAnotherRequest)
{
    const auto& [stray, at, landing] = GetParam();
    // Once: the stray reply comes at exchange `at` of the first reading.
    m_converter.tweak = [&, previous = std::optional<Payload>()](int exchange, const Payload&, Payload& reply) mutable {
        if (exchange < at || exchange >= kReadingExchanges)
            return;
        if (landing == Landing::InPlace) {
            if (exchange == at)
                reply = stray.stray;
            return;
        }
        // One behind for the rest of the reading.
        const Payload own = reply;
        reply = previous.value_or(stray.stray);
        previous = own;
    };
    m_peer.emplace(m_temp.Path(), [this](const Payload& request) { return m_converter.Answer(request); });
    ConverterSession session(kBoundMs);
    ASSERT_TRUE(session.Open(m_peer->NodePath()));

    ConverterSnapshot snapshot;
    snapshot.version = u"unchanged";
    const LinkStatus status = session.ReadAll(snapshot);
    if (landing == Landing::InPlace || status) {
        ASSERT_TRUE(status) << DescribeLinkStatus(status);
        EXPECT_EQ(snapshot.version, u"NB1");
        EXPECT_EQ(snapshot.record, m_converter.record);
        EXPECT_EQ(snapshot.image, m_converter.image);
    } else {
        EXPECT_EQ(status.error, LinkError::OutOfStep);
        EXPECT_EQ(snapshot.version, u"unchanged");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryExchange, LinkStrayReplyTest,
                         ::testing::Combine(::testing::ValuesIn(kStrayCases), ::testing::Range(0, kReadingExchanges),
                                            ::testing::Values(Landing::InPlace, Landing::OneBehind)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "At" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == Landing::InPlace ? "InPlace" : "OneBehind");
                         });

}  // namespace

#ifndef _WIN32
// A reply to the same request of an earlier reading, sent before a write changed what the
// converter holds, arrives just ahead of the request's own reply: same echo, old bytes. It is
// taken, and the own reply is thrown away before the next request; the reading must notice
// and start over rather than give the old bytes.
namespace {

Payload OldSettingsReply()
{
    Payload reply{};
    reply[0] = kCmdSettingsRead;
    Record old = kRecord;
    old[1] = 99;
    std::copy(old.begin(), old.end(), reply.begin() + 2);
    return reply;
}

Payload OldLastHalfReply()
{
    Payload reply = LastHalfReply();
    reply[4] ^= 0xFF;
    return reply;
}

const StrayCase kStaleCases[] = {
    {"OldSettings", OldSettingsReply()},
    {"OldLastHalf", OldLastHalfReply()},
};

class LinkStaleAheadTest : public LinkProtocolTest,
                           public ::testing::WithParamInterface<std::tuple<StrayCase, int>> {};

TEST_P(LinkStaleAheadTest, ReadingStartsOverAndGivesWhatTheConverterHolds)
{
    const auto& [stale, at] = GetParam();
    m_converter.tweak = [&](int exchange, const Payload&, Payload&) {
        if (exchange == at)
            m_peer->SendAhead(stale.stray);
    };
    m_peer.emplace(m_temp.Path(), [this](const Payload& request) { return m_converter.Answer(request); });
    ConverterSession session(kBoundMs);
    ASSERT_TRUE(session.Open(m_peer->NodePath()));

    ConverterSnapshot snapshot;
    const LinkStatus status = session.ReadAll(snapshot);
    ASSERT_TRUE(status) << DescribeLinkStatus(status);
    EXPECT_EQ(snapshot.record, m_converter.record);
    EXPECT_EQ(snapshot.image, m_converter.image);
    EXPECT_GT(m_peer->Requests().size(), static_cast<std::size_t>(kReadingExchanges));  // it started over
}

// The record's exchange, the last half's, and the two closing ones.
INSTANTIATE_TEST_SUITE_P(Exchanges, LinkStaleAheadTest,
                         ::testing::Combine(::testing::ValuesIn(kStaleCases), ::testing::Values(1, 17, 18, 19)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "At" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
#endif  // !_WIN32
