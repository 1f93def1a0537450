// SPDX-License-Identifier: GPL-2.0-or-later
// The converter session on a line whose every transfer the fuzzer steers. This file is the
// device back-end of CHidDevice here (in place of hidraw): each request goes to an emulated
// converter, and for each write and each wait for a reply the input chooses what happens —
// the reply as it should be, late (it arrives while the line is drained after the time-out,
// or after N more exchanges: in a later sequence, ahead of its own reply),
// twice, cut short, longer, with bytes changed or replaced by arbitrary bytes, a time-out, a
// device that went away, a failed or short transfer, stray input. The session opens, reads
// everything and applies settings and images the input chooses, in the order it chooses.
//
// Checked: nothing crashes or misbehaves (the sanitizers), a sequence stops at its first
// failure, and unless a reply's bytes were changed on the way (which no converter protocol
// can tell), whatever is reported as read is what the converter holds and whatever is
// reported as written is what it now holds: a late or repeated reply never shifts the
// replies that follow.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emu/EmulatedConverter.h"
#include "link/ConverterSession.h"
#include "link/HidDeviceNative.h"

namespace {

using Report = EmulatedConverter::Report;

// What happens to one request when it is written.
enum class WriteFate {
    Delivered,    // the converter gets it and its reply is on its way
    LateReply,    // the converter gets it, the reply misses the bound
    TwiceReplied, // the reply comes twice
    TimedOut,     // the device takes nothing
    Gone,
    Failed,
    Short,        // the report goes out only in part
    ReplyAfterN,  // the reply is held back and arrives during a later exchange, after N more
                  // requests, ahead of that request's own reply (however late: other
                  // sequences, drains and reopenings may lie between)
    kMaxValue = ReplyAfterN,
};

// What a wait for the reply gets.
enum class ReadFate {
    Reply,       // the reply, 64 bytes
    LongReply,   // the reply and arbitrary bytes up to the input report length
    ShortReply,  // the reply's first bytes only
    Changed,     // the reply with some bytes changed
    Arbitrary,   // arbitrary bytes instead
    TimedOut,    // nothing in time; the reply comes late
    Gone,
    Failed,
    Stray,       // arbitrary input comes when no reply is due
    kMaxValue = Stray,
};

struct Input {
    std::vector<std::uint8_t> bytes;
};

class FuzzLine {
public:
    explicit FuzzLine(FuzzedDataProvider& in) : m_in(in) {}

    EmulatedConverter& Converter() { return m_converter; }
    bool Tainted() const { return m_tainted; }

    LinkStatus Open(hidnative::Lengths& lengths)
    {
        // A reopened node only sees what the converter sends from now on.
        m_waiting.clear();
        m_coming.clear();
        m_pending.reset();
        m_missedBound = false;
        switch (m_in.ConsumeIntegralInRange(0, 3)) {
        case 1:
            return {LinkError::InUse, EWOULDBLOCK};
        case 2:
            lengths.input = m_in.ConsumeIntegralInRange(0, CHidDevice::kMaxReportLength);
            lengths.output = m_in.ConsumeIntegralInRange(0, CHidDevice::kMaxReportLength);
            return {};
        default:
            lengths.input = 64;
            lengths.output = 64;
            return {};
        }
    }

    hidnative::Io Write(const std::uint8_t* report, std::size_t size)
    {
        if (size == 0 || report[0] != 0)
            std::abort();  // every report carries report ID 0 first
        Report request{};
        std::copy_n(report + 1, std::min(size - 1, request.size()), request.begin());
        // A held reply whose time has come arrives now, before this request's own reply.
        for (Held& held : m_held) {
            if (--held.exchanges == 0)
                m_waiting.push_back(held.reply);
        }
        std::erase_if(m_held, [](const Held& held) { return held.exchanges <= 0; });
        const auto fate = m_in.ConsumeEnum<WriteFate>();
        Trace("write %02x %02x %02x %02x: fate %d", request[0], request[1], request[2], request[3], static_cast<int>(fate));
        switch (fate) {
        case WriteFate::TimedOut: return {{LinkError::TimedOut, ETIMEDOUT}, 0};
        case WriteFate::Gone: return {{LinkError::Gone, ENODEV}, 0};
        case WriteFate::Failed: return {{LinkError::IoError, EINVAL}, 0};
        case WriteFate::Short: return {{LinkError::IoError, EMSGSIZE}, 0};
        default: break;
        }
        std::optional<Report> reply = m_converter.Respond(request);
        if (reply) {
            m_pending = Input{{reply->begin(), reply->end()}};
            m_twice = fate == WriteFate::TwiceReplied;
            if (fate == WriteFate::LateReply) {
                m_coming.push_back(*m_pending);
                m_pending.reset();
                m_missedBound = true;
            } else if (fate == WriteFate::ReplyAfterN) {
                m_held.push_back({*m_pending, m_in.ConsumeIntegralInRange(1, 40)});
                m_pending.reset();
                m_missedBound = true;
            }
        }
        return {{}, size};
    }

