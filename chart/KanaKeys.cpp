// SPDX-License-Identifier: GPL-2.0-or-later
#include "chart/KanaKeys.h"

namespace {
// Fills KanaKeyDef::rightHand in the table below, so false means left; LayoutChart::Paint picks
// the key's face colour from it.
constexpr bool L = false;  // typed by the left hand
// The hands change between 5 and 6, T and Y, G and H, and B and N.
constexpr bool R = true;   // typed by the right hand

// One glyph, or two for the keys that offer a second, rarer kana.
constexpr std::array<const char16_t*, 2> G(const char16_t* first, const char16_t* second = nullptr)
{
    // With one argument the second element is nullptr, which marks the end of the choice list:
    // G(u"か") gives {u"か", nullptr}. Only the pointers are stored, so the arguments must outlive
    // the table, as string literals do.
    return {first, second};
}
}  // namespace

// In template order, which is also the tab order: the digit row, the Q row, the A row, the
// Z row. The no-thumb, left-thumb and right-thumb lists start with the key's kana in that
// default map, so choosing the first entry restores it.
const std::array<KanaKeyDef, kKanaKeyCount>& KanaKeyDefs()
{
    // The order and y values also place the keys on the layout chart: GridPlace takes the row from
    // (y - first y) / 24 and the column from the number of earlier entries with the same y. "S" at
    // y 65 gives row (65 - 17) / 24 = 2 and, with only "A" before it there, column 1. So the first
    // entry must stay in the top row, and each row must run left to right with one shared y.
    // Choices and red frames are indexed no-thumb, left, right; a trailing {} means no red frame,
    // and a frame is set exactly where a second glyph is given.
    static const std::array<KanaKeyDef, kKanaKeyCount> defs{{
        {1022, u"1", 23, 17, 0x1E, L, {G(u"１"), G(u"？"), G(u"？")}, {}},
        {1023, u"2", 42, 17, 0x1F, L, {G(u"２"), G(u"／"), G(u"／")}, {}},
        {1024, u"3", 62, 17, 0x20, L, {G(u"３"), G(u"～"), G(u"～")}, {}},
        {1025, u"4", 82, 17, 0x21, L, {G(u"４"), G(u"「"), G(u"「")}, {}},
        {1026, u"5", 102, 17, 0x22, L, {G(u"５"), G(u"」"), G(u"」")}, {}},
        {1027, u"6", 121, 17, 0x23, R, {G(u"６"), G(u"［"), G(u"［")}, {}},
        {1028, u"7", 141, 17, 0x24, R, {G(u"７"), G(u"］"), G(u"］")}, {}},
        {1029, u"8", 161, 17, 0x25, R, {G(u"８"), G(u"（"), G(u"（")}, {}},
        {1030, u"9", 181, 17, 0x26, R, {G(u"９"), G(u"）"), G(u"）")}, {}},
        {1031, u"0", 200, 17, 0x27, R, {G(u"０"), G(u"無し"), G(u"無し")}, {}},
        {1032, u"-", 220, 17, 0x2D, R, {G(u"‐"), G(u"無し"), G(u"無し")}, {}},
        {1033, u"^", 239, 17, 0x2E, R, {G(u"｜"), G(u"￥"), G(u"￥")}, {}},
        {1037, u"Q", 32, 41, 0x14, L, {G(u"。"), G(u"ぁ"), G(u"無し", u"ゐ")}, {false, false, true}},
        {1038, u"W", 52, 41, 0x1A, L, {G(u"か"), G(u"え"), G(u"が")}, {}},
        {1039, u"E", 71, 41, 0x08, L, {G(u"た"), G(u"り"), G(u"だ")}, {}},
        {1040, u"R", 91, 41, 0x15, L, {G(u"こ"), G(u"ゃ"), G(u"ご")}, {}},
        {1041, u"T", 111, 41, 0x17, L, {G(u"さ"), G(u"れ"), G(u"ざ")}, {}},
        {1042, u"Y", 131, 41, 0x1C, R, {G(u"ら"), G(u"ぱ"), G(u"よ")}, {}},
        {1043, u"U", 150, 41, 0x18, R, {G(u"ち"), G(u"ぢ"), G(u"に")}, {}},
        {1044, u"I", 170, 41, 0x0C, R, {G(u"く"), G(u"ぐ"), G(u"る")}, {}},
        {1045, u"O", 190, 41, 0x12, R, {G(u"つ"), G(u"づ"), G(u"ま")}, {}},
        {1046, u"P", 210, 41, 0x13, R, {G(u"，"), G(u"ぴ"), G(u"ぇ")}, {}},
        {1060, u":", 229, 41, 0x34, R, {G(u"、"), G(u"無し", u"ヵ"), G(u"無し")}, {false, true, false}},
        {1048, u"[", 249, 41, 0x30, R, {G(u"無し"), G(u"無し"), G(u"無し")}, {}},
        {1050, u"A", 37, 65, 0x04, L, {G(u"う"), G(u"を"), G(u"ヴ")}, {}},
        {1051, u"S", 57, 65, 0x16, L, {G(u"し"), G(u"あ"), G(u"じ")}, {}},
        {1052, u"D", 77, 65, 0x07, L, {G(u"て"), G(u"な"), G(u"で")}, {}},
        {1053, u"F", 97, 65, 0x09, L, {G(u"け"), G(u"ゅ"), G(u"げ")}, {}},
        {1054, u"G", 116, 65, 0x0A, L, {G(u"せ"), G(u"も"), G(u"ぜ")}, {}},
        {1055, u"H", 136, 65, 0x0B, R, {G(u"は"), G(u"ば"), G(u"み")}, {}},
        {1056, u"J", 155, 65, 0x0D, R, {G(u"と"), G(u"ど"), G(u"お")}, {}},
        {1057, u"K", 175, 65, 0x0E, R, {G(u"き"), G(u"ぎ"), G(u"の")}, {}},
        {1058, u"L", 195, 65, 0x0F, R, {G(u"い"), G(u"ぽ"), G(u"ょ")}, {}},
        {1059, u";", 215, 65, 0x33, R, {G(u"ん"), G(u"無し", u"ヶ"), G(u"っ")}, {false, true, false}},
        {1062, u"Z", 47, 89, 0x1D, L, {G(u"．"), G(u"ぅ"), G(u"無し", u"ゑ")}, {false, false, true}},
        {1063, u"X", 67, 89, 0x1B, L, {G(u"ひ"), G(u"ー"), G(u"び")}, {}},
        {1064, u"C", 87, 89, 0x06, L, {G(u"す"), G(u"ろ"), G(u"ず")}, {}},
        {1065, u"V", 107, 89, 0x19, L, {G(u"ふ"), G(u"や"), G(u"ぶ")}, {}},
        {1066, u"B", 126, 89, 0x05, L, {G(u"へ"), G(u"ぃ"), G(u"べ")}, {}},
        {1067, u"N", 146, 89, 0x11, R, {G(u"め"), G(u"ぷ"), G(u"ぬ")}, {}},
        {1068, u"M", 166, 89, 0x10, R, {G(u"そ"), G(u"ぞ"), G(u"ゆ")}, {}},
        {1069, u",", 186, 89, 0x36, R, {G(u"ね"), G(u"ぺ"), G(u"む")}, {}},
        {1070, u".", 205, 89, 0x37, R, {G(u"ほ"), G(u"ぼ"), G(u"わ")}, {}},
        {1071, u"/", 225, 89, 0x38, R, {G(u"・"), G(u"無し", u"ゎ"), G(u"ぉ")}, {false, true, false}},
        {1072, u"_", 245, 89, 0x39, R, {G(u"無し"), G(u"無し"), G(u"無し")}, {}},
    }};
    // The table is built on the first call and shared by later ones, so the reference stays valid
    // after returning. Callers index it directly with a key number, which must be below
    // kKanaKeyCount.
    return defs;
}
