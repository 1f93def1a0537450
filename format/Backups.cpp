// SPDX-License-Identifier: GPL-2.0-or-later
#include "format/Backups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "format/ConfigFile.h"
#include "format/SafeFile.h"

namespace fs = std::filesystem;

namespace {

using Millis = std::chrono::sys_time<std::chrono::milliseconds>;

// Where a user's state lives when XDG_STATE_HOME does not say.
#ifdef _WIN32
constexpr const char* kLocalStateVariable = "LOCALAPPDATA";  // C:\Users\NAME\AppData\Local
constexpr const char* kLocalStateSuffix = "";
#else
constexpr const char* kLocalStateVariable = "HOME";
// With HOME=/home/u, DefaultFolder gives /home/u/.local/state/nubrel/backups.
constexpr const char* kLocalStateSuffix = "/.local/state";
#endif

// ParseTime and ParseName index by position, so the time must keep this exact width: 10 characters
// of date, 'T', 12 of clock time and 'Z'.
constexpr std::size_t kTimeLength = 24;  // 2026-12-16T00-36-19.123Z
// Bounds the whole file name: 24 for the time, 6 for "-99999", 1 for '_', 40 here and 7 for the
// extension make 78 characters at most.
constexpr std::size_t kMaxConverterLength = 40;

// Writes the layout that ParseTime reads back. The clock fields are joined by '-' because Windows
// file names cannot hold ':'.
std::string TimeText(Millis time)
{
    using namespace std::chrono;
    // floor rounds towards the past, so the rest is never negative: one millisecond before 1970
    // becomes 1969-12-31 and 23-59-59.999.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> clock(time - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d-%02d-%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

// Digits at text[at, at + count) as a number, or -1.
int Number(std::string_view text, std::size_t at, std::size_t count)
{
    // No bounds check here: callers make sure that the range lies inside text. They ask for at
    // most five digits, so value cannot overflow an int.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The inverse of TimeText. The length is tested first, which keeps each fixed index below within
// the text.
std::optional<Millis> ParseTime(std::string_view text)
{
    // YYYY-MM-DDTHH-MM-SS.mmmZ
    if (text.size() != kTimeLength || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != '-' ||
        text[16] != '-' || text[19] != '.' || text[23] != 'Z')
        return std::nullopt;
    const int y = Number(text, 0, 4), mo = Number(text, 5, 2), d = Number(text, 8, 2);
    const int h = Number(text, 11, 2), mi = Number(text, 14, 2), s = Number(text, 17, 2), ms = Number(text, 20, 3);
    // Second 60 is refused, and three digits already keep ms at 999 or less. Month and day are
    // only checked for -1 here, before the casts to unsigned; date.ok() checks their upper limits.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Refuses dates such as month 13 or February 30. Converting the latter to sys_days would roll
    // it over into March, and the entry's time would no longer match its name.
    if (!date.ok())
        return std::nullopt;
    return Millis(sys_days(date)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

// The converter's version text as part of a file name: letters, digits, '.' and '-', every
// other run of characters one '-', no '-' at either end, at most 40 characters.
std::string NamePart(std::string_view version)
{
    // Example: "NUBREL EMU / Ver1.00" becomes "NUBREL-EMU-Ver1.00". A '-' in the input takes the
    // same branch as other separators, so it merges with its neighbours too.
    std::string part;
    for (char c : version) {
        // Explicit ranges instead of isalnum: the result does not depend on the locale, and bytes
        // of UTF-8 characters, which may be negative as char, simply count as separators.
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
        if (keep)
            part += c;
        else if (!part.empty() && part.back() != '-')
            part += '-';
    }
    while (!part.empty() && (part.back() == '-' || part.back() == '.'))
        part.pop_back();
    // Both characters are tested in one loop because removing one can expose the other: ".-a"
    // loses '.' and then '-'.
    while (!part.empty() && (part.front() == '-' || part.front() == '.'))
        part.erase(part.begin());
    if (part.size() > kMaxConverterLength)
        part.resize(kMaxConverterLength);
    // The fallback keeps the converter part from being empty, since ParseName refuses a name with
    // nothing between '_' and the extension.
    return part.empty() ? "converter" : part;
}

}  // namespace

bool BackupEntry::NewerThan(const BackupEntry& other) const
{
    // The sequence is compared as a number, so 10 is newer than 9, which sorting the names as text
    // would get wrong. Two entries with equal time and sequence are neither newer, as std::sort
    // requires of its comparison.
    return time != other.time ? time > other.time : sequence > other.sequence;
}

// An empty folder is accepted here; Save then reports NoFolder.
Backups::Backups(std::string folder) : m_folder(std::move(folder)) {}

std::string Backups::DefaultFolder()
{
    // A relative value is passed over like an unset one, because the folder would then depend on
    // the current directory. The null test must come before the dereference.
    auto absolute = [](const char* value) { return value && *value && fs::path(value).is_absolute(); };
    const char* state = std::getenv("XDG_STATE_HOME");
    if (absolute(state))
        return std::string(state) + "/nubrel/backups";
    const char* local = std::getenv(kLocalStateVariable);
    if (absolute(local))
        return std::string(local) + kLocalStateSuffix + "/nubrel/backups";
    // The empty result reaches Save as an empty folder and becomes the NoFolder error there.
    return {};
}

std::string Backups::FileName(Millis time, unsigned sequence, std::string_view converterVersion)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "-" + std::to_string().
    std::string name = TimeText(time);
    // Sequence 1 is left out, and ParseName gives 1 to a name without a number. Sequence 3 gives
    // "2026-12-16T00-36-19.123Z-3_...".
    if (sequence > 1) {
        name += '-';
        name += std::to_string(sequence);
    }
    // NamePart never produces '_', so the first one in a name always ends the time and sequence.
    name += '_';
    name += NamePart(converterVersion);
    name += kConfigFileExtension;
    return name;
}

// Fills name, time and sequence only. The path stays empty for the caller to set, as the name
// alone does not tell the folder.
std::optional<BackupEntry> Backups::ParseName(std::string_view name)
{
    const std::string_view extension = kConfigFileExtension;
    // The 2 stands for '_' and at least one converter character. With the 7 of the extension a
    // name has at least 33 characters, so name[kTimeLength] below is in range.
    if (name.size() < kTimeLength + 2 + extension.size() || name.substr(name.size() - extension.size()) != extension)
        return std::nullopt;
    const std::optional<Millis> time = ParseTime(name.substr(0, kTimeLength));
    if (!time)
        return std::nullopt;
    BackupEntry entry;
    entry.name = std::string(name);
    entry.time = *time;
    std::size_t at = kTimeLength;
    if (name[at] == '-') {
        const std::size_t end = name.find('_', at);
        // Takes one to five digits, matching kMaxSequence. For "-12_" at is 24 and end is 27, so
        // Number reads the two digits at 25.
        if (end == std::string_view::npos || end == at + 1 || end - at > 6)
            return std::nullopt;
        const int sequence = Number(name, at + 1, end - at - 1);
        // Covers Number's -1 for non-digits as well as 0 and 1, which FileName never writes.
        if (sequence < 2)
            return std::nullopt;
        entry.sequence = static_cast<unsigned>(sequence);
        at = end;
    }
    // Checked again after a sequence, which uses up length that the first test counted:
    // "TIME-12_.nubrel" has 35 characters and passes there, but here 27 + 1 + 7 reaches 35 and it
    // is refused.
    if (name[at] != '_' || at + 1 + extension.size() >= name.size())
        return std::nullopt;
    return entry;
}

std::vector<BackupEntry> Backups::List() const
{
    std::vector<BackupEntry> entries;
    std::error_code ec;
    // The error_code overloads keep this from throwing on file system errors. A folder that does
    // not exist yet sets ec at once and gives an empty list; an error midway ends the loop with
    // the entries found so far.
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that an entry whose type cannot be read is skipped without ending
        // the whole listing.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        // The restore record lies in the same folder, but its name is no backup name, so it is
        // neither listed nor removed by Save.
        std::optional<BackupEntry> entry = ParseName(it->path().filename().string());
        if (!entry)
            continue;
        entry->path = m_folder + "/" + entry->name;
        entries.push_back(std::move(*entry));
    }
    // Callers rely on this order: Save removes from the end, while FirstCandidate and
    // RestoreTarget take the front as the newest.
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) { return a.NewerThan(b); });
    return entries;
}

