// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's 512-byte configuration image: romaji table, three thumb maps and the
// key remap table, with no header or checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr std::size_t kImageSize = 512;

// Regions, as byte offsets and sizes.
inline constexpr std::size_t kRomajiOffset = 0;
inline constexpr std::size_t kRomajiSize = 206;
inline constexpr std::size_t kThumbMapSize = 58;  // indexed by usage code 0x00..0x39
inline constexpr std::size_t kThumbMapCount = 3;  // 0 no thumb, 1 left thumb, 2 right thumb
inline constexpr std::array<std::size_t, kThumbMapCount> kThumbMapOffset{206, 264, 322};
inline constexpr std::size_t kKeyRemapOffset = 380;
inline constexpr std::size_t kKeyRemapSize = 132;  // indexed by device key code 0..131

// Transfer division: 8 blocks of 64 bytes, each moved as two 32-byte halves.
inline constexpr std::size_t kBlockCount = 8;
inline constexpr std::size_t kBlockSize = 64;
inline constexpr std::size_t kHalfSize = 32;
inline constexpr std::size_t kTransferCount = 16;

struct ConfigImage {
    std::array<std::uint8_t, kImageSize> bytes{};

    std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
    std::uint8_t* data() { return bytes.data(); }
    const std::uint8_t* data() const { return bytes.data(); }
    bool operator==(const ConfigImage&) const = default;
};

// Where a kana code's romaji sequence lives in the romaji table.
struct RomajiSlot {
    std::size_t offset;  // byte offset in the image
    std::size_t width;   // 1, 2 or 3 usage codes
};

// The slot of a kana code, or nothing for codes that have none (0..3, 10..15, 89..95,
// 106..111, 120..127, 136..143, 152..255).
std::optional<RomajiSlot> RomajiSlotFor(std::uint8_t kana);

// The default thumb maps (no thumb, left thumb, right thumb), 58 kana codes each; also the
// starting working copies of the kana map pages.
extern const std::array<std::array<std::uint8_t, kThumbMapSize>, kThumbMapCount> g_defaultThumbMaps;
// The default key remap table, 132 usage codes indexed by device key code.
extern const std::array<std::uint8_t, kKeyRemapSize> g_defaultKeyRemap;
