// SPDX-License-Identifier: GPL-2.0-or-later
// The emulator's state file content: anything that loads writes back as text that loads to
// the same state, and anything that does not load changes nothing and says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "emu/EmulatedConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const EmulatedConverter factory;
    EmulatedConverter converter;
    std::string error;
    if (!converter.ParseState(text, &error)) {
        if (error.empty() || converter.Settings() != factory.Settings() || converter.Image() != factory.Image())
            std::abort();
        return 0;
    }
    const std::string written = converter.SerializeState();
    EmulatedConverter again;
    if (!again.ParseState(written) || again.Settings() != converter.Settings() ||
        again.Image() != converter.Image() || again.SerializeState() != written)
        std::abort();
    return 0;
}