std::optional<BackupEntry> Backups::Save(const ConverterConfig& config, std::string_view converterVersion,
                                         std::string_view before, std::string_view restoring,
                                         std::chrono::system_clock::time_point now, std::string* error)
{
    BackupError why;
    std::optional<BackupEntry> saved = Save(config, converterVersion, before, restoring, now, why);
    // error may be null, and it is left untouched on success.
    if (!saved && error)
        *error = why.Describe();
    return saved;
}

std::optional<BackupEntry> Backups::Save(const ConverterConfig& config, std::string_view converterVersion,
                                         std::string_view before, std::string_view restoring,
                                         std::chrono::system_clock::time_point now, BackupError& error)
{
    auto fail = [&error](BackupError why) {
        error = std::move(why);
        return std::nullopt;
    };
    // Must come first: paths are built as folder + "/" + name, so an empty folder would point at
    // the file system's root.
    if (m_folder.empty())
        return fail({.kind = BackupError::Kind::NoFolder});
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec)
        return fail({.kind = BackupError::Kind::CannotMakeFolder, .folder = m_folder, .system = ec.message()});

    ConfigDocument document;
    document.config = config;
    document.converterVersion = std::string(converterVersion);
    // The document stores whole seconds; the milliseconds survive only in the file name.
    document.saved = std::chrono::floor<std::chrono::seconds>(now);
    document.backupBefore = std::string(before);
    document.backupRestoring = std::string(restoring);
    BackupError why;
    const std::optional<BackupEntry> made = CreateNew(FormatConfigFile(document), converterVersion, now, why);
    if (!made)
        return fail(std::move(why));
    const BackupEntry& entry = *made;

    // Old backups are removed only once the new one exists, so a failed save costs none of them.
    // With 51 entries, index 50, the oldest, goes.
    std::vector<BackupEntry> all = List();
    for (std::size_t i = kKeep; i < all.size(); ++i) {
        // A failed removal does not fail the save, because the new backup is already written. The
        // leftover is listed again and tried at the next save.
        std::error_code removeError;
        fs::remove(all[i].path, removeError);
    }
    return entry;
}

