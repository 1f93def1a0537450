// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/EmulatedConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "model/KeyTable.h"
#include "format/SafeFile.h"

namespace {

// Plays the converter in memory: Respond takes a request report, acts on the settings record and
// image held here, and gives the reply report. The request's first byte picks the action; for
// block commands byte 1 is the half and byte 3 the block. The nack and corrupt faults each spoil
// one matching reply and then clear themselves, while silence lasts beyond a single request. The
// record and image can be saved as text and loaded again, and a load that fails leaves factory
// values.
constexpr std::uint8_t kCmdVersion = 0x76;        // 'v'
constexpr std::uint8_t kCmdSettingsRead = 0x67;   // 'g'
constexpr std::uint8_t kCmdBlockRead = 0x72;      // 'r'
constexpr std::uint8_t kCmdSettingsWrite = 0x73;  // 's'
constexpr std::uint8_t kCmdBlockWrite = 0x77;     // 'w'
constexpr std::uint8_t kAck = 0xA0;

constexpr std::size_t kDataOffset = 4;  // image data in block read and write payloads
constexpr std::size_t kLastBlock = kBlockCount - 1;

constexpr const char* kStateMagic = "NUBREL-EMU-STATE";
constexpr const char* kStateVersion = "1";

// Image offset of a half/block pair, or nothing when either is out of range.
std::optional<std::size_t> HalfOffset(std::uint8_t half, std::uint8_t block)
{
    if (half > 1 || block >= kBlockCount)
        return std::nullopt;
    // Blocks lie one after the other, each with half 0 before half 1: half 1 of block 2 starts at
    // 2 * kBlockSize + kHalfSize.
    return kBlockSize * block + kHalfSize * half;
}

bool ParseHexByte(const std::string& token, std::uint8_t& value)
{
    // Exactly two digits: "3F" gives 3, then 3 * 16 + 15 = 63, while "F" and "0x3F" are refused by
    // their length.
    if (token.size() != 2)
        return false;
    unsigned v = 0;
    for (char c : token) {
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
    }
    value = static_cast<std::uint8_t>(v);
    return true;
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

}  // namespace

EmulatedConverter::EmulatedConverter()
{
    ResetToFactory();
}

void EmulatedConverter::ResetToFactory()
{
    using namespace FunctionSettings;
    m_version = kFactoryVersion;
    m_settings = {kFactoryKeptByte, kStartJudgementTime, kStartOption1, kStartOption2,
                  kStartOption3,    kStartRightThumb,    kStartLeftThumb, kStartKeyboardType};
    CKeyTable().BuildDefaultImage(&m_image);
    m_nack = false;
    m_corrupt = false;
    m_silent = false;
}

void EmulatedConverter::SetVersion(const std::string& text)
{
    // The text ends at its first NUL or at kMaxVersionLength. Respond copies its full length into
    // the report, so the limit must not exceed the report's size.
    m_version = text.substr(0, std::min(text.find('\0'), kMaxVersionLength));
}

std::optional<EmulatedConverter::Report> EmulatedConverter::Respond(const Report& request, bool* stored)
{
    if (stored)
        *stored = false;
    // Comes before the switch, so a request that gets no reply changes nothing either.
    if (m_silent)
        return std::nullopt;

    Report reply{};
    switch (request[0]) {
    case kCmdVersion:
        std::memcpy(reply.data(), m_version.data(), m_version.size());
        break;

    case kCmdSettingsRead:
        reply[0] = request[0];
        std::copy(m_settings.begin(), m_settings.end(), reply.begin() + FunctionSettings::kKeptByte);
        break;

    case kCmdBlockRead: {
        // The echoed header goes in first; for a half or block out of range it is the whole reply,
        // with zeros for data.
        std::copy_n(request.begin(), kDataOffset, reply.begin());
        const auto offset = HalfOffset(request[1], request[3]);
        if (!offset)
            break;
        std::copy_n(m_image.bytes.begin() + static_cast<std::ptrdiff_t>(*offset), kHalfSize,
                    reply.begin() + kDataOffset);
        // Spoils one reply, not the stored image: the fault waits until the last half is read,
        // flips every bit of its final byte (0x5A becomes 0xA5) and clears itself, so reading
        // again gives the true byte.
        if (m_corrupt && request[1] == 1 && request[3] == kLastBlock) {
            reply[kDataOffset + kHalfSize - 1] ^= 0xFF;
            m_corrupt = false;
        }
        break;
    }

    case kCmdSettingsWrite: {
        using FunctionSettings::kJudgementTime;
        using FunctionSettings::kKeyboardType;
        // Starts after the kept byte, so the sender's value for it is dropped and the reply below
        // shows the converter's own.
        for (std::size_t i = kJudgementTime; i <= kKeyboardType; ++i)
            FunctionSettings::At(m_settings, i) = request[i];
        if (stored)
            *stored = true;
        reply[0] = request[0];
        reply[1] = kAck;
        // The record is already stored at this point: the fault withholds the acknowledgement
        // once, not the write.
        if (m_nack) {
            reply[1] = kNoAck;
            m_nack = false;
        }
        std::copy(m_settings.begin(), m_settings.end(), reply.begin() + FunctionSettings::kKeptByte);
        break;
    }

    case kCmdBlockWrite: {
        reply = request;
        const auto offset = HalfOffset(request[1], request[3]);
        if (!offset) {
            reply[2] = kNoAck;
            break;
        }
        // Each half is stored as it arrives, so a write that stops midway leaves a mixture of old
        // and new image.
        std::copy_n(request.begin() + kDataOffset, kHalfSize,
                    m_image.bytes.begin() + static_cast<std::ptrdiff_t>(*offset));
        if (stored)
            *stored = true;
        // Only the second half is acknowledged; for a first half in range, byte 2 comes back as it
        // was sent. An armed nack waits for the last block's second half.
        if (request[1] == 1) {
            reply[2] = kAck;
            if (m_nack && request[3] == kLastBlock) {
                reply[2] = kNoAck;
                m_nack = false;
            }
        }
        break;
    }

    default:
        reply[0] = request[0];
        break;
    }
    return reply;
}

// Covers only the record and the image; the version text and armed faults are not kept. ParseState
// reads the same words in the same order, so the two must change together.
std::string EmulatedConverter::SerializeState() const
{
    std::string text = std::string(kStateMagic) + " " + kStateVersion + "\nrecord";
    char hex[4];
    for (std::uint8_t b : m_settings) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        text += hex;
    }
    text += "\nimage\n";
    for (std::size_t i = 0; i < kImageSize; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", m_image[i]);
        text += hex;
        text += (i % 16 == 15) ? '\n' : ' ';
    }
    return text;
}

