// SPDX-License-Identifier: GPL-2.0-or-later
// The names a configuration file is written with, shared by its reader and its writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace config_file {

// Top-level and section names.
constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kVersionKey = "version";
constexpr std::string_view kConverterKey = "converter";
constexpr std::string_view kSavedKey = "saved";
constexpr std::string_view kBackupBeforeKey = "backup_before";
constexpr std::string_view kBackupRestoringKey = "backup_restoring";
constexpr std::string_view kFunctionSection = "function";
constexpr std::string_view kKeysSection = "keys";
constexpr std::string_view kKanaSection = "kana";
constexpr std::string_view kRomajiSection = "romaji";
constexpr std::string_view kOtherSlotsKey = "other";

constexpr std::string_view kRightThumbName = "親指右";
constexpr std::string_view kLeftThumbName = "親指左";

// A TOML string: basic ("...") where nothing needs escaping, literal ('...') for texts with
// quotes or backslashes (captions such as [英数]を"半英固定"にする, the key name \), and an
// escaped basic string for anything else.
std::string Quote(std::string_view text);

}  // namespace config_file