    hidnative::Io Read(std::uint8_t* buffer, std::size_t capacity, bool waits)
    {
        Trace("read%s: %zu waiting, %zu coming, %s", waits ? " (waits)" : "", m_waiting.size(), m_coming.size(),
              m_pending ? "reply due" : "no reply due");
        if (!waits) {
            // Only what has already arrived: a reply due to the last request that was not
            // read (another input was taken in its place) has arrived by now.
            if (m_waiting.empty() && m_pending && !m_missedBound) {
                if (m_twice)
                    m_waiting.push_back(*m_pending);
                return Deliver(*std::exchange(m_pending, std::nullopt), buffer, capacity);
            }
            if (m_waiting.empty())
                return {{LinkError::TimedOut, ETIMEDOUT}, 0};
            return Deliver(Take(m_waiting), buffer, capacity);
        }
        if (!m_waiting.empty())
            return Deliver(Take(m_waiting), buffer, capacity);
        if (std::exchange(m_missedBound, false))
            return {{LinkError::TimedOut, ETIMEDOUT}, 0};  // the wait for a reply that comes late
        if (!m_pending) {
            // No reply due: a late one comes now, or stray input, or nothing.
            if (!m_coming.empty())
                return Deliver(Take(m_coming), buffer, capacity);
            if (m_in.ConsumeEnum<ReadFate>() == ReadFate::Stray) {
                m_tainted = true;
                return Deliver(Input{m_in.ConsumeBytes<std::uint8_t>(capacity)}, buffer, capacity);
            }
            return {{LinkError::TimedOut, ETIMEDOUT}, 0};
        }
        Input reply = *m_pending;
        const auto fate = m_in.ConsumeEnum<ReadFate>();
        Trace("  fate %d", static_cast<int>(fate));
        switch (fate) {
        case ReadFate::TimedOut:
            m_coming.push_back(reply);
            m_pending.reset();
            return {{LinkError::TimedOut, ETIMEDOUT}, 0};
        case ReadFate::Gone: return {{LinkError::Gone, ENODEV}, 0};
        case ReadFate::Failed: return {{LinkError::IoError, EINVAL}, 0};
        case ReadFate::LongReply: {
            const std::size_t extra = m_in.ConsumeIntegralInRange<std::size_t>(0, capacity);
            for (std::size_t i = 0; i < extra; ++i)
                reply.bytes.push_back(m_in.ConsumeIntegral<std::uint8_t>());
            break;
        }
        case ReadFate::ShortReply:
            reply.bytes.resize(m_in.ConsumeIntegralInRange<std::size_t>(1, reply.bytes.size() - 1));
            m_tainted = true;
            break;
        case ReadFate::Changed: {
            const int changes = m_in.ConsumeIntegralInRange(1, 8);
            for (int i = 0; i < changes; ++i)
                reply.bytes[m_in.ConsumeIntegralInRange<std::size_t>(0, reply.bytes.size() - 1)] ^=
                    m_in.ConsumeIntegralInRange<std::uint8_t>(1, 255);
            m_tainted = true;
            break;
        }
        case ReadFate::Arbitrary:
            reply.bytes = m_in.ConsumeBytes<std::uint8_t>(m_in.ConsumeIntegralInRange<std::size_t>(1, capacity));
            if (reply.bytes.empty())
                reply.bytes.push_back(0);
            m_tainted = true;
            break;
        default: break;
        }
        if (m_twice)
            m_waiting.push_back(*m_pending);  // the second copy is there before the next request
        m_pending.reset();
        return Deliver(reply, buffer, capacity);
    }

private:
    // With NUBREL_FUZZ_TRACE set, each transfer is told on standard error: for reading a
    // reproducer.
    template <typename... Args>
    static void Trace(const char* format, Args... args)
    {
        static const bool on = std::getenv("NUBREL_FUZZ_TRACE") != nullptr;
        if (on) {
            std::fprintf(stderr, format, args...);
            std::fputc('\n', stderr);
        }
    }

    static Input Take(std::deque<Input>& queue)
    {
        Input front = queue.front();
        queue.pop_front();
        return front;
    }

