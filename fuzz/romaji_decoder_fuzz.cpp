// SPDX-License-Identifier: GPL-2.0-or-later
// The romaji decoder with an arbitrary romaji table (the input's first 206 bytes, zeros
// where it is shorter) and an arbitrary run of keys (two bytes each: the usage code, and
// Shift in the low bit of the second). Whatever the table and the keys, the pieces give every
// key back once and in order; a kana piece is spelled by exactly its keys and is the lowest
// kana code so spelled; and nothing waits after a flush.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/ConfigImage.h"
#include "model/TypingChain.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ConfigImage image;
    const std::size_t table = std::min<std::size_t>(size, kRomajiSize);
    std::copy(data, data + table, image.bytes.begin() + kRomajiOffset);

    std::vector<SentKey> keys;
    for (std::size_t pos = table; pos + 1 < size; pos += 2)
        keys.push_back({data[pos], (data[pos + 1] & 1) != 0});

    RomajiDecoder decoder(image);
    std::vector<DecodedPiece> pieces;
    for (const SentKey& key : keys) {
        for (DecodedPiece& piece : decoder.Take(key))
            pieces.push_back(std::move(piece));
        Check(decoder.Pending().size() <= 3);  // no sequence is longer than a slot
    }
    for (DecodedPiece& piece : decoder.Flush())
        pieces.push_back(std::move(piece));
    Check(decoder.Pending().empty());

    std::vector<SentKey> given;
    for (const DecodedPiece& piece : pieces) {
        if (piece.kind == DecodedPiece::Kind::Key) {
            Check(piece.keys.size() == 1);
        } else {
            Check(!piece.keys.empty() && RomajiSequence(image, piece.kana) == piece.keys);
            for (unsigned lower = 0; lower < piece.kana; ++lower)
                Check(RomajiSequence(image, static_cast<std::uint8_t>(lower)) != piece.keys);
        }
        given.insert(given.end(), piece.keys.begin(), piece.keys.end());
        Check(!PieceText(piece).empty());
    }
    Check(given == keys);
    return 0;
}
