// SPDX-License-Identifier: GPL-2.0-or-later
// The converter's function settings record: bytes 2..9 of the settings-read reply and of
// the settings-write request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace FunctionSettings {

// Byte positions in the reply and the request.
inline constexpr std::size_t kKeptByte = 2;
inline constexpr std::size_t kJudgementTime = 3;
inline constexpr std::size_t kOption1 = 4;
inline constexpr std::size_t kOption2 = 5;
inline constexpr std::size_t kOption3 = 6;
inline constexpr std::size_t kRightThumb = 7;
inline constexpr std::size_t kLeftThumb = 8;
inline constexpr std::size_t kKeyboardType = 9;

// Record bytes 2..9 as one value: index 0 is byte 2.
using Record = std::array<std::uint8_t, 8>;
inline constexpr std::uint8_t& At(Record& r, std::size_t byte) { return r[byte - kKeptByte]; }
inline constexpr std::uint8_t At(const Record& r, std::size_t byte) { return r[byte - kKeptByte]; }

// Values the program shows before any converter is attached.
inline constexpr std::uint8_t kStartKept = 0;
inline constexpr std::uint8_t kStartJudgementTime = 50;
inline constexpr std::uint8_t kStartOption1 = 0x4F;
inline constexpr std::uint8_t kStartOption2 = 0x00;
inline constexpr std::uint8_t kStartOption3 = 0x80;
inline constexpr std::uint8_t kStartRightThumb = 0x8A;  // 変換
inline constexpr std::uint8_t kStartLeftThumb = 0x8B;   // 無変換
inline constexpr std::uint8_t kStartKeyboardType = 2;

// The judgement time the user may choose.
inline constexpr int kJudgementMin = 5;
inline constexpr int kJudgementMax = 250;

// Keyboard types.
inline constexpr std::uint8_t kTypeNoTenKey = 0;    // FMT-KB202/A
inline constexpr std::uint8_t kTypeNoExtended = 1;  // FMT-KB206
inline constexpr std::uint8_t kTypeFull = 2;        // FMT-KB207/2071
inline constexpr std::uint8_t kTypeCount = 3;
// Captions of the keyboard type radio buttons, UTF-8, indexed by type.
inline constexpr const char* kKeyboardTypeCaptions[kTypeCount] = {"テンキー無し", "拡張キー無し", "フルキーボード"};
// The judgement time's label and the keyboard group's caption, UTF-8.
inline constexpr const char* kJudgementTimeCaption = "同時打鍵判定";
inline constexpr const char* kKeyboardCaption = "キーボード";

// The three option bytes held by the function page, in record order.
struct Options {
    std::uint8_t first = 0;   // record byte 4
    std::uint8_t second = 0;  // record byte 5
    std::uint8_t third = 0;   // record byte 6
};

// The bits one check box edits: a mask in each option byte (0 where it edits none).
struct CheckMasks {
    int control;          // check box identifier 1005..1016
    std::uint8_t first;
    std::uint8_t second;
    std::uint8_t third;
    // Which bit decides the check mark when a record is shown: (byte index 1..3, mask).
    int shownByte;
    std::uint8_t shownMask;
    // The check box's caption, UTF-8.
    const char* caption = "";
};

// The twelve check boxes, in the order a record is shown. 1005 edits 0x48 of the third
// byte (romaji output and its companion), 1008 edits 0x01 of the third and 0x08 of the second.
extern const std::array<CheckMasks, 12> g_checkMasks;
const CheckMasks* MasksFor(int control);

// Romaji output option: third option byte bit 6.
inline constexpr std::uint8_t kRomajiOutputMask = 0x40;

// Sets (checked) or clears (unchecked) exactly the masks of one check box.
void EditBits(Options& options, const CheckMasks& masks, bool checked);
// Whether a check box shows checked for these option bytes.
bool IsShownChecked(const Options& options, const CheckMasks& masks);

}  // namespace FunctionSettings
