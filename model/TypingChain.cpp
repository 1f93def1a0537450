// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/TypingChain.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "model/KeyTable.h"

namespace {

constexpr std::uint8_t kLastKanaUsage = 0x39;  // the thumb maps cover usage codes 0x00..0x39
constexpr std::uint8_t kNoKana = 0;
constexpr std::uint8_t kKanaNone = 1;  // 無し
constexpr std::uint8_t kOwnCharacter = 2;
// Kana codes whose romaji is their key's shifted character on a Japanese PC keyboard.
constexpr std::uint8_t kFirstShiftedKana = 128;
constexpr std::uint8_t kLastShiftedKana = 135;

std::vector<SentKey> Unshifted(std::uint8_t usage) { return {SentKey{usage, false}}; }

// Whether keys starts with prefix.
bool StartsWith(const std::vector<SentKey>& keys, const std::vector<SentKey>& prefix)
{
    // The size test comes first because std::equal reads as many elements of keys as prefix has.
    return keys.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), keys.begin());
}

}  // namespace

bool RomajiOutputOn(const FunctionSettings::Record& record)
{
    return (FunctionSettings::At(record, FunctionSettings::kOption3) & FunctionSettings::kRomajiOutputMask) != 0;
}

std::uint8_t UsageOfDeviceKey(const ConverterConfig& config, std::uint8_t deviceKey)
{
    // Codes that no key carries leave here, before the code is used as an index into the remap
    // table.
    if (KeyRowForDeviceCode(deviceKey) == nullptr)
        return 0;
    // The thumb keys bypass the remap table: their usage codes come from the function settings
    // record, so their remap entries have no effect here.
    if (deviceKey == kLeftThumbKey)
        return FunctionSettings::At(config.record, FunctionSettings::kLeftThumb);
    if (deviceKey == kRightThumbKey)
        return FunctionSettings::At(config.record, FunctionSettings::kRightThumb);
    return config.image[kKeyRemapOffset + deviceKey];
}

std::vector<SentKey> RomajiSequence(const ConfigImage& image, std::uint8_t kana)
{
    std::vector<SentKey> sequence;
    const std::optional<RomajiSlot> slot = RomajiSlotFor(kana);
    if (!slot)
        return sequence;
    const bool shifted = kana >= kFirstShiftedKana && kana <= kLastShiftedKana;
    // The width test precedes the read, so a sequence that fills its slot needs no closing 0. Slot
    // bytes 0x0E 0x04 0x00 give two keys, K and A.
    for (std::size_t i = 0; i < slot->width && image[slot->offset + i] != 0; ++i)
        sequence.push_back({image[slot->offset + i], shifted});
    return sequence;
}

TypedKey TypeKey(const ConverterConfig& config, std::uint8_t deviceKey, ThumbState thumb)
{
    TypedKey typed;
    typed.usage = UsageOfDeviceKey(config, deviceKey);
    if (typed.usage == 0)
        return typed;
    if (typed.usage <= kLastKanaUsage) {
        // The enum value is the index into kThumbMapOffset, so the order of ThumbState and of that
        // table must stay the same.
        const std::size_t map = static_cast<std::size_t>(thumb);
        typed.kana = config.image[kThumbMapOffset[map] + typed.usage];
        // Filled in even with romaji output off, so a caller can see the spelling whatever ends up
        // in sent.
        typed.romaji = RomajiSequence(config.image, *typed.kana);
    }
    // An absent kana means a usage code above 0x39, which is sent as it is. What gets past this
    // test has a kana code other than 0 and 2; code 1 then leaves sent empty, and a code without a
    // slot copies an empty romaji.
    if (!RomajiOutputOn(config.record) || !typed.kana || *typed.kana == kNoKana || *typed.kana == kOwnCharacter)
        typed.sent = Unshifted(typed.usage);
    else if (*typed.kana != kKanaNone)
        typed.sent = typed.romaji;
    return typed;
}

std::vector<std::uint8_t> DeviceKeysSending(const ConverterConfig& config, std::uint8_t usage)
{
    std::vector<std::uint8_t> keys;
    if (usage == 0)
        return keys;
    // Asking UsageOfDeviceKey for each code, rather than searching the remap table, also finds the
    // thumb keys by their outputs. The counter is wider than a byte and is narrowed only for the
    // call.
    for (unsigned code = 1; code < kKeyRemapSize; ++code) {
        if (UsageOfDeviceKey(config, static_cast<std::uint8_t>(code)) == usage)
            keys.push_back(static_cast<std::uint8_t>(code));
    }
    return keys;
}

RomajiDecoder::RomajiDecoder(const ConfigImage& image)
{
    // Every kana code with a slot, lowest first: a sequence already taken by a lower code
    // stays with it.
    for (unsigned kana = 0; kana < 256; ++kana) {
        std::vector<SentKey> keys = RomajiSequence(image, static_cast<std::uint8_t>(kana));
        if (keys.empty())
            continue;
        // Inserting at the lower bound keeps the list sorted by keys, which the binary searches
        // and the neighbour test in Resolve rely on.
        const auto it = std::lower_bound(m_sequences.begin(), m_sequences.end(), keys,
                                         [](const Sequence& s, const std::vector<SentKey>& k) { return s.keys < k; });
        if (it == m_sequences.end() || it->keys != keys)
            m_sequences.insert(it, Sequence{std::move(keys), static_cast<std::uint8_t>(kana)});
    }
}

std::vector<DecodedPiece> RomajiDecoder::Take(SentKey key)
{
    std::vector<DecodedPiece> out;
    m_pending.push_back(key);
    // An empty result means the key now waits, because Resolve either emits a piece or stops for a
    // sequence that could still grow.
    Resolve(out, false);
    return out;
}