BackupEntry Backups::FirstCandidate(std::chrono::system_clock::time_point now) const
{
    // A new backup sorts after every existing one: same or earlier time -> the newest's
    // time with the next sequence number.
    BackupEntry entry;
    entry.time = std::chrono::floor<std::chrono::milliseconds>(now);
    const std::vector<BackupEntry> existing = List();
    // Example: the newest backup is at 19.500 with sequence 1 and the clock says 19.200; the new
    // one becomes 19.500 with sequence 2.
    if (!existing.empty() && !(entry.time > existing.front().time)) {
        entry.time = existing.front().time;
        entry.sequence = existing.front().sequence + 1;
    }
    return entry;
}

BackupEntry Backups::NextCandidate(BackupEntry entry)
{
    // Past the largest sequence a name holds, a millisecond later still sorts after.
    if (entry.sequence >= kMaxSequence) {
        // Example: 19.123Z-99999 is followed by 19.124Z without a number.
        entry.time += std::chrono::milliseconds(1);
        entry.sequence = 1;
    } else {
        ++entry.sequence;
    }
    return entry;
}

std::optional<BackupEntry> Backups::CreateNew(std::string_view content, std::string_view converterVersion,
                                              std::chrono::system_clock::time_point now, BackupError& error) const
{
    // The file is created only where no file is: a writer that chose the same name at the
    // same moment (another program, another nubrelctl), or a file that a listing does not
    // show, moves this one on to the next name instead of being replaced by it.
    BackupEntry entry = FirstCandidate(now);
    // After a listed 99999, FirstCandidate gives 100000. ParseName refuses six digits, so a backup
    // of that name would never be listed; starting from kMaxSequence makes NextCandidate move to
    // the next millisecond instead.
    if (entry.sequence > kMaxSequence)  // a name that carries a sequence beyond any we make
        entry = NextCandidate(BackupEntry{{}, {}, entry.time, kMaxSequence});
    // The limit makes the search end even when name after name is taken; NoFreeName then reports
    // it.
    for (int attempt = 0; attempt < 1000; ++attempt, entry = NextCandidate(entry)) {
        entry.name = FileName(entry.time, entry.sequence, converterVersion);
        entry.path = m_folder + "/" + entry.name;
        bool existed = false;
        FileWriteError why;
        if (CreateFileSafely(entry.path, content, why, &existed))
            return entry;
        // Only a taken name leads to another attempt. Any other failure ends the search and hands
        // its cause to the caller.
        if (!existed) {
            error = {.kind = BackupError::Kind::CannotWrite, .write = std::move(why)};
            return std::nullopt;
        }
    }
    error = {.kind = BackupError::Kind::NoFreeName, .folder = m_folder};
    return std::nullopt;
}

