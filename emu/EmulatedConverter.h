// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the thumb-shift converter: its version text, its function settings
// record and its 512-byte configuration image, and the answers it gives to the five
// commands. Pure state and logic; no device I/O and no threads (EmulatorHost serves it
// on a device node). Not thread-safe: the owner serialises access.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/ConfigImage.h"
#include "model/FunctionSettings.h"

class EmulatedConverter {
public:
    // One request or reply payload: the 64 bytes after the report ID.
    using Report = std::array<std::uint8_t, 64>;

    static constexpr const char* kFactoryVersion = "NUBREL-EMU Ver1.00";
    static constexpr std::size_t kMaxVersionLength = 63;  // always zero-terminated in a reply
    // The emulator's own settings byte (record byte 2). The converter keeps it: a settings
    // write stores only bytes 3..9 and ignores request byte 2.
    static constexpr std::uint8_t kFactoryKeptByte = 0x5A;
    // Reply byte 1 of a settings write, and byte 2 of the last image-write transfer, when a
    // "nack" fault drops the acknowledgement.
    static constexpr std::uint8_t kNoAck = 0x00;

    // Factory state: the version text above, the record {kept byte, kStart* values} and
    // the default image; no fault armed, answering.
    EmulatedConverter();

    void ResetToFactory();

    // Answers one request. Gives nothing while silent. *stored (when given) tells whether
    // the request changed the stored record or image.
    //   'v'  bytes 0.. the version text, zero-terminated, zeros after it.
    //   'g'  byte 0 'g', bytes 2..9 the record.
    //   'r'  half in byte 1, block in byte 3: bytes 0..3 echo the request, bytes 4..35 are
    //        image bytes 64*block + 32*half ... ; a half or block out of range reads zeros.
    //   's'  stores record bytes 3..9 from request bytes 3..9 (request byte 2 is ignored,
    //        the converter keeps its own byte 2); reply byte 0 's', byte 1 0xA0, byte 2 the
    //        kept byte, bytes 3..9 the stored bytes.
    //   'w'  stores request bytes 4..35 at 64*block + 32*half; the reply echoes the request,
    //        with byte 2 = 0xA0 on half 1. A half or block out of range stores nothing and
    //        echoes the request with byte 2 = kNoAck.
    //   any other command: byte 0 echoes it, the rest is zero; nothing changes.
    // Faults:
    //   nack     the next settings write, or the next transfer of the image write's last
    //            half (block 7, half 1), is stored but not acknowledged (kNoAck in the
    //            acknowledgement byte); then the fault clears. Other transfers leave it armed.
    //   corrupt  the next read of the image's last half (block 7, half 1, the end of a full
    //            16-transfer read) gives image byte 511 with all bits inverted; the stored
    //            image is unchanged; then the fault clears.
    //   silent   no reply at all, and nothing is stored, until answer.
    //   late     the reply to the next request goes out that many milliseconds late; the
    //            host serving the converter takes the delay with TakeLate and waits.
    std::optional<Report> Respond(const Report& request, bool* stored = nullptr);

    void ArmNack() { m_nack = true; }
    void ArmCorrupt() { m_corrupt = true; }
    void SetSilent(bool silent) { m_silent = silent; }
    void ArmLate(int ms) { m_lateMs = ms; }
    // The armed delay for the reply just given, in milliseconds (0: none); disarms it.
    int TakeLate() { return std::exchange(m_lateMs, 0); }
    bool NackArmed() const { return m_nack; }
    bool CorruptArmed() const { return m_corrupt; }
    bool IsSilent() const { return m_silent; }

    const std::string& Version() const { return m_version; }
    // Longer texts are cut to kMaxVersionLength bytes; a zero byte ends the text.
    void SetVersion(const std::string& text);
    // Record bytes 2..9 (index 0 is byte 2).
    const FunctionSettings::Record& Settings() const { return m_settings; }
    void SetSettings(const FunctionSettings::Record& record) { m_settings = record; }
    const ConfigImage& Image() const { return m_image; }
    void SetImage(const ConfigImage& image) { m_image = image; }

    // State file: the record and the image (not the version text, not the faults), as text:
    //   line 1   "NUBREL-EMU-STATE 1"
    //   line 2   "record" and the 8 record bytes 2..9
    //   line 3   "image"
    //   then     the 512 image bytes, 16 per line
    // Bytes are two hexadecimal digits separated by blanks; tokens may be separated by any
    // white space. Anything else, missing or extra, makes the file damaged.
    std::string SerializeState() const;
    // On success replaces the record and image and gives true. On failure changes nothing,
    // gives false and says why in *error (when given).
    bool ParseState(const std::string& text, std::string* error = nullptr);

    enum class LoadResult { Loaded, Missing, Damaged, NotAFile };
    // Missing file: factory record and image, LoadResult::Missing. A damaged or unreadable
    // file, or one larger than kMaxStateFile: factory record and image, LoadResult::Damaged
    // and the reason in *error. Something other than a regular file (a FIFO, a device, a
    // folder) is not opened for reading, let alone waited on: LoadResult::NotAFile.
    static constexpr std::size_t kMaxStateFile = 64 * 1024;
    LoadResult LoadStateFile(const std::string& path, std::string* error = nullptr);
    // Writes a temporary file beside PATH and renames it over PATH (WriteFileSafely), so
    // PATH is always either the old or the new state. Gives false and the reason in *error
    // on failure.
    bool SaveStateFile(const std::string& path, std::string* error = nullptr) const;

private:
    std::string m_version;
    FunctionSettings::Record m_settings{};
    ConfigImage m_image;
    bool m_nack = false;
    bool m_corrupt = false;
    bool m_silent = false;
    int m_lateMs = 0;
};
