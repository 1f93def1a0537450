// SPDX-License-Identifier: GPL-2.0-or-later
// monitor: what the converter types, key press by key press, read from its own keyboard
// interface (so that neither the PC's keyboard layout nor its input method changes it).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

#include "link/KeyboardReader.h"
#include "model/KeyTable.h"
#include "model/TypingChain.h"
#include "model/Utf8.h"
#include "ctl/Commands.h"

namespace ctl {

namespace {

// How long one read waits: the longest a stop request waits to be seen.
constexpr std::chrono::milliseconds kReadWait{100};

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStop(int signal)
{
    g_stopSignal = signal;
}

// SIGINT and SIGTERM end the monitor for the life of the object; a signal that was ignored
// when nubrelctl started (under nohup, say) stays ignored.
class StopSignals {
public:
    StopSignals()
    {
        g_stopSignal = 0;
#ifdef _WIN32
        for (int signal : {SIGINT, SIGTERM}) {
            if (std::signal(signal, OnStop) == SIG_IGN)
                std::signal(signal, SIG_IGN);
        }
#else
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], nullptr, &m_old[i]);
            if (m_old[i].sa_handler != SIG_IGN)
                ::sigaction(kSignals[i], &action, nullptr);
        }
#endif
    }
    ~StopSignals()
    {
#ifdef _WIN32
        for (int signal : {SIGINT, SIGTERM}) {
            if (std::signal(signal, SIG_DFL) == SIG_IGN)
                std::signal(signal, SIG_IGN);
        }
#else
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &m_old[i], nullptr);
#endif
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
#ifndef _WIN32
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
    struct sigaction m_old[2] {};
#endif
};

std::string ProblemText(const KeyboardReader::Problem& problem, std::size_t expected)
{
    switch (problem.error) {
    case KeyboardReportError::WrongLength:
        return Format("a report of %s bytes, not the %s its report descriptor gives, was ignored",
                      std::to_string(problem.length), std::to_string(expected));
    case KeyboardReportError::RollOver:
        return Format("the keyboard reported too many keys at once (rollover); the report was ignored");
    case KeyboardReportError::KeyboardError:
        return Format("the keyboard reported an error of its own; the report was ignored");
    default: return {};
    }
}

// One key press: its PC key name (or a note that it has none), its usage code, and the kana
// the presses up to it spell, when they complete any.
void PrintPress(const CKeyTable& keys, std::uint8_t usage, const std::string& kana)
{
    std::string name = ToUtf8(keys.NameFromUsage(usage));
    if (name.empty())
        name = Tr("(no key name)");
    std::printf("%s\t0x%02X%s%s\n", name.c_str(), usage, kana.empty() ? "" : "\t", kana.c_str());
    std::fflush(stdout);
}

// The converter's configuration, for the kana its romaji spells: read from its settings
// interface and let go again at once. Nothing when it cannot be read (another program holds
// it, say); the keys are shown all the same.
std::optional<ConverterConfig> ReadConfiguration(Invocation& run)
{
    ConverterSession& session = run.Session();
    LinkStatus status = session.OpenFirst();
    ConverterSnapshot snapshot;
    if (status)
        status = session.ReadAll(snapshot);
    session.Close();
    if (!status) {
        Fail("the converter's romaji table could not be read (%s): no kana are shown", DescribeStatus(status));
        return std::nullopt;
    }
    return snapshot.Config();
}

}  // namespace

int Monitor(Invocation& run)
{
    const std::optional<std::string> path =
        KeyboardReader::Find(ConverterSession::kVendorId, ConverterSession::kProductId);
    if (!path) {
        if (!run.Session().Find())
            return Failed("no keyboard to read: %s", {LinkError::NotFound, 0});
#ifdef _WIN32
        Fail("Windows keeps the converter's keyboard interface to itself: nubrelctl cannot read it");
#else
        Fail("the converter shows no keyboard interface");
#endif
        return kExitNoConverter;
    }

    std::optional<RomajiDecoder> decoder;
    if (const std::optional<ConverterConfig> config = ReadConfiguration(run); config && RomajiOutputOn(config->record))
        decoder.emplace(config->image);

    KeyboardReader reader;
    if (const LinkStatus status = reader.Open(*path); !status)
        return Failed("opening the converter's keyboard interface failed: %s", status);
    StopSignals signals;
    Fail("reading the keys the converter sends on %s (Ctrl-C ends)", *path);

    const CKeyTable keys;
    const std::optional<unsigned long> count = run.args().count;
    unsigned long presses = 0;
    while (g_stopSignal == 0 && (!count || presses < *count)) {
        const KeyboardReader::Batch batch = reader.Read(kReadWait);
        for (const KeyboardReader::Problem& problem : batch.problems)
            FailText(ProblemText(problem, reader.Layout().length));
        for (const KeyEvent& event : batch.events) {
            if (!event.pressed || (count && presses >= *count))
                continue;
            std::string kana;
            if (decoder && !IsModifierUsage(event.usage)) {
                for (const DecodedPiece& piece : decoder->Take({event.usage, (event.modifiers & kShiftBits) != 0})) {
                    if (piece.kind == DecodedPiece::Kind::Kana)
                        kana += ToUtf8(PieceText(piece));
                }
            }
            PrintPress(keys, event.usage, kana);
            ++presses;
        }
        if (!batch.status)
            return Failed("reading the converter's keyboard interface failed: %s", batch.status);
    }
    return g_stopSignal == 0 || g_stopSignal == SIGINT ? kExitOk : 128 + g_stopSignal;
}

}  // namespace ctl
