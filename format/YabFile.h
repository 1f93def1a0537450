// SPDX-License-Identifier: GPL-2.0-or-later
// Thumb-shift layout files as the software thumb-shift emulators read them ("yab" files):
// the three kana maps to and from the sections [シフト無し], [左親指シフト] and [右親指シフト],
// each four comma-separated rows of up to 13 cells, one cell per key of a Japanese PC
// keyboard's four character rows, left to right.
//
// Grid position to converter key: row r, column c is the c-th key of the kana pages' row r
// (config_names::kKanaRows); the places past the end of a kana page row have no converter
// key. Reading takes UTF-16 with a byte-order mark (either byte order), UTF-8 with a
// byte-order mark, or Shift-JIS (code page 932); writing gives UTF-16LE with a byte-order
// mark and CRLF line ends.
//
// Files as the emulators keep them: a line whose first non-blank character is ";" is a
// comment (the first one of a file usually names the layout), blanks (space, tab and the
// full-width space) around a cell do not count, a cell may stand in single or double
// quotes, and sections other than the three kana ones (the romaji and alphanumeric
// sections) are not read. A cell that writes a kana in another form with the same meaning
// (the full-width or ASCII hyphen-minus for the converter's hyphen, hiragana "ゔ" for "ヴ",
// a decomposed voiced kana) is read as the converter's glyph and noted once per file.
//
// Import is checked whole before anything is applied. A file that cannot be read as a whole
// (undecodable or mixed encodings, UTF-8 or UTF-16 without a byte-order mark, lines ending
// in CR alone, a section missing or twice, a section without exactly four rows, a row of
// more than 13 cells) applies nothing. Otherwise every cell is checked: a cell with a
// character the converter has no kana code for, a romaji spelling instead of a kana, or a
// character in a place with no converter key is reported by section, row and column and
// leaves its key as it is; every other key takes the file's kana.
//
// Export writes what the common emulators expect to find: a ";" line naming the
// configuration, the romaji sections (the kana spelled as the configuration's romaji table
// spells them), the alphanumeric sections (what the keys type without the kana mode, as
// the key remap table sends them), then the three kana sections; every row has the full
// 13, 12, 12 and 11 cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ConfigImage.h"
#include "format/ErrorText.h"

// The section names, in map order: no thumb, left thumb, right thumb (UTF-8).
inline constexpr std::array<std::string_view, kThumbMapCount> kYabSections{"シフト無し", "左親指シフト",
                                                                          "右親指シフト"};
inline constexpr std::size_t kYabRowCount = 4;
inline constexpr std::size_t kYabMaxColumns = 13;
// The cells written per row: the four character rows of a Japanese PC keyboard.
inline constexpr std::array<std::size_t, kYabRowCount> kYabRowWidths{13, 12, 12, 11};
// The cell text for "no kana" (kana code 1); an empty cell and "無し" read the same.
inline constexpr std::string_view kYabNone = "無";

// The thumb-map slot of the converter key at grid row and column (both 0-based), or
// nothing where the converter has no kana key.
std::optional<std::uint8_t> YabSlotAt(std::size_t row, std::size_t column);

// Decodes Shift-JIS (code page 932) bytes; every byte that begins no character must give
// one U+FFFD. The model has no codec of its own: the caller passes the platform's.
using Cp932Decoder = std::function<std::u16string(std::string_view bytes)>;

// What is wrong with a layout file, or worth a note.
enum class YabProblemKind {
    // The file as a whole: nothing applies.
    Utf16WithoutMark,    // UTF-16 without a byte-order mark
    Utf8WithoutMark,     // UTF-8 without a byte-order mark
    CrLineEnds,          // lines end in CR alone
    OddUtf16Length,      // UTF-16 with an odd number of bytes
    BrokenUtf8,          // a UTF-8 file with bytes that are no UTF-8 character
    BrokenUtf16,         // at line and column: a broken surrogate pair or a NUL
    Utf8LineInShiftJis,  // at line and column
    BrokenShiftJis,      // at line and column: bytes that are no Shift-JIS character
    SectionAgain,        // the section of map again at line; firstLine the first
    TooManyCells,        // count cells in a row; trailingComma when the extra cells are empty
    NoSection,           // map's section is missing
    RowCount,            // map's section has count rows
    // One cell: its key keeps what it had.
    NoConverterKey,      // text in a place with no converter key
    DigitElsewhere,      // key cannot type text, a digit
    Romaji,              // text is romaji, on key
    NoKana,              // the converter has no kana text, on key
    // Notes.
    ReadAsGlyphs,        // folds: cells read as the converter's glyphs
    CannotCarry,         // export: key holds text, which a layout file cannot carry
};

