// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration file: a ConverterConfig as UTF-8 TOML text that a person can read, edit
// and keep in git. Function settings by caption, the key remap table one key per line, each
// kana map as the keyboard's rows, the romaji table one kana per line; every byte of record
// and image is written (a code without a name as a number), so a file reads back exactly.
// Writing is deterministic: the same document gives the same bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/ConverterConfig.h"
#include "format/ErrorText.h"
#include "format/SafeFile.h"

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

// What went wrong in a configuration file.
enum class ConfigFileErrorKind {
    Missing,             // the file: file says why it could not be read
    Unreadable,          // file
    TooLarge,            // over 1 MiB
    Syntax,              // not TOML; text is the TOML library's own (English) message
    TooDeep,             // nested past what a configuration needs
    ContinuedLine,       // text: the character that starts a continued line of a """ string
    Duplicate,           // name given twice; firstLine when known (0 when not), section when in one
    MissingHeader,
    NotConfiguration,    // format names another kind of file
    BadVersion,          // version is no whole number from 1
    NewerVersion,        // value: the file's version
    UnknownTopLevel,     // name
    UnknownEntry,        // name in section, which expects an entry
    MissingEntry,        // name in section
    MissingSection,      // section
    WrongType,           // subject must be expected, not found
    OutOfRange,          // subject is value, must be low..high
    BitsOutsideMask,     // subject may set only the bits high, not value
    UnknownKeyName,      // text for subject
    UnknownKana,         // text for subject
    UnknownKeyboardType, // text
    DigitElsewhere,      // subject cannot type text (a digit comes only from its own key)
    RowLength,           // subject (a row) has value kana, one per key: high
    RomajiTooLong,       // subject (a kana) has value keys, its slot holds high
    SavedNotATime,       // saved is no date and time with its offset
};

// The kinds of TOML value a message names.
enum class ConfigValueType {
    Nothing, Table, List, Text, Number, Fraction, Boolean, Date, Time, DateTime,
    KeyNameOrNumber, KanaOrNumber,
};

// What a value in the file is for.
struct ConfigSubject {
    enum class Kind {
        Entry,       // an entry by its name: "同時打鍵判定", "ESC", "converter"
        Section,     // a section (a table): "function", "kana.\"親指右\""
        Row,         // a row of a kana map, by its keys: "QWERTYUIOP:["
        Key,         // one key of a row: "Q"
        Slot,        // a slot of a kana map that no key shows: "0x31"
        RomajiKana,  // an entry of the romaji table, by its kana
    };
    Kind kind = Kind::Entry;
    std::string name{};
    bool operator==(const ConfigSubject&) const = default;
};

// What an unknown entry of a section was taken to be.
enum class ConfigEntryKind { Name, DeviceKey, ThumbMap, KeyboardRow, Slot, Kana };

struct ConfigFileError {
    ConfigFileErrorKind kind = ConfigFileErrorKind::Syntax;
    std::size_t line = 0;   // 1-based; 0 when the error concerns the whole file
    std::string section{};    // the section, as the file names it ("keys", "kana.\"親指右\""), where one applies
    std::string name{};       // the entry named (as written, or as the program knows it)
    ConfigEntryKind entry = ConfigEntryKind::Name;  // UnknownEntry
    ConfigSubject subject{};  // what the offending value is for
    std::string text{};       // the offending text as the file has it; for Syntax the library's message
    ConfigValueType expected = ConfigValueType::Nothing;
    ConfigValueType found = ConfigValueType::Nothing;
    std::int64_t value = 0;
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::size_t firstLine = 0;  // Duplicate
    FileReadError file{};         // Missing, Unreadable

    // The error alone, without source and line.
    std::string What(Language language = Language::English) const;
    // "SOURCE:LINE: what", or "SOURCE: what" without a line (English).
    std::string Describe(std::string_view source) const;
    // The same in a language: Japanese gives "SOURCE: LINE 行目: what".
    std::string Describe(std::string_view source, Language language) const;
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
