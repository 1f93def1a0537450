// SPDX-License-Identifier: GPL-2.0-or-later
// Which language the user reads, by the locale variables: the first of LC_ALL, LC_MESSAGES
// and LANG that is set decides, as the C library's message catalogues do; LANGUAGE plays no
// part. Japanese when it names a ja locale, whether or not that locale is generated.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool JapaneseLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}
