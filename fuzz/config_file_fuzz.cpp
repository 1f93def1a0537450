// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration file parser on arbitrary text, with and without factory values for what
// is left out: a document that loads is written and read back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "format/ConfigFile.h"

namespace {

void CheckRoundTrip(const ConfigFileResult& result)
{
    if (!result.ok()) {
        if (result.error.What().empty())
            std::abort();  // an error always says what is wrong
        return;
    }
    const std::string written = FormatConfigFile(*result.document);
    const ConfigFileResult again = ParseConfigFile(written);
    if (!again.ok() || !(*again.document == *result.document) || FormatConfigFile(*again.document) != written)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(ParseConfigFile(text));
    CheckRoundTrip(ParseConfigFile(text, ConfigFileOptions{.fillFactory = true}));
    return 0;
}
