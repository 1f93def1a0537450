// SPDX-License-Identifier: GPL-2.0-or-later
// Every wording of the file format errors, Japanese and English side by side. The English is
// what nubrelctl has always printed; the Japanese is what the window shows.
#include "format/ErrorText.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "format/ConfigFile.h"
#include "format/ConfigFileSyntax.h"
#include "model/ConfigNames.h"
#include "format/SafeFile.h"
#include "model/Utf8.h"
#include "format/YabFile.h"

namespace {

// Any language other than English gets the Japanese wording.
bool En(Language language)
{
    return language == Language::English;
}

std::string Num(std::int64_t n)
{
    return std::to_string(n);
}

// ---------------------------------------------------------------------------------------
// Files that cannot be read

std::string FileText(const FileReadError& e, Language l)
{
    using Kind = FileReadError::Kind;
    using Thing = FileReadError::Thing;
    // The text names no path; whoever shows it has to add one. In the failing cases e.system
    // carries the reason that goes into the message.
    switch (e.kind) {
    case Kind::None:
        break;
    // Missing and CannotOpen read the same in English; only the Japanese wording tells them apart.
    case Kind::Missing:
        return En(l) ? "cannot open it: " + e.system : "ファイルがありません (" + e.system + ")";
    case Kind::CannotOpen:
        return En(l) ? "cannot open it: " + e.system : "開けません (" + e.system + ")";
    case Kind::CannotRead:
        return En(l) ? "cannot read it: " + e.system : "読み取れません (" + e.system + ")";
    case Kind::NotAFile:
        switch (e.thing) {
        case Thing::Folder: return En(l) ? "it is a folder, not a file" : "フォルダーです。ファイルではありません";
        case Thing::Pipe: return En(l) ? "it is a pipe (FIFO), not a file" : "パイプ (FIFO) です。ファイルではありません";
        case Thing::Device: return En(l) ? "it is a device, not a file" : "デバイスです。ファイルではありません";
        case Thing::Socket: return En(l) ? "it is a socket, not a file" : "ソケットです。ファイルではありません";
        case Thing::Other: break;
        }
        // Reached for Thing::Other, which leaves the inner switch without returning.
        return En(l) ? "it is not a regular file" : "通常のファイルではありません";
    case Kind::TooLarge:
        return En(l) ? "too large (over " + std::to_string(e.limit) + " bytes)"
                     : "大きすぎます (" + std::to_string(e.limit) + " バイトを超えています)";
    }
    // Kind::None ends here, so an empty text stands for no error.
    return {};
}

// ---------------------------------------------------------------------------------------
// Files that cannot be written

// What a path that is not a file is: "a folder" in English, "フォルダーです" in Japanese.
std::string ThingText(FileReadError::Thing thing, Language l)
{
    using Thing = FileReadError::Thing;
    // These are fragments for the caller to build a sentence around. Thing::Other gives an empty
    // text, which the caller must test for and replace with its own general wording.
    switch (thing) {
    case Thing::Folder: return En(l) ? "a folder" : "フォルダーです";
    case Thing::Pipe: return En(l) ? "a pipe (FIFO)" : "パイプ (FIFO) です";
    case Thing::Device: return En(l) ? "a device" : "デバイスです";
    case Thing::Socket: return En(l) ? "a socket" : "ソケットです";
    case Thing::Other: break;
    }
    return {};
}

// Unlike the read error's text, this one starts with the path itself, so a caller need not put it
// in front.
std::string FileText(const FileWriteError& e, Language l)
{
    using Kind = FileWriteError::Kind;
    // The English verb belongs to the opening, while the Japanese one comes at the end of the
    // sentence; the Japanese opening is therefore the path alone.
    const std::string head = En(l) ? "cannot write " + e.path : e.path;
    switch (e.kind) {
    case Kind::None:
        break;
    case Kind::CannotWrite:
        return En(l) ? head + ": " + e.system : head + ": 書き込めません (" + e.system + ")";
    case Kind::Changed:
        return En(l) ? head + ": it changed while it was opened"
                     : head + ": 開く間にほかのプログラムが変えたため、書き込めません";
    // Here e.other is the file that holds the complete new content. The message has to name it, as
    // the target may be only partly rewritten and the user needs the other file to recover.
    case Kind::InPlaceFailed:
        return En(l) ? head + " (a file with several hard links, rewritten in place): " + e.system +
                           "; its full new content is in " + e.other
                     : head + ": 書き込めません (" + e.system + ")。ハードリンクが複数あるため、その場で書き直す途中でした。新しい内容の全体は " +
                           e.other + " にあります";
    // Here e.other is the target of the link, not a file with saved content as in the case above.
    case Kind::DanglingLink:
        return En(l) ? head + ": it is a symbolic link to " + e.other + ", which does not exist (write to " + e.other +
                           " itself to create it)"
                     : head + ": ない " + e.other + " を指すシンボリックリンクです (作るには " + e.other +
                           " そのものに書き込んでください)";
    case Kind::NotAFile: {
        const std::string thing = ThingText(e.thing, l);
        // The bracket opened before "nothing was written" is closed by either branch of
        // streamAllowed. A folder where a stream is allowed gives: it is a folder, not a file
        // (nothing was written; "-" writes to standard output).
        if (En(l))
            return head + ": it is " + (thing.empty() ? "not a regular file" : thing + ", not a file") +
                   " (nothing was written" + (e.streamAllowed ? "; \"-\" writes to standard output)" : ")");
        return head + ": " + (thing.empty() ? "通常のファイルではありません" : thing + "。ファイルではありません") +
               " (何も書き込んでいません" + (e.streamAllowed ? "。「-」は標準出力に書き込みます)" : ")");
    }
    case Kind::ReadOnly:
        return En(l) ? head + ": it is read-only for you (nubrelctl --force replaces it)"
                     : head + ": 読み取り専用のため、書き込めません";
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Configuration files

constexpr std::size_t kShownCharacters = 60;

// A text from the file as a message shows it: quoted, cut to 60 characters ("…" marks the
// cut), and with its code points spelled out where it holds a character one cannot see, so
// that a decomposed "が" does not look like a valid name refused.
std::string Shown(std::string_view text)
{
    // end counts bytes but moves a whole character at a time, so valid UTF-8 is never cut inside a
    // character: of 70 kana at 3 bytes each, 180 of 210 bytes are kept. The minimum step of 1
    // keeps end moving if the decoder reports a length of 0; otherwise the rest of the text would
    // be lost from the message.
    std::size_t end = 0;
    for (std::size_t count = 0; end < text.size() && count < kShownCharacters; ++count)
        end += std::max<std::size_t>(1, DecodeUtf8At(text, end).length);
    const std::string_view part = text.substr(0, end);
    // The cut mark is added before quoting, so it stands inside the quote marks. A text of exactly
    // 60 characters ends at text.size() and gets no mark.
    std::string shown = end < text.size() ? config_file::Quote(std::string(part) + "…") : config_file::Quote(part);
    // Only the part shown is examined, so an invisible character after the cut does not bring out
    // the code points. The second mark says that their list is cut as well.
    if (HasInvisibleCharacters(part))
        shown += " (" + SpelledCodePoints(part) + (end < text.size() ? " …" : "") + ")";
    return shown;
}

// The English words carry their article because WrongType sets them straight into "must be ...,
// not ...". ConfigValueType::Nothing leaves the switch and takes the wording at the end.
std::string TypeText(ConfigValueType type, Language l)
{
    using T = ConfigValueType;
    switch (type) {
    case T::Nothing: break;
    case T::Table: return En(l) ? "a table" : "表";
    case T::List: return En(l) ? "a list" : "リスト";
    case T::Text: return En(l) ? "a text" : "文字列";
    case T::Number: return En(l) ? "a number" : "数";
    case T::Fraction: return En(l) ? "a fractional number" : "小数";
    case T::Boolean: return En(l) ? "true or false" : "true か false";
    case T::Date: return En(l) ? "a date" : "日付";
    case T::Time: return En(l) ? "a time" : "時刻";
    case T::DateTime: return En(l) ? "a date and time" : "日時";
    case T::KeyNameOrNumber: return En(l) ? "a key name or a number" : "キーの名前か数";
    case T::KanaOrNumber: return En(l) ? "a kana or a number" : "かなか数";
    }
    return En(l) ? "nothing" : "値なし";
}

// Builds the words that name the place of a bad value, to start or sit inside a sentence of
// ConfigText. Names from tables go through Quote and so look as they do in the file, as in key
// "A"; a section keeps its brackets in both languages.
std::string SubjectText(const ConfigSubject& s, Language l)
{
    using K = ConfigSubject::Kind;
    const std::string quoted = config_file::Quote(s.name);
    switch (s.kind) {
    case K::Entry: return En(l) ? s.name : "「" + s.name + "」";
    case K::Section: return "[" + s.name + "]";
    case K::Row: return En(l) ? "row " + quoted : "行 " + quoted;
    case K::Key: return En(l) ? "key " + quoted : "キー " + quoted;
    case K::Slot: return En(l) ? "slot " + quoted : "位置 " + quoted;
    case K::RomajiKana: return En(l) ? quoted : "ローマ字表の " + quoted;
    }
    return s.name;
}

// Gives a bare noun, since UnknownEntry puts "unknown" in front of it and the quoted name behind
// it.
std::string EntryText(ConfigEntryKind kind, Language l)
{
    switch (kind) {
    case ConfigEntryKind::Name: return En(l) ? "name" : "名前";
    case ConfigEntryKind::DeviceKey: return En(l) ? "device key" : "キー";
    case ConfigEntryKind::ThumbMap: return En(l) ? "kana map" : "かな配列";
    case ConfigEntryKind::KeyboardRow: return En(l) ? "keyboard row" : "キーボードの行";
    case ConfigEntryKind::Slot: return En(l) ? "slot" : "位置";
    case ConfigEntryKind::Kana: return En(l) ? "kana" : "かな";
    }
    return {};
}

// Starts with a space, so it can be appended directly to a finished sentence.
std::string FillHint(Language l)
{
    return En(l) ? " (nubrelctl load --fill-factory takes factory values for what a file leaves out)"
                 : " (nubrelctl load --fill-factory では、ファイルにない項目を工場出荷時の値にします)";
}

// Gives the message without source or line, which Describe puts in front. What a field means
// depends on the kind: e.value may be a version, a count or a byte, and e.high a limit, an exact
// count or a bit mask. A new kind needs a case here and its fields filled to match.
std::string ConfigText(const ConfigFileError& e, Language l)
{
    using K = ConfigFileErrorKind;
    const std::string subject = SubjectText(e.subject, l);
    const std::string format = config_file::Quote(kConfigFormatName);
    const std::string version = std::to_string(kConfigFormatVersion);
    switch (e.kind) {
    case K::Missing:
    case K::Unreadable:
        // Both kinds pass on the nested read error, so e.file must be filled in for them; with its
        // kind left at None the message would be empty.
        return FileText(e.file, l);
    // The size is part of the wording and is not taken from the error, so a change of the limit
    // has to be made here too, in both languages.
    case K::TooLarge:
        return En(l) ? "too large for a configuration file (over 1 MiB)" : "設定ファイルとしては大きすぎます (1 MiB を超えています)";
    case K::Syntax:
        return En(l) ? e.text : "TOML として読めません: " + e.text;
    // The limit that was passed comes from e.high, but the 4 levels a configuration needs are
    // fixed text.
    case K::TooDeep:
        return En(l) ? "nested too deeply: more than " + Num(e.high) +
                           " levels of tables, lists and dotted names (a configuration needs 4)"
                     : "入れ子が深すぎます: 表、リスト、ドットでつないだ名前が " + Num(e.high) +
                           " 段を超えています (設定ファイルに要るのは 4 段です)";
    case K::ContinuedLine:
        return En(l) ? "unexpected \"" + e.text + "\" at the start of a line continued by a backslash"
                     : "バックスラッシュで続けた行が \"" + e.text + "\" で始まっています (ASCII 以外の文字では始められません)";
    case K::Duplicate:
        if (e.name.empty())
            return En(l) ? "duplicate entry: a name on this line is given earlier in the same table"
                         : "重複した項目: この行の名前は同じ表のもっと前にあります";
        if (e.section.empty())
            return En(l) ? "duplicate entry " + Shown(e.name) + " (first on line " + Num(static_cast<std::int64_t>(e.firstLine)) + ")"
                         : "重複した項目 " + Shown(e.name) + " (最初は " + Num(static_cast<std::int64_t>(e.firstLine)) + " 行目)";
        return En(l) ? "duplicate entry " + Shown(e.name) + " in [" + e.section + "] (first on line " +
                           Num(static_cast<std::int64_t>(e.firstLine)) + ")"
                     : "[" + e.section + "] の重複した項目 " + Shown(e.name) + " (最初は " +
                           Num(static_cast<std::int64_t>(e.firstLine)) + " 行目)";
    // The name and version come from the constants FormatConfigFile writes, so the header asked
    // for here is the one this program produces.
    case K::MissingHeader:
        return En(l) ? "missing header: a configuration file starts with format = " + format + " and version = " + version
                     : "ヘッダーがありません: 設定ファイルは format = " + format + " と version = " + version + " で始まります";
    case K::NotConfiguration:
        return En(l) ? "not a Nubrel configuration: format must be " + format
                     : "Nubrel の設定ファイルではありません: format は " + format + " です";
    case K::BadVersion:
        return En(l) ? "unknown format version: version must be a whole number from 1"
                     : "形式の版が不明です: version は 1 以上の整数です";
    // e.value is the version found in the file; the number in brackets is the program's own.
    case K::NewerVersion:
        return En(l) ? "the file has format version " + Num(e.value) + ", newer than this program reads (" + version +
                           "); use a newer Nubrel"
                     : "ファイルの形式の版 " + Num(e.value) + " は、このプログラムが読める版 (" + version +
                           ") より新しいものです。新しい Nubrel を使ってください";
    // The names are listed by hand in both languages and do not follow the constants in
    // ConfigFileSyntax.h.
    case K::UnknownTopLevel:
        return En(l) ? "unknown name " + Shown(e.name) +
                           " (a configuration has format, version, converter, saved, [function], [keys], [kana] and [romaji])"
                     : "不明な名前 " + Shown(e.name) +
                           " (設定ファイルにあるのは format, version, converter, saved, [function], [keys], [kana], [romaji] です)";
    // For a device key Foo in keys this gives: unknown device key "Foo" in [keys]. The name goes
    // through Shown, so a long one is cut and one with invisible characters is spelled out.
    case K::UnknownEntry:
        return En(l) ? "unknown " + EntryText(e.entry, l) + " " + Shown(e.name) + " in [" + e.section + "]"
                     : "[" + e.section + "] の不明な" + EntryText(e.entry, l) + " " + Shown(e.name);
    case K::MissingEntry:
        return En(l) ? "[" + e.section + "] lacks " + Shown(e.name) + FillHint(l)
                     : "[" + e.section + "] に " + Shown(e.name) + " がありません" + FillHint(l);
    case K::MissingSection:
        return En(l) ? "the file has no [" + e.section + "] section" + FillHint(l)
                     : "[" + e.section + "] の節がありません" + FillHint(l);
    // The subject opens the sentence and both types follow, for example: key "A" must be a key
    // name or a number, not a list.
    case K::WrongType:
        return En(l) ? subject + " must be " + TypeText(e.expected, l) + ", not " + TypeText(e.found, l)
                     : subject + " は" + TypeText(e.expected, l) + "で書きます (" + TypeText(e.found, l) + "ではなく)";
    // Both bounds are inclusive and all three numbers are decimal: with a value of 300 and bounds
    // 0 and 255 the message ends in "is 300, must be 0..255".
    case K::OutOfRange:
        return En(l) ? "value out of range: " + subject + " is " + Num(e.value) + ", must be " + Num(e.low) + ".." + Num(e.high)
                     : "値が範囲外です: " + subject + " が " + Num(e.value) + " です。" + Num(e.low) + ".." + Num(e.high) +
                           " で書きます";
    // e.high carries the permitted mask here, not an upper bound. Both numbers are narrowed to one
    // byte before they are written in hexadecimal, so they must lie within 0..255 or the message
    // would show a different value.
    case K::BitsOutsideMask: {
        const std::string mask = config_names::Hex(static_cast<std::uint8_t>(e.high));
        const std::string value = config_names::Hex(static_cast<std::uint8_t>(e.value));
        return En(l) ? "value out of range: " + subject + " may set only the bits " + mask + ", not " + value
                     : "値が範囲外です: " + subject + " で立てられるのはビット " + mask + " だけです (" + value + " ではなく)";
    }
    // e.text is the refused value and the subject is the key it was given to; in the unknown entry
    // case the refused name itself is in e.name.
    case K::UnknownKeyName:
        return En(l) ? "unknown key name " + Shown(e.text) + " for " + subject +
                           " (a key without a name is written as a number, e.g. 0xE4)"
                     : subject + " の不明なキーの名前 " + Shown(e.text) + " (名前のないキーは 0xE4 のように数で書きます)";
    case K::UnknownKana:
        return En(l) ? "unknown kana " + Shown(e.text) + " for " + subject +
                           " (a code without a kana is written as a number, e.g. 0x00)"
                     : subject + " の不明なかな " + Shown(e.text) + " (かなのないコードは 0x00 のように数で書きます)";
    case K::UnknownKeyboardType:
        return En(l) ? "unknown keyboard type " + Shown(e.text) + " (テンキー無し, 拡張キー無し, フルキーボード, or a number)"
                     : "不明なキーボードの種類 " + Shown(e.text) + " (テンキー無し、拡張キー無し、フルキーボードか数)";
    // The glyph is refused but the number is accepted, which fits the writer: KanaValue falls back
    // to the number when a code has no glyph in its slot.
    case K::DigitElsewhere:
        return En(l) ? subject + " cannot type " + Shown(e.text) +
                           ": a digit comes only from its own key (the code 2 elsewhere is written 0x02)"
                     : subject + " では " + Shown(e.text) +
                           " を入力できません: 数字はその数字のキーでだけ入力します (ほかのキーのコード 2 は 0x02 と書きます)";
    // e.high is the exact number of kana the row needs, so a row that is too short is reported as
    // well as one that is too long.
    case K::RowLength:
        return En(l) ? subject + " has " + Num(e.value) + " kana, one per key: " + Num(e.high)
                     : subject + " のかなが " + Num(e.value) + " 個です。キーごとに 1 個、" + Num(e.high) + " 個書きます";
    // Here e.high is a maximum, unlike in the row case above: fewer keys than the slot holds are
    // fine.
    case K::RomajiTooLong:
        return En(l) ? subject + " has " + Num(e.value) + " keys; its slot holds " + Num(e.high)
                     : subject + " のキーが " + Num(e.value) + " 個です。入るのは " + Num(e.high) + " 個までです";
    // The example has the form FormatTime writes, where Z is the offset.
    case K::SavedNotATime:
        return En(l) ? "saved must be a date and time with its offset, e.g. 2026-01-31T09:15:00Z"
                     : "saved は 2026-01-31T09:15:00Z のように時差の付いた日時で書きます";
    }
    // Each case above returns, so only a kind without a case gets here and gives an empty text.
    return {};
}

// "SOURCE:LINE: " in English, "SOURCE: LINE 行目: " in Japanese; no line where there is none.
std::string Where(std::string_view source, std::size_t line, Language l)
{
    std::string out(source);
    if (line != 0)
        out += En(l) ? ":" + std::to_string(line) : ": " + std::to_string(line) + " 行目";
    return out + ": ";
}

// ---------------------------------------------------------------------------------------
// Layout files

std::string SectionName(int map)
{
    // map is used as an index without a check, so it must be a valid section number. A negative
    // one would turn into a huge index in the cast, which is why YabProblem::Describe tests it
    // first.
    return "[" + std::string(kYabSections[static_cast<std::size_t>(map)]) + "]";
}

// Lists UTF-16 units, so a character above U+FFFF appears as its two surrogates: U+1F600 gives
// "U+D83D U+DE00". A decomposed が gives "U+304B U+3099".
std::string CodePoints(std::string_view utf8)
{
    std::string out;
    for (const char16_t c : Utf8ToUtf16(utf8)) {
        // A unit is at most 0xFFFF, so "U+", four digits and the terminator take 7 of the 8 bytes.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
        out += out.empty() ? "" : " ";
        out += buffer;
    }
    return out;
}

// Puts all folds into one message instead of one each. A decomposed が found once gives, after the
// opening words: "が" (decomposed: U+304B U+3099) as "が" (1 cell).
std::string FoldsText(const std::vector<YabFold>& folds, Language l)
{
    std::string what = En(l) ? "read as the converter's glyphs:" : "変換器の文字として読みました:";
    // The first fold follows the colon after a space; the end of the loop switches to a comma for
    // the folds after it.
    const char* separator = " ";
    for (const YabFold& fold : folds) {
        what += separator;
        // Appended piece by piece: "x" + std::string temporaries trip GCC 12's -Wrestrict
        // false positive (GCC bug 105329) in the mingw build.
        what += '"';
        what += fold.written;
        what += '"';
        // A decomposed text looks the same on screen as the glyph it was read as, so without the
        // code points the message would seem to say that a character was read as itself.
        if (fold.decomposed) {
            what += En(l) ? " (decomposed: " : " (分解した形: ";
            what += CodePoints(fold.written);
            what += ')';
        }
        // The word order differs: English puts "as" before the glyph, while Japanese needs を
        // before it and として after it.
        what += En(l) ? " as \"" : " を \"";
        what += fold.read;
        what += '"';
        what += En(l) ? "" : " として";
        // Only English needs a singular; the Japanese counter is the same for any number.
        if (En(l)) {
            what += fold.cells == 1 ? std::string(" (1 cell)") : " (" + std::to_string(fold.cells) + " cells)";
        } else {
            what += " (";
            what += std::to_string(fold.cells);
            what += " セル)";
        }
        separator = En(l) ? ", " : "、";
    }
    return what;
}

// Gives the message without its place; Describe adds source, line, section, row and column. The
// three texts below are prepared for all kinds, though a kind uses only those that apply: count is
// cells for TooManyCells and rows for RowCount.
std::string YabText(const YabProblem& p, Language l)
{
    using K = YabProblemKind;
    const std::string cell = "\"" + p.text + "\"";
    const std::string key = "\"" + p.key + "\"";
    const std::string count = std::to_string(p.count);
    switch (p.kind) {
    case K::Utf16WithoutMark:
        return En(l) ? "the file is UTF-16 without a byte-order mark, which does not tell its byte order: save it as "
                       "UTF-16 (with a byte-order mark) or Shift-JIS"
                     : "バイト順マークのない UTF-16 で、バイト順がわかりません。UTF-16 (バイト順マーク付き) か Shift-JIS "
                       "で保存してください";
    case K::Utf8WithoutMark:
        return En(l) ? "the file is UTF-8 without a byte-order mark, which cannot be told from Shift-JIS: save it as "
                       "UTF-16 or Shift-JIS"
                     : "バイト順マークのない UTF-8 で、Shift-JIS と見分けられません。UTF-16 か Shift-JIS で保存してください";
    case K::CrLineEnds:
        return En(l) ? "the lines end in CR alone: save the file with CRLF or LF line ends"
                     : "行末が CR だけです。行末を CRLF か LF にして保存してください";
    case K::OddUtf16Length:
        return En(l) ? "the file is not UTF-16 throughout: it has an odd number of bytes"
                     : "ファイル全体は UTF-16 ではありません: バイト数が奇数です";
    case K::BrokenUtf8:
        return En(l) ? "the file begins as UTF-8 but has bytes that are no UTF-8 character: mixed encodings?"
                     : "UTF-8 で始まるファイルに UTF-8 の文字でないバイトがあります。文字コードが混ざっていませんか?";
    case K::BrokenUtf16:
        return En(l) ? "not UTF-16 text (a broken surrogate pair or a NUL character): mixed encodings?"
                     : "UTF-16 の文字ではありません (壊れたサロゲートペアか NUL 文字)。文字コードが混ざっていませんか?";
    case K::Utf8LineInShiftJis:
        return En(l) ? "this line is UTF-8, the file Shift-JIS: mixed encodings (save the file as UTF-16 or Shift-JIS)"
                     : "この行は UTF-8、ファイルは Shift-JIS です。文字コードが混ざっています (UTF-16 か Shift-JIS "
                       "で保存してください)";
    case K::BrokenShiftJis:
        return En(l) ? "bytes that are no Shift-JIS character: mixed encodings?"
                     : "Shift-JIS の文字でないバイトがあります。文字コードが混ざっていませんか?";
    // firstLine is where the section was opened before; the line of the repeat is put in front by
    // Describe.
    case K::SectionAgain:
        return En(l) ? SectionName(p.map) + " again (first at line " + std::to_string(p.firstLine) + ")"
                     : SectionName(p.map) + " が 2 度目です (最初は " + std::to_string(p.firstLine) + " 行目)";
    // The limit of 13 is fixed in the wording, as are the 4 rows further down; only the count
    // comes from the problem. The hint about the comma appears only when the row ended in one,
    // since removing it is then the remedy.
    case K::TooManyCells:
        if (En(l))
            return "row of " + count + " cells; a row has at most 13" +
                   (p.trailingComma ? " (the line ends in a comma: remove it)" : "");
        return "セルが " + count + " 個の行です。1 行は 13 個までです" +
               (p.trailingComma ? std::string(" (行末のコンマを消してください)") : std::string());
    case K::NoSection:
        return En(l) ? "no section " + SectionName(p.map) : SectionName(p.map) + " の節がありません";
    case K::RowCount:
        return En(l) ? SectionName(p.map) + " has " + count + " rows; a section has 4"
                     : SectionName(p.map) + " は " + count + " 行です。節は 4 行です";
    // There is no key to name for such a place, so the cell's text alone identifies it.
    case K::NoConverterKey:
        return En(l) ? cell + " is in a place with no converter key; left out"
                     : cell + " は変換器のキーがない位置にあります。読み込みません";
    case K::DigitElsewhere:
        return En(l) ? "key " + key + " cannot type " + cell + ": a digit comes only from its own key"
                     : "キー " + key + " では " + cell + " を入力できません: 数字はその数字のキーでだけ入力します";
    // From here on "left as it is" tells the user that the key keeps the kana it had before, so a
    // refused cell does not clear it.
    case K::Romaji:
        return En(l) ? cell + " is romaji; the converter takes a kana here, key " + key + " left as it is"
                     : cell + " はローマ字です。ここにはかなを書きます。キー " + key + " は元のままにします";
    case K::NoKana:
        return En(l) ? "the converter has no kana " + cell + "; key " + key + " left as it is"
                     : "変換器に " + cell + " のかなはありません。キー " + key + " は元のままにします";
    // The only kind that takes its text from p.folds; the cell, key and count are not used.
    case K::ReadAsGlyphs:
        return FoldsText(p.folds, l);
    // This one is about writing a layout file, not reading it. p.text goes in without quote marks,
    // unlike the cells in the cases above.
    case K::CannotCarry:
        return En(l) ? "key " + key + " holds " + p.text + ", which a layout file cannot carry; written as \"無\""
                     : "キー " + key + " の " + p.text + " は配列ファイルに書けないため \"無\" にしました";
    }
    return {};
}

}  // namespace

// Without a language the text is English, the same as Describe(Language::English).
std::string FileReadError::Describe() const
{
    return FileText(*this, Language::English);
}

std::string FileReadError::Describe(Language language) const
{
    return FileText(*this, language);
}

// The path is already in the text, so no source is asked for, unlike in the Describe functions of
// the configuration and layout errors.
std::string FileWriteError::Describe(Language language) const
{
    return FileText(*this, language);
}

// For callers that show the place themselves or not at all; Describe builds on it.
std::string ConfigFileError::What(Language language) const
{
    return ConfigText(*this, language);
}

std::string ConfigFileError::Describe(std::string_view source) const
{
    return Describe(source, Language::English);
}

std::string ConfigFileError::Describe(std::string_view source, Language language) const
{
    return Where(source, line, language) + What(language);
}

std::string YabProblem::What(Language language) const
{
    return YabText(*this, language);
}

std::string YabProblem::Describe(std::string_view source) const
{
    return Describe(source, Language::English);
}

std::string YabProblem::Describe(std::string_view source, Language l) const
{
    std::string out = Where(source, line, l);
    if (map >= 0 && row != 0)
        out += SectionName(map) + " ";
    if (En(l)) {
        // The last part present closes with the colon: a row followed by a column ends in a space,
        // a row alone in ": ". The Japanese branch keeps the same rule.
        if (row != 0)
            out += "row " + std::to_string(row) + (column != 0 ? " " : ": ");
        if (column != 0)
            out += "column " + std::to_string(column) + ": ";
    } else {
        if (row != 0)
            out += std::to_string(row) + " 段目" + (column != 0 ? " " : ": ");
        if (column != 0)
            out += std::to_string(column) + " 列目: ";
    }
    return out + What(l);
}
