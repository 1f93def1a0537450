/*
 * Builds the presets in code from the factory values, the second with left and right thumb maps
 * exchanged.
 */
#include "model/Presets.h"

#include <algorithm>

ConverterConfig WithThumbMapsSwapped(ConverterConfig config)
{
    // Slot n of map 1 trades with slot n of map 2; map 0 stays, and a second call undoes it.
    std::swap_ranges(config.image.bytes.begin() + static_cast<std::ptrdiff_t>(kThumbMapOffset[1]),
                     config.image.bytes.begin() + static_cast<std::ptrdiff_t>(kThumbMapOffset[1] + kThumbMapSize),
                     config.image.bytes.begin() + static_cast<std::ptrdiff_t>(kThumbMapOffset[2]));
    return config;
}

std::vector<Preset> Presets()
{
    ConfigDocument factory;
    factory.config = ConverterConfig::Factory();
    ConfigDocument swapped;
    swapped.config = WithThumbMapsSwapped(ConverterConfig::Factory());
    return {{"factory.nubrel", factory}, {"factory-thumbs-swapped.nubrel", swapped}};
}