    static hidnative::Io Deliver(const Input& input, std::uint8_t* buffer, std::size_t capacity)
    {
        const std::size_t count = std::min(input.bytes.size(), capacity);
        std::copy_n(input.bytes.begin(), count, buffer);
        return {{}, count};
    }

    FuzzedDataProvider& m_in;
    EmulatedConverter m_converter;
    std::optional<Input> m_pending;  // the reply to the request just written
    bool m_twice = false;
    bool m_missedBound = false;  // the reply to the request just written comes late
    std::deque<Input> m_waiting;  // arrived, not yet read
    std::deque<Input> m_coming;   // on its way: arrives during the next wait
    struct Held {
        Input reply;
        int exchanges;  // requests still to come before it arrives
    };
    std::vector<Held> m_held;     // on its way, arriving after so many more requests
    bool m_tainted = false;
};

FuzzLine* g_line = nullptr;

// A broken promise: says which and ends the run, so the fuzzer keeps the input.
void Check(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "protocol_fuzz.cpp:%d: check failed\n", line);
        std::abort();
    }
}
#define CHECK(condition) Check(condition, __LINE__)

}  // namespace

struct CHidDevice::Native {
    FuzzLine* line = nullptr;
};

void CHidDevice::NativeDeleter::operator()(Native* native) const { delete native; }

namespace hidnative {

int Find(int, int, std::string& path)
{
    path = "fuzz-converter";
    return 1;
}

LinkStatus Open(const std::string&, NativePtr& native, Lengths& lengths)
{
    const LinkStatus status = g_line->Open(lengths);
    if (status)
        native.reset(new CHidDevice::Native{g_line});
    return status;
}

Io Write(CHidDevice::Native& native, const std::uint8_t* report, std::size_t size, Clock::time_point)
{
    return native.line->Write(report, size);
}

Io Read(CHidDevice::Native& native, std::uint8_t* buffer, std::size_t capacity, Clock::time_point deadline)
{
    // A deadline already past takes only what has arrived; nothing here ever waits.
    return native.line->Read(buffer, capacity, deadline > Clock::now());
}

}  // namespace hidnative

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    FuzzLine line(in);
    g_line = &line;
    EmulatedConverter& converter = line.Converter();
    ConverterSession session;
    session.OpenFirst();

    for (int step = 0; step < 8; ++step) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: {
            ConverterSnapshot snapshot;
            const ConverterSnapshot before = snapshot;
            const LinkStatus status = session.ReadAll(snapshot);
            if (!status) {
                CHECK(snapshot.version == before.version && snapshot.record == before.record &&
                      snapshot.image == before.image);
            } else if (!line.Tainted()) {
                CHECK(snapshot.version == u"NUBREL-EMU Ver1.00");
                CHECK(snapshot.record == converter.Settings());
                CHECK(snapshot.image == converter.Image());
            }
            break;
        }
        case 1: {
            ApplyPlan plan;
            if (in.ConsumeBool()) {
                FunctionSettings::Record record{};
                for (auto& b : record)
                    b = in.ConsumeIntegral<std::uint8_t>();
                plan.settings = record;
            }
            if (in.ConsumeBool()) {
                ConfigImage image = converter.Image();
                const int changes = in.ConsumeIntegralInRange(0, 4);
                for (int i = 0; i < changes; ++i)
                    image[in.ConsumeIntegralInRange<std::size_t>(0, kImageSize - 1)] = in.ConsumeIntegral<std::uint8_t>();
                plan.image = image;
            }
            const ApplyResult result = session.Apply(plan);
            CHECK(result.Succeeded() == static_cast<bool>(result.status));
            if (result.settings == WriteOutcome::Failed)
                CHECK(result.image == WriteOutcome::NotSent);
            if (result.Succeeded() && !line.Tainted()) {
                if (plan.settings)
                    CHECK(std::equal(plan.settings->begin() + 1, plan.settings->end(), converter.Settings().begin() + 1));
                if (plan.image)
                    CHECK(converter.Image() == *plan.image);
            }
            break;
        }
        case 2: {
            ConfigImage image;
            const ConfigImage before = image;
            const LinkStatus status = session.ReadImage(image);
            if (!status)
                CHECK(image == before);
            else if (!line.Tainted())
                CHECK(image == converter.Image());
            break;
        }
        default:
            session.OpenFirst();
            break;
        }
        if (in.remaining_bytes() == 0 && step > 0)
            break;
    }
    g_line = nullptr;
    return 0;
}
