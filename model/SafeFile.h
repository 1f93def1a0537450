// Writing a whole file so that a crash, a full disk or a failed write never leaves a
// truncated or half-new file: the content goes to a new temporary file in the target's
// folder, is flushed to the disk, and only then renamed over the target.
//
// The platform calls live in SafeFilePosix.cpp (one file per platform, chosen by CMake).
#pragma once

#include <string>
#include <string_view>

// Makes content the whole of path. On success path holds exactly content (an existing
// file keeps its permission bits). On failure path is as it was (old content, or still
// absent), no temporary file is left behind, and *error (when given) says what failed,
// naming the file.
bool WriteFileSafely(const std::string& path, std::string_view content, std::string* error = nullptr);
