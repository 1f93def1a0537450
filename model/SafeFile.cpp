// SPDX-License-Identifier: GPL-2.0-or-later
#include "model/SafeFile.h"

bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* error)
{
    // The FileReadError argument selects the other overload, so this wrapper only turns the reason
    // into text.
    FileReadError why;
    if (ReadFileLimited(path, maxBytes, bytes, why))
        return true;
    if (error)
        *error = why.Describe();
    return false;
}