std::optional<BackupEntry> Backups::RestoreTarget(std::string* error) const
{
    BackupError why;
    std::optional<BackupEntry> target = RestoreTarget(why);
    if (!target && error)
        *error = why.Describe();
    return target;
}

std::optional<BackupEntry> Backups::RestoreTarget(BackupError& error) const
{
    using Kind = BackupError::Kind;
    auto fail = [&error](BackupError why) {
        error = std::move(why);
        return std::nullopt;
    };
    const std::vector<BackupEntry> all = List();
    if (all.empty())
        return fail({.kind = Kind::NoBackups, .folder = m_folder});
    // The backup may hold out-of-range values that came from the converter, and these must not
    // stop a restore.
    const ConfigFileResult newest = ReadConfigFile(all.front().path, {.anyRecordValue = true});
    // An unreadable newest backup is an error instead of a reason to try the next one: its header
    // decides which step to take, and skipping it would silently go back too far.
    if (!newest.ok())
        return fail({.kind = Kind::NewestUnreadable, .name = all.front().name, .path = all.front().path, .read = newest.error});
    if (newest.document->backupBefore != "restore")
        return all.front();

    // That restore did not finish: what it was writing is still to be written.
    if (std::optional<BackupEntry> unfinished = UnfinishedRestore(all.front()))
        return unfinished;

    // The last write restored backup T: step back past it.
    const std::optional<BackupEntry> restored = ParseName(newest.document->backupRestoring);
    // Only the time and sequence in T's name are needed below, so stepping back works even if T's
    // file has since been removed.
    if (!restored)
        return fail({.kind = Kind::RestoreOfNoBackup, .name = all.front().name,
                     .restoring = newest.document->backupRestoring});
    // The list is newest first, so the first entry older than T is the closest one. With D, C, B,
    // A and D taken before restoring B, the loop passes D, C and B itself and returns A.
    for (const BackupEntry& entry : all) {
        if (restored->NewerThan(entry))
            return entry;
    }
    return fail({.kind = Kind::NothingOlder, .name = restored->name});
}

namespace {
// LastRestore compares the whole first line with this, so a record with another number at the end
// is treated as no record.
constexpr const char* kRestoreRecordMagic = "nubrel-restore-record 1";
}  // namespace

bool Backups::RecordRestore(const RestoreRecord& record, std::string* error) const
{
    BackupError why;
    if (RecordRestore(record, why))
        return true;
    if (error)
        *error = why.Describe();
    return false;
}

bool Backups::RecordRestore(const RestoreRecord& record, BackupError& error) const
{
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    // LastRestore reads these four lines by position, so their order and keys must change in both
    // places together.
    const std::string text = std::string(kRestoreRecordMagic) + "\nbackup " + record.backup + "\nrestoring " +
                             record.restoring + "\nfinished " + (record.finished ? "yes" : "no") + "\n";
    FileWriteError why;
    if (WriteFileSafely(m_folder + "/" + kRestoreRecordName, text, why))
        return true;
    error = {.kind = BackupError::Kind::CannotWrite, .write = std::move(why)};
    return false;
}

