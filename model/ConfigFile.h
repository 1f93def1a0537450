// The configuration file: a ConverterConfig as UTF-8 TOML text that a person can read, edit
// and keep in git. Function settings by caption, the key remap table one key per line, each
// kana map as the keyboard's rows, the romaji table one kana per line; every byte of record
// and image is written (a code without a name as a number), so a file reads back exactly.
// Writing is deterministic: the same document gives the same bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/ConverterConfig.h"

// The header every file starts with: format = "nubrel-configuration", version = 1.
inline constexpr std::string_view kConfigFormatName = "nubrel-configuration";
inline constexpr int kConfigFormatVersion = 1;
// The file name extension.
inline constexpr std::string_view kConfigFileExtension = ".nubrel";

struct ConfigDocument {
    ConverterConfig config;
    // The converter's version text when the configuration was read from a converter.
    std::string converterVersion;
    // When the file was saved.
    std::optional<std::chrono::sys_seconds> saved;
    // Set in backups only: the write the backup was taken before ("load", "reset",
    // "restore", "write-image", "apply"), and for a restore the file name of the backup
    // that was being restored.
    std::string backupBefore;
    std::string backupRestoring;

    bool operator==(const ConfigDocument&) const = default;
};

std::string FormatConfigFile(const ConfigDocument& document);

struct ConfigFileOptions {
    // A section or an entry that the file leaves out takes its factory value. Without it,
    // anything left out is an error.
    bool fillFactory = false;
    // A backup holds the converter's record as it was read, a judgement time or a keyboard
    // type out of range included; with this set such values are read as they are, so that a
    // restore puts back exactly what was there. Without it they are errors.
    bool anyRecordValue = false;
};

struct ConfigFileError {
    std::size_t line = 0;  // 1-based; 0 when the error concerns the whole file
    std::string what;
    // "SOURCE:LINE: what", or "SOURCE: what" without a line.
    std::string Describe(std::string_view source) const;
};

// Either a document or an error; never a part of a document.
struct ConfigFileResult {
    std::optional<ConfigDocument> document;
    ConfigFileError error;
    bool ok() const { return document.has_value(); }
};

ConfigFileResult ParseConfigFile(std::string_view text, const ConfigFileOptions& options = {});
// Reads and parses a file; a file that cannot be read is an error without a line.
ConfigFileResult ReadConfigFile(const std::string& path, const ConfigFileOptions& options = {});