// Cells written in another form read as the converter's glyph.
struct YabFold {
    std::string written{};  // UTF-8
    std::string read{};
    bool decomposed = false;  // a kana and a combining sound mark
    std::size_t cells = 0;
    bool operator==(const YabFold&) const = default;
};

struct YabProblem {
    YabProblemKind kind = YabProblemKind::NoKana;
    std::size_t line = 0;    // 1-based line of the file; 0 for the file as a whole
    int map = -1;            // 0..2 when the problem lies in a section
    std::size_t row = 0;     // 1..4 within the section; 0 when not about a row
    std::size_t column = 0;  // 1..13; 0 when not about a cell
    std::string text{};        // the cell at fault (UTF-8); for CannotCarry what the key holds
    std::string key{};         // the caption of the key the cell is for
    std::size_t count = 0;   // TooManyCells, RowCount
    std::size_t firstLine = 0;  // SectionAgain
    bool trailingComma = false;  // TooManyCells
    std::vector<YabFold> folds{};  // ReadAsGlyphs

    // The problem alone, without source and place.
    std::string What(Language language = Language::English) const;
    // "SOURCE:LINE: [SECTION] row R column C: what" (the parts that apply), in English.
    std::string Describe(std::string_view source) const;
    // The same in a language: Japanese gives "SOURCE: LINE 行目: [SECTION] R 段目 C 列目: what".
    std::string Describe(std::string_view source, Language language) const;
};

struct YabImport {
    // False when the file cannot be read as a whole: then nothing applies.
    bool readable = false;
    std::string encoding;  // "UTF-16LE", "UTF-16BE", "UTF-8" or "Shift-JIS" once recognised
    std::vector<YabProblem> problems;
    // What was read in another form than written (variant glyphs), once per file; not a
    // problem: the cells apply.
    std::vector<YabProblem> notes;
    // The kana code the file gives each converter key, per map and slot; nothing for the
    // slots without a key and for the cells that were reported.
    std::array<std::array<std::optional<std::uint8_t>, kThumbMapSize>, kThumbMapCount> kana{};
};

YabImport ReadYab(std::string_view bytes, const Cp932Decoder& decodeCp932);

// Puts the checked kana of a readable import into the image's three maps; an unreadable
// import changes nothing. Gives the number of image bytes changed.
std::size_t ApplyYab(const YabImport& import, ConfigImage& image);

struct YabExport {
    std::string bytes;  // the file: UTF-16LE with byte-order mark, CRLF line ends
    // Keys whose kana a yab file cannot carry (kana code 0, a code without a kana, the
    // key's own character on a key other than a digit): written as "無", which reads back
    // as kana code 1.
    std::vector<YabProblem> notes;
};

// name goes on the first line, after ";": the configuration's file name or the converter's
// version text.
YabExport FormatYab(const ConfigImage& image, std::string_view name);

// What a PC key (usage code) types on a Japanese keyboard without the kana mode, plain and
// with Shift, as the full-width characters layout files use; empty where it types no
// character.
struct YabTyped {
    std::string plain;
    std::string shifted;
};
YabTyped TypedBy(std::uint8_t usage);

// The device key code of the kana key at a thumb-map slot: the key whose legend is the
// kana pages' caption; nothing for a slot without a kana key.
std::optional<std::uint8_t> KanaKeyDeviceCode(std::uint8_t slot);

// The usage code the kana key at a slot sends under the image's key remap table.
std::optional<std::uint8_t> KanaKeySends(const ConfigImage& image, std::uint8_t slot);
