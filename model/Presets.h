// The layout presets Nubrel ships as configuration files (res/layouts/, installed to
// share/nubrel/layouts): configurations a user can open and apply.
#pragma once

#include <string_view>
#include <vector>

#include "model/ConfigFile.h"

struct Preset {
    std::string_view fileName;  // "factory.nubrel"
    ConfigDocument document;
};

// The factory configuration, and the factory configuration with the left and right thumb
// maps swapped (for those who press the thumb keys the other way round).
std::vector<Preset> Presets();

// The configuration with its left-thumb and right-thumb maps exchanged, all 58 bytes each.
ConverterConfig WithThumbMapsSwapped(ConverterConfig config);
