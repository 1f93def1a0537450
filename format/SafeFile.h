// SPDX-License-Identifier: GPL-2.0-or-later
// Whole files in and out, safely.
//
// Writing: the content goes to a new temporary file in the target's folder, is flushed to the
// disk, and only then renamed over the target, so a crash, a full disk or a failed write never
// leaves a truncated or half-new file. Only a regular file, or a path where nothing is yet, is
// replaced that way: a symbolic link has the file it points to replaced (the link stays), a
// file with several hard links is rewritten in place once the full temporary copy is on the
// disk (every link sees the new content), and folders, devices, pipes and sockets are refused
// (a pipe, "-" and standard output are written as streams where the caller allows it).
//
// Reading: only a regular file is read, and only up to a limit, so a pipe, a device or a
// folder given as an input is refused at once instead of blocking or reading for ever.
//
// The platform calls live in SafeFilePosix.cpp and SafeFileWin.cpp (one per platform, chosen
// by CMake).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "format/ErrorText.h"

struct WriteFileOptions {
    // Replace a file the user may not write (its permission bits kept), as cp -f does.
    // Without it such a file is refused, as cp refuses it.
    bool force = false;
    // The output may be a stream: "-" is standard output, and a pipe (FIFO) or the very file
    // standard output is open on is written as it is, with no temporary file.
    bool stream = false;
    // Temporary files of earlier writes in the target's folder (left by a write that was
    // killed) older than this are removed after a successful write.
    std::chrono::seconds staleAfter = std::chrono::hours(1);
};

// Whether name is the name of a temporary file that WriteFileSafely makes beside a target.
bool IsTemporaryFileName(std::string_view name);

// Why a whole file could not be read.
struct FileReadError {
    enum class Kind {
        None,
        Missing,     // nothing by that name
        CannotOpen,  // there, but not to be opened (permissions, a broken link ...)
        NotAFile,    // a folder, a pipe, a device or a socket
        CannotRead,
        TooLarge,
    };
    // What a path that is not a file is.
    enum class Thing { Folder, Pipe, Device, Socket, Other };

    Kind kind = Kind::None;
    Thing thing = Thing::Other;  // NotAFile
    std::string system{};        // the system's own words for Missing, CannotOpen and CannotRead
    int code = 0;                // errno (the Windows error code on Windows) where the system gave one
    std::size_t limit = 0;       // TooLarge: the most bytes allowed

    // In English and without the file's name, which the caller knows: "cannot open it: No
    // such file or directory", "it is a folder, not a file", "too large (over 1024 bytes)".
    std::string Describe() const;
    std::string Describe(Language language) const;
};

// Why a file could not be written.
struct FileWriteError {
    enum class Kind {
        None,
        CannotWrite,    // the system refused (system, code): no space, no permission, no folder ...
        Changed,        // what is at the path changed while it was being opened
        InPlaceFailed,  // a file with several hard links failed midway through its rewrite in
                        // place (system); other: the temporary file that holds the full content
        DanglingLink,   // a symbolic link to other, which does not exist
        NotAFile,       // thing: a folder, a pipe, a device or a socket; nothing was written
        ReadOnly,       // the user may not write it (WriteFileOptions::force replaces it)
    };

    Kind kind = Kind::None;
    std::string path{};    // the file as the caller named it ("standard output" for "-")
    std::string system{};  // the system's own words for CannotWrite and InPlaceFailed
    int code = 0;          // errno (the Windows error code on Windows) where the system gave one
    std::string other{};   // DanglingLink: where the link points; InPlaceFailed: the temporary file
    FileReadError::Thing thing = FileReadError::Thing::Other;  // NotAFile
    bool streamAllowed = false;  // NotAFile: the caller would have taken "-" for standard output

    // A sentence naming the file. The English is what nubrelctl has always printed ("cannot
    // write out.toml: No space left on device").
    std::string Describe(Language language = Language::English) const;
};

// Makes content the whole of path. On success path holds exactly content (an existing
// file keeps its permission bits and, for root, its owner and group). On failure path is as
// it was (old content, or still absent), no temporary file is left behind (but for a hard
// link whose rewrite failed midway: the error then names the temporary file that holds the
// full content), and error says what failed.
bool WriteFileSafely(const std::string& path, std::string_view content, FileWriteError& error,
                     const WriteFileOptions& options = {});
// As above, with *error (when given) the English description.
bool WriteFileSafely(const std::string& path, std::string_view content, std::string* error = nullptr,
                     const WriteFileOptions& options = {});

// Makes a new file path holding content, written in full under a temporary name first, and
// never replaces anything: when path exists already, fails with *existed set (and the error
// saying so). Otherwise as WriteFileSafely.
bool CreateFileSafely(const std::string& path, std::string_view content, FileWriteError& error, bool* existed,
                      const WriteFileOptions& options = {});
bool CreateFileSafely(const std::string& path, std::string_view content, std::string* error, bool* existed,
                      const WriteFileOptions& options = {});

// Reads the whole of a regular file of at most maxBytes. A folder, a pipe, a device, a
// socket, a file that cannot be opened or read, and a larger file are refused at once with
// error saying why. The one whole-file reader: every file the programs read is read here.
bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes, FileReadError& error);
// As above, with *error (when given) the English description.
bool ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* error = nullptr);
