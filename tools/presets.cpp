// SPDX-License-Identifier: GPL-2.0-or-later
// nubrel-presets FOLDER: writes the layout presets that Nubrel ships (res/layouts/) from the
// model's factory configuration:
//   factory.nubrel                 the factory configuration
//   factory-thumbs-swapped.nubrel  the same with the left and right thumb maps swapped, for
//                                  those who press the thumb keys the other way round
//   nicola.nubrel                  the factory configuration with the NICOLA standard layout
// The model tests check that the shipped files are what this writes.
#include <cstdio>
#include <string>

#include "format/ConfigFile.h"
#include "format/Presets.h"
#include "format/SafeFile.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nubrel-presets FOLDER\n");
        return 64;
    }
    for (const Preset& preset : Presets()) {
        const std::string path = std::string(argv[1]) + "/" + std::string(preset.fileName);
        std::string error;
        if (!WriteFileSafely(path, FormatConfigFile(preset.document), &error)) {
            std::fprintf(stderr, "nubrel-presets: %s\n", error.c_str());
            return 73;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
