// SPDX-License-Identifier: GPL-2.0-or-later
// What a key types with a configuration: the usage code after the remap table, the thumb
// map's kana code, the romaji table's keys, and what the converter sends with its romaji
// output setting; the device keys behind a usage code; and the kana a stream of received
// keys spells with the converter's own romaji table. Every expectation is read off the
// factory tables by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/ConverterConfig.h"
#include "model/KeyTable.h"
#include "model/TypingChain.h"
#include "model/Utf8.h"

namespace {

using Keys = std::vector<SentKey>;

SentKey K(std::uint8_t usage) { return {usage, false}; }
SentKey S(std::uint8_t usage) { return {usage, true}; }  // with Shift

ConverterConfig Factory(bool romaji)
{
    ConverterConfig config = ConverterConfig::Factory();
    if (romaji)
        FunctionSettings::At(config.record, FunctionSettings::kOption3) |= FunctionSettings::kRomajiOutputMask;
    return config;
}

// The factory configuration with romaji output on and a few things changed: device key "Q"
// sends "A", device key "A" sends nothing, か is spelled C A, the left thumb key sends
// Space, and with the right thumb key "Z" gives kana code 3 (no row, no slot) and "X" kana
// code 9 (a spare slot, empty).
ConverterConfig Edited()
{
    ConverterConfig config = Factory(true);
    config.image[kKeyRemapOffset + 17] = 0x04;
    config.image[kKeyRemapOffset + 30] = 0x00;
    config.image[RomajiSlotFor(16)->offset] = 0x06;
    FunctionSettings::At(config.record, FunctionSettings::kLeftThumb) = 0x2C;
    config.image[kThumbMapOffset[2] + 0x1D] = 3;
    config.image[kThumbMapOffset[2] + 0x1B] = 9;
    return config;
}

struct ChainCase {
    const char* name;
    ConverterConfig (*config)();
    std::uint8_t deviceKey;
    ThumbState thumb;
    std::uint8_t usage;
    std::optional<std::uint8_t> kana;
    Keys romaji;
    Keys sent;
};

ConverterConfig RomajiOff() { return Factory(false); }
ConverterConfig RomajiOn() { return Factory(true); }

constexpr auto None = ThumbState::None;
constexpr auto Left = ThumbState::Left;
constexpr auto Right = ThumbState::Right;

const ChainCase kChainCases[] = {
    // Romaji output off: the remapped usage, whatever the thumb state.
    {"W_Off", RomajiOff, 18, None, 0x1A, 16, {K(0x0E), K(0x04)}, {K(0x1A)}},
    {"W_Right_Off", RomajiOff, 18, Right, 0x1A, 57, {K(0x0A), K(0x04)}, {K(0x1A)}},
    // Romaji output on: the thumb map's kana, spelled by the romaji table.
    {"W_None", RomajiOn, 18, None, 0x1A, 16, {K(0x0E), K(0x04)}, {K(0x0E), K(0x04)}},            // か
    {"W_Left", RomajiOn, 18, Left, 0x1A, 7, {K(0x08)}, {K(0x08)}},                                // え
    {"W_Right", RomajiOn, 18, Right, 0x1A, 57, {K(0x0A), K(0x04)}, {K(0x0A), K(0x04)}},           // が
    {"Semicolon_Right", RomajiOn, 39, Right, 0x33, 96, {K(0x0F), K(0x17), K(0x18)}, {K(0x0F), K(0x17), K(0x18)}},  // っ
    {"L_Right", RomajiOn, 38, Right, 0x0F, 99, {K(0x0F), K(0x1C), K(0x12)}, {K(0x0F), K(0x1C), K(0x12)}},  // ょ
    {"Q_None", RomajiOn, 17, None, 0x14, 115, {K(0x37)}, {K(0x37)}},                               // 。
    {"Q_Right_NoKana", RomajiOn, 17, Right, 0x14, 1, {}, {}},                                      // 無し
    {"Digit_OwnCharacter", RomajiOn, 2, None, 0x1E, 2, {}, {K(0x1E)}},
    {"Digit_Left_Shifted", RomajiOn, 2, Left, 0x1E, 129, {S(0x38)}, {S(0x38)}},                    // ？
    {"Caret_None_Shifted", RomajiOn, 13, None, 0x2E, 133, {S(0x89)}, {S(0x89)}},                   // ｜
    {"Minus_None", RomajiOn, 12, None, 0x2D, 145, {K(0x2D)}, {K(0x2D)}},                           // ‐
    {"Enter_TypesNoCharacter", RomajiOn, 29, Left, 0x28, 0, {}, {K(0x28)}},
    {"Cancel_RemappedToEsc", RomajiOn, 114, None, 0x29, 0, {}, {K(0x29)}},
    {"PF1_AboveTheMaps", RomajiOn, 93, Right, 0x3A, std::nullopt, {}, {K(0x3A)}},
    {"Ctrl", RomajiOn, 82, None, 0xE0, std::nullopt, {}, {K(0xE0)}},
    // The thumb keys send the record's outputs, not their remap slots (0x8F, 0x8E).
    {"LeftThumbKey", RomajiOn, 103, None, 0x8B, std::nullopt, {}, {K(0x8B)}},
    {"RightThumbKey", RomajiOff, 104, Left, 0x8A, std::nullopt, {}, {K(0x8A)}},
    // What the configuration being edited changes.
    {"Edited_Q_SendsA", Edited, 17, None, 0x04, 6, {K(0x18)}, {K(0x18)}},                          // う
    {"Edited_A_SendsNothing", Edited, 30, None, 0x00, std::nullopt, {}, {}},
    {"Edited_KaIsSpelledCA", Edited, 18, None, 0x1A, 16, {K(0x06), K(0x04)}, {K(0x06), K(0x04)}},
    {"Edited_LeftThumbKeySendsSpace", Edited, 103, None, 0x2C, 0, {}, {K(0x2C)}},
    {"Edited_KanaWithoutASlot", Edited, 42, Right, 0x1D, 3, {}, {}},
    {"Edited_EmptySlot", Edited, 43, Right, 0x1B, 9, {}, {}},
    // A code no key carries sends nothing.
    {"NoKey", RomajiOn, 65, None, 0x00, std::nullopt, {}, {}},
};

class TypingChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(TypingChainTest, GivesUsageKanaRomajiAndWhatIsSent)
{
    const ChainCase& c = GetParam();
    const TypedKey typed = TypeKey(c.config(), c.deviceKey, c.thumb);
    EXPECT_EQ(typed.usage, c.usage);
    EXPECT_EQ(typed.kana, c.kana);
    EXPECT_EQ(typed.romaji, c.romaji);
    EXPECT_EQ(typed.sent, c.sent);
}

INSTANTIATE_TEST_SUITE_P(Keys, TypingChainTest, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TypingChain, DeviceKeysSendingAUsageCode)
{
    struct Case {
        std::uint8_t usage;
        std::vector<std::uint8_t> keys;
    };
    const ConverterConfig factory = Factory(false);
    const Case cases[] = {
        {0x29, {1, 114}},     // ESC and 取消
        {0x39, {85, 106}},    // CAPS and 英字
        {0x4A, {78, 130}},    // both HOME keys
        {0x47, {118, 129}},   // PF15 and SCROLL LOCK
        {0xE2, {92, 123}},    // ALT and PF20
        {0x8B, {87, 103}},    // 無変換 and the left thumb key's output
        {0x8A, {88, 104}},
        {0x8F, {}},           // the left thumb key's remap slot: it sends its output instead
        {0x31, {}},
        {0x00, {}},           // nothing arrives as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceKeysSending(factory, c.usage), c.keys) << int(c.usage);

    const ConverterConfig edited = Edited();
    EXPECT_EQ(DeviceKeysSending(edited, 0x04), (std::vector<std::uint8_t>{17}));  // "Q" now; "A" sends nothing
    EXPECT_EQ(DeviceKeysSending(edited, 0x14), (std::vector<std::uint8_t>{}));
    EXPECT_EQ(DeviceKeysSending(edited, 0x2C), (std::vector<std::uint8_t>{53, 103}));  // 空白 and 親指左
}

// Feeds the keys one by one and gives every piece, the waiting keys flushed at the end.
std::vector<DecodedPiece> Decode(const ConfigImage& image, const Keys& keys, bool flush = true)
{
    RomajiDecoder decoder(image);
    std::vector<DecodedPiece> pieces;
    for (const SentKey& key : keys) {
        for (DecodedPiece& piece : decoder.Take(key))
            pieces.push_back(std::move(piece));
    }
    if (flush) {
        for (DecodedPiece& piece : decoder.Flush())
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string Text(const std::vector<DecodedPiece>& pieces)
{
    std::string text;
    for (const DecodedPiece& piece : pieces)
        text += ToUtf8(PieceText(piece)) + "|";
    return text;
}

TEST(RomajiDecoder, SpellsKanaWithTheConvertersTableAndPassesTheRestThrough)
{
    struct Case {
        const char* name;
        Keys keys;
        const char* text;  // each piece followed by "|"
    };
    const Case cases[] = {
        {"TwoKeys", {K(0x0E), K(0x04)}, "か|"},
        {"Vowel", {K(0x04)}, "あ|"},
        {"ThreeKeys", {K(0x0F), K(0x17), K(0x18)}, "っ|"},
        {"NN", {K(0x11), K(0x11)}, "ん|"},
        {"NA", {K(0x11), K(0x04)}, "な|"},
        {"NoSequenceBeginsKY", {K(0x0E), K(0x1C), K(0x04)}, "k|や|"},
        {"LongestThenOn", {K(0x0F), K(0x17), K(0x04)}, "l|た|"},
        {"ShiftedSlash", {S(0x38)}, "？|"},
        {"SlashIsTheLowestCode", {K(0x38)}, "・|"},
        {"MinusIsTheLongVowel", {K(0x2D)}, "ー|"},
        {"Period", {K(0x37)}, "。|"},
        {"DigitWithoutShiftIsNoKana", {K(0x25)}, "8|"},
        {"DigitWithShift", {S(0x25)}, "（|"},
        {"ShiftedLetterIsNoRomaji", {S(0x0E), K(0x04)}, "K|あ|"},
        {"LetterNoneSpells", {K(0x1B)}, "x|"},
        {"KeysThatTypeNoCharacter", {K(0x28), K(0x31)}, "[Enter]|[0x31]|"},
        {"WaitingKeyFlushedAsItCame", {K(0x0E), K(0x1C)}, "k|y|"},
    };
    const ConfigImage factory = ConverterConfig::Factory().image;
    for (const Case& c : cases)
        EXPECT_EQ(Text(Decode(factory, c.keys)), c.text) << c.name;
}

TEST(RomajiDecoder, ReadsTheTableItIsGivenAndWaitsForLongerSequences)
{
    // か spelled C A; あ is still A, and K A no longer spells anything.
    ConfigImage image = ConverterConfig::Factory().image;
    image[RomajiSlotFor(16)->offset] = 0x06;
    EXPECT_EQ(Text(Decode(image, {K(0x06), K(0x04)})), "か|");
    EXPECT_EQ(Text(Decode(image, {K(0x0E), K(0x04)})), "k|あ|");

    // か spelled A K: A alone is あ, but only once the next key shows it is not か.
    image[RomajiSlotFor(16)->offset] = 0x04;
    image[RomajiSlotFor(16)->offset + 1] = 0x0E;
    RomajiDecoder decoder(image);
    EXPECT_TRUE(decoder.Take(K(0x04)).empty());
    EXPECT_EQ(decoder.Pending(), Keys{K(0x04)});
    EXPECT_EQ(Text(decoder.Take(K(0x0E))), "か|");
    EXPECT_TRUE(decoder.Take(K(0x04)).empty());
    EXPECT_EQ(Text(decoder.Take(K(0x1B))), "あ|x|");
    EXPECT_TRUE(decoder.Take(K(0x04)).empty());
    EXPECT_EQ(Text(decoder.Flush()), "あ|");
    EXPECT_TRUE(decoder.Pending().empty());

    // An empty table spells nothing: every key passes through at once.
    ConfigImage empty;
    RomajiDecoder none(empty);
    EXPECT_EQ(Text(none.Take(K(0x0E))), "k|");
    EXPECT_TRUE(none.Pending().empty());
}

TEST(RomajiDecoder, PieceTexts)
{
    EXPECT_EQ(ToUtf8(PieceText({DecodedPiece::Kind::Kana, 56, {}})), "ん");
    EXPECT_EQ(ToUtf8(PieceText({DecodedPiece::Kind::Kana, 9, {}})), "0x09");  // a code without a kana row
    EXPECT_EQ(ToUtf8(PieceText({DecodedPiece::Kind::Key, 0, {S(0x27)}})), "[0]");  // Shift+0 types nothing
    EXPECT_EQ(ToUtf8(PieceText({DecodedPiece::Kind::Key, 0, {S(0x87)}})), "_");
    EXPECT_EQ(ToUtf8(PieceText({DecodedPiece::Kind::Key, 0, {K(0x2C)}})), " ");
}

}  // namespace
