// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/Presets.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "model/ConfigNames.h"

ConverterConfig WithThumbMapsSwapped(ConverterConfig config)
{
    std::swap_ranges(config.image.bytes.begin() + static_cast<std::ptrdiff_t>(kThumbMapOffset[1]),
                     config.image.bytes.begin() + static_cast<std::ptrdiff_t>(kThumbMapOffset[1] + kThumbMapSize),
                     config.image.bytes.begin() + static_cast<std::ptrdiff_t>(kThumbMapOffset[2]));
    return config;
}

namespace {

// The NICOLA layout by the kana pages' rows ("1".."^", "Q".."[", "A"..";", "Z".."_"), one
// glyph per key, for no thumb key, the left and the right thumb key; "無し" for no kana.
using NicolaRows = std::array<std::array<std::string_view, 12>, 4>;
constexpr std::array<NicolaRows, kThumbMapCount> kNicola{{
    {{{"１", "２", "３", "４", "５", "６", "７", "８", "９", "０", "‐", "無し"},
      {"。", "か", "た", "こ", "さ", "ら", "ち", "く", "つ", "，", "、", "無し"},
      {"う", "し", "て", "け", "せ", "は", "と", "き", "い", "ん"},
      {"．", "ひ", "す", "ふ", "へ", "め", "そ", "ね", "ほ", "・", "無し"}}},
    {{{"？", "／", "～", "「", "」", "［", "］", "（", "）", "無し", "無し", "無し"},
      {"ぁ", "え", "り", "ゃ", "れ", "ぱ", "ぢ", "ぐ", "づ", "ぴ", "無し", "無し"},
      {"を", "あ", "な", "ゅ", "も", "ば", "ど", "ぎ", "ぽ", "無し"},
      {"ぅ", "ー", "ろ", "や", "ぃ", "ぷ", "ぞ", "ぺ", "ぼ", "無し", "無し"}}},
    {{{"？", "／", "～", "「", "」", "［", "］", "（", "）", "無し", "無し", "無し"},
      {"無し", "が", "だ", "ご", "ざ", "よ", "に", "る", "ま", "ぇ", "無し", "無し"},
      {"無し", "じ", "で", "げ", "ぜ", "み", "お", "の", "ょ", "っ"},
      {"無し", "び", "ず", "ぶ", "べ", "ぬ", "ゆ", "む", "わ", "ぉ", "無し"}}},
}};

}  // namespace

ConverterConfig NicolaStandard()
{
    ConverterConfig config = ConverterConfig::Factory();
    for (std::size_t map = 0; map < kThumbMapCount; ++map) {
        for (std::size_t row = 0; row < config_names::kKanaRows.size(); ++row) {
            const config_names::KanaRow& keys = config_names::kKanaRows[row];
            for (std::size_t i = 0; i < keys.keys.size(); ++i) {
                const std::string_view glyph = kNicola[map][row][i];
                // A digit glyph on its own key is the key's own character; every other glyph
                // is the kana it names.
                const std::uint8_t slot = keys.slots[i];
                const bool ownDigit = map == 0 && slot >= 0x1E && slot <= 0x27;
                config.image[kThumbMapOffset[map] + slot] = ownDigit ? 2 : config_names::KanaFromName(glyph).value_or(1);
            }
        }
    }
    return config;
}

std::vector<Preset> Presets()
{
    ConfigDocument factory;
    factory.config = ConverterConfig::Factory();
    ConfigDocument swapped;
    swapped.config = WithThumbMapsSwapped(ConverterConfig::Factory());
    ConfigDocument nicola;
    nicola.config = NicolaStandard();
    return {{"factory.nubrel", factory}, {"factory-thumbs-swapped.nubrel", swapped}, {"nicola.nubrel", nicola}};
}