std::vector<DecodedPiece> RomajiDecoder::Flush()
{
    std::vector<DecodedPiece> out;
    Resolve(out, true);
    return out;
}

void RomajiDecoder::Resolve(std::vector<DecodedPiece>& out, bool all)
{
    while (!m_pending.empty()) {
        // The sequences that begin with the waiting keys lie together in the sorted list,
        // from the first one not less than them.
        const auto first =
            std::lower_bound(m_sequences.begin(), m_sequences.end(), m_pending,
                             [](const Sequence& s, const std::vector<SentKey>& k) { return s.keys < k; });
        // An exact match sorts before every longer sequence that starts with the same keys, so the
        // lower bound lands on it if it exists.
        const bool complete = first != m_sequences.end() && first->keys == m_pending;
        const auto longer = complete ? first + 1 : first;
        // Looking at one neighbour is enough: in this order a sequence extending the waiting keys
        // comes directly after them.
        const bool couldGrow = longer != m_sequences.end() && StartsWith(longer->keys, m_pending);
        // With sequences N, N A and K A in the table, a lone N waits here. A following K makes N
        // K, which cannot grow, so N is emitted as its kana below and K goes round the loop again,
        // where it waits for A.
        if (couldGrow && !all)
            return;
        if (complete) {
            out.push_back({DecodedPiece::Kind::Kana, first->kana, m_pending});
            m_pending.clear();
            return;
        }
        // No sequence is the waiting keys, and none can grow out of them: read the longest
        // sequence they start with, else let the first key through as it came, and go on
        // with the rest.
        std::size_t taken = 0;
        std::uint8_t kana = 0;
        // Starts one short of the full length, which was just ruled out, and goes down so that the
        // longest match wins. A single waiting key skips the loop and passes through as a Key
        // piece.
        for (std::size_t length = m_pending.size() - 1; length > 0 && taken == 0; --length) {
            const std::vector<SentKey> head(m_pending.begin(), m_pending.begin() + static_cast<long>(length));
            const auto it =
                std::lower_bound(m_sequences.begin(), m_sequences.end(), head,
                                 [](const Sequence& s, const std::vector<SentKey>& k) { return s.keys < k; });
            if (it != m_sequences.end() && it->keys == head) {
                taken = length;
                kana = it->kana;
            }
        }
        if (taken > 0)
            out.push_back({DecodedPiece::Kind::Kana, kana, {m_pending.begin(), m_pending.begin() + static_cast<long>(taken)}});
        else
            out.push_back({DecodedPiece::Kind::Key, 0, {m_pending.front()}});
        // At least one key is removed on each round, so the loop ends.
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(std::max<std::size_t>(taken, 1)));
    }
}

std::u16string KeyCharacter(SentKey key)
{
    const std::uint8_t u = key.usage;
    // Letters lie in a row from 0x04: usage 0x0E is ten past it and gives "k", or "K" with Shift.
    if (u >= 0x04 && u <= 0x1D)
        return std::u16string(1, static_cast<char16_t>((key.shifted ? u'A' : u'a') + (u - 0x04)));
    // The digit row and the symbol keys of a Japanese PC keyboard, plain and with Shift.
    struct Symbol {
        std::uint8_t usage;
        char16_t plain;
        char16_t shifted;  // 0: types nothing with Shift
    };
    static constexpr std::array<Symbol, 23> kSymbols{{
        {0x1E, u'1', u'!'}, {0x1F, u'2', u'"'}, {0x20, u'3', u'#'}, {0x21, u'4', u'$'}, {0x22, u'5', u'%'},
        {0x23, u'6', u'&'}, {0x24, u'7', u'\''}, {0x25, u'8', u'('}, {0x26, u'9', u')'}, {0x27, u'0', 0},
        {0x2C, u' ', u' '}, {0x2D, u'-', u'='}, {0x2E, u'^', u'~'}, {0x2F, u'@', u'`'}, {0x30, u'[', u'{'},
        {0x32, u']', u'}'}, {0x33, u';', u'+'}, {0x34, u':', u'*'}, {0x36, u',', u'<'}, {0x37, u'.', u'>'},
        {0x38, u'/', u'?'}, {0x87, u'\\', u'_'}, {0x89, u'\\', u'|'},
    }};
    for (const Symbol& symbol : kSymbols) {
        if (symbol.usage == u) {
            const char16_t c = key.shifted ? symbol.shifted : symbol.plain;
            return c == 0 ? std::u16string() : std::u16string(1, c);
        }
    }
    // Keys outside the table, such as Enter (0x28), give an empty string, and PieceText then falls
    // back to the key's name.
    return {};
}

std::u16string PieceText(const DecodedPiece& piece)
{
    char code[8];
    if (piece.kind == DecodedPiece::Kind::Kana) {
        std::u16string glyph = CKeyTable().GlyphFromKana(piece.kana);
        if (!glyph.empty())
            return glyph;
        std::snprintf(code, sizeof code, "0x%02X", piece.kana);
        // Copies the four characters of "0xNN" without the closing null; they are ASCII, so each
        // widens directly to one UTF-16 unit.
        return std::u16string(code, code + 4);
    }
    // A Key piece without keys reads as usage code 0 instead of calling front() on an empty
    // vector.
    const SentKey key = piece.keys.empty() ? SentKey{} : piece.keys.front();
    std::u16string text = KeyCharacter(key);
    if (!text.empty())
        return text;
    // The name depends on the usage code alone, so a key that types nothing reads the same with
    // and without Shift.
    std::u16string name = CKeyTable().NameFromUsage(key.usage);
    if (name.empty()) {
        std::snprintf(code, sizeof code, "0x%02X", key.usage);
        name.assign(code, code + 4);
    }
    return u"[" + name + u"]";
}
