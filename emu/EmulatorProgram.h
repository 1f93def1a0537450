// SPDX-License-Identifier: GPL-2.0-or-later
// The nubrel-emu program, one for Linux and Windows: the command line, the control
// commands, the state file and the order of start and end live in EmulatorProgram.cpp;
// where the converter is served, how the control input is read and how a stop request
// (SIGINT and SIGTERM, Ctrl+C) arrives live in one file per platform
// (EmulatorProgramPosix.cpp, EmulatorProgramWin.cpp), behind EmulatorPlatform.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/ServedConverter.h"

namespace emuprogram {

inline constexpr int kExitUsage = 64;      // EX_USAGE
inline constexpr int kExitBadConfig = 65;  // EX_DATAERR
inline constexpr int kExitFailure = 1;

// One line on stderr: "nubrel-emu: TEXT".
void Report(const std::string& text);

// The converter as it is served, as the control commands reach it.
class ServedPlace {
public:
    virtual ~ServedPlace() = default;
    virtual ServedConverter& Served() = 0;
    virtual void Unplug() = 0;
    // Throws std::runtime_error when the converter cannot be served again.
    virtual void Plug() = 0;
    // Sends what the converter types for the strokes on its keyboard interface; false when
    // it cannot (unplugged, or nobody reads).
    virtual bool Type(const std::vector<emukeyboard::Stroke>& strokes) = 0;
    // The lines printed on stdout once the converter is served, each ending in '\n': the
    // environment variables that point the program at it.
    virtual std::string Announcement() const = 0;
};

// The control input, split into lines and acted on one by one.
class ControlInput {
public:
    explicit ControlInput(ServedPlace& place) : m_place(place) {}
    // Takes a chunk of input; gives false once a quit command was read (the rest is ignored).
    bool Take(const char* bytes, std::size_t length);
    // End of input: acts on an unfinished last line.
    void End();

private:
    ServedPlace& m_place;
    std::string m_pending;
    bool m_quit = false;
};

// Acts on one control line. Gives false for quit.
bool Command(ServedPlace& place, const std::string& line);

// What differs between the platforms.
class EmulatorPlatform {
public:
    virtual ~EmulatorPlatform() = default;
    // The place argument as the usage line shows it ("ROOT", "[--pipe NAME]").
    virtual std::string PlaceUsage() const = 0;
    // The option that names the place; empty when it is the one argument without an option.
    virtual std::string PlaceOption() const = 0;
    virtual bool PlaceRequired() const = 0;
    // Starts catching stop requests; called before the converter is served (a serving thread
    // inherits what it must). Gives false and the reason in `error` on failure.
    virtual bool CatchStops(std::string& error) = 0;
    // Serves the converter at the place (empty: where the platform chooses). Throws
    // std::runtime_error with the reason when it cannot.
    // The keyboard interface is listed after the settings interface, or before it.
    virtual std::unique_ptr<ServedPlace> Serve(const std::string& place, const EmulatedConverter& converter,
                                               KeyboardInterface keyboard) = 0;
    // Reads stdin into `input` until a quit command, the end of input or a stop request;
    // gives the exit status (0, 128 + the signal number for a stop request, kExitFailure
    // when stdin cannot be read).
    virtual int Control(ControlInput& input) = 0;
    // Renames `from` to `to` unless `to` exists: gives true when renamed, false with
    // `taken` telling whether `to` was in the way.
    virtual bool RenameNoReplace(const std::string& from, const std::string& to, bool& taken) = 0;
};

// The platform this program was built for (defined in the platform's file).
std::unique_ptr<EmulatorPlatform> MakePlatform();

// The whole program: gives its exit status.
int Main(int argc, char** argv);

}  // namespace emuprogram