std::string BackupError::Describe(Language language) const
{
    const bool en = language == Language::English;
    switch (kind) {
    case Kind::None:
        break;
    case Kind::NoFolder:
        // The std::string around the first literal is needed for + to join text; two char pointers
        // cannot be added.
        return en ? std::string("no folder for backups: neither XDG_STATE_HOME nor ") + kLocalStateVariable +
                        " is set to an absolute path"
                  : std::string("バックアップを置くフォルダーがありません (XDG_STATE_HOME も ") + kLocalStateVariable +
                        " も絶対パスで設定されていません)";
    case Kind::CannotMakeFolder:
        return en ? "cannot create the backup folder " + folder + ": " + system
                  : "バックアップのフォルダー " + folder + " を作れません (" + system + ")";
    case Kind::NoFreeName:
        return en ? "cannot find a free backup name in " + folder
                  : folder + " にバックアップの空いている名前が見つかりません";
    case Kind::CannotWrite:
        return write.Describe(language);
    case Kind::NoBackups:
        return en ? "no backups in " + folder : folder + " にバックアップがありません";
    case Kind::NewestUnreadable:
        return en ? "the newest backup cannot be read: " + read.Describe(path) + "; name a backup to restore"
                  : "いちばん新しいバックアップを読めません: " + read.Describe(path, language) +
                        "。戻すバックアップを名前で指定してください";
    case Kind::RestoreOfNoBackup:
        return en ? "the newest backup " + name + " was taken before restoring \"" + restoring +
                        "\", which is no backup name; name a backup to restore"
                  : "いちばん新しいバックアップ " + name + " は「" + restoring +
                        "」を戻す前に取られましたが、それはバックアップの名前ではありません。戻すバックアップを名前で指定してください";
    case Kind::NothingOlder:
        return en ? "no backup is older than " + name + ", which the last restore brought back"
                  : "前回の復元で戻した " + name + " より古いバックアップはありません";
    }
    // Reached for Kind::None. The switch has no default, so that compilers which check enum
    // switches can point out a new Kind without a message.
    return {};
}

std::optional<RestoreRecord> Backups::LastRestore() const
{
    constexpr std::size_t kMaxRecord = 16 * 1024;  // a few short lines
    std::string text;
    if (!ReadFileLimited(m_folder + "/" + kRestoreRecordName, kMaxRecord, text))
        return std::nullopt;
    RestoreRecord record;
    std::size_t at = 0;
    int line = 0;
    bool finishedSeen = false;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string_view value(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        // After a final newline at equals the size and the loop ends, so no empty fifth line is
        // seen. A last line without a newline is read too.
        at = end == std::string::npos ? text.size() : end + 1;
        auto field = [&](std::string_view key) -> std::optional<std::string> {
            // The size test guards the index after it. Everything past the one space is the value,
            // so a path with spaces stays whole.
            if (value.substr(0, key.size()) != key || value.size() <= key.size() || value[key.size()] != ' ')
                return std::nullopt;
            return std::string(value.substr(key.size() + 1));
        };
        switch (line++) {
        case 0:
            if (value != kRestoreRecordMagic)
                return std::nullopt;
            break;
        case 1:
            if (auto v = field("backup"))
                record.backup = *v;
            else
                return std::nullopt;
            break;
        case 2:
            if (auto v = field("restoring"))
                record.restoring = *v;
            else
                return std::nullopt;
            break;
        case 3:
            if (auto v = field("finished"); v && (*v == "yes" || *v == "no")) {
                record.finished = *v == "yes";
                finishedSeen = true;
            } else {
                return std::nullopt;
            }
            break;
        default:
            return std::nullopt;
        }
    }
    // The fourth line is reached only when the three before it were accepted, so this one flag
    // shows that the record is complete. A record cut short or empty gives nothing.
    if (!finishedSeen)
        return std::nullopt;
    return record;
}

std::optional<BackupEntry> Backups::UnfinishedRestore(const BackupEntry& newest) const
{
    // Only a record for this very backup counts: a backup from a program that kept no
    // record, or a record left over from an earlier restore, says nothing about this one.
    const std::optional<RestoreRecord> record = LastRestore();
    if (!record || record->finished || record->backup != newest.name)
        return std::nullopt;
    // The record holds a path, while ParseName takes a bare file name.
    std::optional<BackupEntry> entry = ParseName(fs::path(record->restoring).filename().string());
    std::error_code ec;
    // When the file is gone there is nothing to write again, and RestoreTarget goes on to step
    // back past T.
    if (!entry || !fs::is_regular_file(record->restoring, ec))
        return std::nullopt;
    // The recorded path is used instead of one built from the backup folder, so a backup restored
    // from elsewhere is found again.
    entry->path = record->restoring;
    return entry;
}
