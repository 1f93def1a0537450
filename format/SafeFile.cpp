// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/SafeFile.h"

// Adapts the structured-error overloads to callers that want only text: each wrapper runs its
// namesake and, on failure, words the error in English.
bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* error)
{
    FileReadError why;
    if (ReadFileLimited(path, maxBytes, bytes, why))
        return true;
    if (error)
        *error = why.Describe();
    return false;
}

bool WriteFileSafely(const std::string& path, std::string_view content, std::string* error,
                     const WriteFileOptions& options)
{
    // The type of this local picks the overload that does the work; a string pointer here would
    // call this function again without end.
    FileWriteError why;
    if (WriteFileSafely(path, content, why, options))
        return true;
    if (error)
        *error = why.Describe();
    return false;
}

bool CreateFileSafely(const std::string& path, std::string_view content, std::string* error, bool* existed,
                      const WriteFileOptions& options)
{
    // Unlike error, existed must not be null: the call below clears it before anything else.
    FileWriteError why;
    if (CreateFileSafely(path, content, why, existed, options))
        return true;
    if (error)
        *error = why.Describe();
    return false;
}