bool EmulatedConverter::ParseState(const std::string& text, std::string* error)
{
    std::istringstream in(text);
    std::string token;
    auto expectWord = [&](const char* word) {
        if (in >> token && token == word)
            return true;
        SetError(error, std::string("expected \"") + word + "\"" +
                            (in ? ", found \"" + token + "\"" : " before the end of the file"));
        return false;
    };
    auto readBytes = [&](std::uint8_t* out, std::size_t count, const char* what) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!(in >> token)) {
                SetError(error, std::string(what) + " has " + std::to_string(i) + " bytes, expected " +
                                    std::to_string(count));
                return false;
            }
            if (!ParseHexByte(token, out[i])) {
                SetError(error, std::string(what) + " byte " + std::to_string(i) + " is \"" + token +
                                    "\", not two hexadecimal digits");
                return false;
            }
        }
        return true;
    };

    // Filled first and copied to the members at the end, so a text that fails anywhere leaves the
    // state as it was.
    FunctionSettings::Record settings{};
    ConfigImage image;
    if (!expectWord(kStateMagic) || !expectWord(kStateVersion) || !expectWord("record") ||
        !readBytes(settings.data(), settings.size(), "record") || !expectWord("image") ||
        !readBytes(image.data(), kImageSize, "image"))
        return false;
    if (in >> token) {
        SetError(error, "unexpected \"" + token + "\" after the image");
        return false;
    }
    m_settings = settings;
    m_image = image;
    return true;
}

EmulatedConverter::LoadResult EmulatedConverter::LoadStateFile(const std::string& path, std::string* error)
{
    // Factory values go in before the read, so every result but Loaded leaves them in place.
    // ResetToFactory would also reset the version and clear the faults, which a load leaves alone.
    const EmulatedConverter factory;
    m_settings = factory.m_settings;
    m_image = factory.m_image;

    std::string content;
    FileReadError read;
    if (!ReadFileLimited(path, kMaxStateFile, content, read)) {
        switch (read.kind) {
        case FileReadError::Kind::Missing:
            // Sets no error text, so the caller has only the result to go by.
            return LoadResult::Missing;
        case FileReadError::Kind::NotAFile:
            SetError(error, path + " is not a regular file");
            return LoadResult::NotAFile;
        case FileReadError::Kind::TooLarge:
            SetError(error, path + " is damaged: larger than any state file");
            return LoadResult::Damaged;
        default:
            SetError(error, "cannot read " + path + ": " + read.system);
            return LoadResult::Damaged;
        }
    }
    std::string why;
    if (!ParseState(content, &why)) {
        SetError(error, path + " is damaged: " + why);
        return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

bool EmulatedConverter::SaveStateFile(const std::string& path, std::string* error) const
{
    return WriteFileSafely(path, SerializeState(), error);
}
