// SPDX-License-Identifier: GPL-2.0-or-later
// The layout presets Nubrel ships as configuration files (res/layouts/, installed to
// share/nubrel/layouts): configurations a user can open and apply.
#pragma once

#include <string_view>
#include <vector>

#include "format/ConfigFile.h"

struct Preset {
    std::string_view fileName;  // "factory.nubrel"
    ConfigDocument document;
};

// The factory configuration; the factory configuration with the left and right thumb maps
// swapped (for those who press the thumb keys the other way round); and the NICOLA standard
// layout.
std::vector<Preset> Presets();

// The factory configuration with the 45 kana keys of each map as the NICOLA standard
// (proposed as JIS X 6004) lays them out: the kana and the symbols it defines where it
// defines them, no kana where it leaves a place to the implementer, and no kana for the
// voiced and semi-voiced marks it puts right of "@", which the converter has no code for.
// The digit row with a thumb key holds the symbols the common NICOLA layout files put there.
ConverterConfig NicolaStandard();

// The configuration with its left-thumb and right-thumb maps exchanged, all 58 bytes each.
ConverterConfig WithThumbMapsSwapped(ConverterConfig config);
