// SPDX-License-Identifier: GPL-2.0-or-later
#include "emu/EmulatorProgram.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "format/ConfigFile.h"

namespace emuprogram {

namespace {

// Runs the emulator from command line to exit status. Main parses the arguments, reads the config,
// loads the state, serves the converter through the platform object and then hands control to the
// platform's loop. That loop feeds raw input to ControlInput, which cuts it into lines and passes
// them to Command, which acts on the served place. The order in Main matters: config and state are
// read before serving starts, and the last save comes after unplugging.
struct Options {
    std::optional<std::string> place;
    std::optional<std::string> statePath;
    std::optional<std::string> configPath;
    bool keyboardFirst = false;
};

int Usage(const EmulatorPlatform& platform)
{
    std::fprintf(stderr, "usage: nubrel-emu %s [--state FILE] [--config FILE] [--keyboard-first]\n",
                 platform.PlaceUsage().c_str());
    return kExitUsage;
}

// Each option at most once and with a non-empty value; the place as the platform takes it.
std::optional<Options> Parse(const EmulatorPlatform& platform, const std::vector<std::string>& args)
{
    Options options;
    const std::string placeOption = platform.PlaceOption();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Stays null for anything that is not an option with a value. A second --keyboard-first
        // ends up there too: with the flag already set it matches no branch, and is refused below.
        std::optional<std::string>* value = nullptr;
        if (arg == "--state")
            value = &options.statePath;
        else if (arg == "--config")
            value = &options.configPath;
        else if (arg == "--keyboard-first" && !options.keyboardFirst) {
            options.keyboardFirst = true;
            continue;
        }
        else if (!placeOption.empty() && arg == placeOption)
            value = &options.place;
        if (value) {
            // *value tests whether the option already holds something, so "--state a --state b" is
            // refused, as is an option that ends the command line.
            if (i + 1 >= args.size() || *value || args[i + 1].empty())
                return std::nullopt;
            *value = args[++i];
        } else if (!placeOption.empty() || arg.empty() || arg[0] == '-' || options.place) {
            return std::nullopt;
        } else {
            options.place = arg;
        }
    }
    if (platform.PlaceRequired() && !options.place)
        return std::nullopt;
    return options;
}

// Moves a damaged state file aside as FILE.damaged, or FILE.damaged.1, .2 … when that is
// taken, so that each damaged file is kept beside the others rather than replacing one.
std::optional<std::string> KeepAside(EmulatorPlatform& platform, const std::string& path)
{
    // Tries FILE.damaged, then FILE.damaged.1 up to FILE.damaged.999. The platform's rename itself
    // refuses an existing name, so no separate check is needed that another process could outrun.
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = path + ".damaged" + (n == 0 ? std::string() : "." + std::to_string(n));
        bool taken = false;
        if (platform.RenameNoReplace(path, aside, taken))
            return aside;
        if (!taken)
            break;
    }
    return std::nullopt;
}

}  // namespace

void Report(const std::string& text)
{
    std::fprintf(stderr, "nubrel-emu: %s\n", text.c_str());
    std::fflush(stderr);
}

bool Command(ServedPlace& place, const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return true;  // blank line
    // Trims both ends, so a line ending in CR LF works and the comparisons below see no trailing
    // blank; spaces inside the line stay.
    const std::string word = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    ServedConverter& served = place.Served();
    if (word == "quit")
        return false;
    if (word == "unplug") {
        place.Unplug();
    } else if (word == "plug") {
        try {
            place.Plug();
        } catch (const std::exception& e) {
            Report(e.what());
        }
    } else if (word == "nack") {
        served.Nack();
    } else if (word == "corrupt") {
        served.Corrupt();
    } else if (word == "silent") {
        served.Silent();
    } else if (word == "answer") {
        served.Answer();
    } else if (word.rfind("type ", 0) == 0 || word == "type") {
        std::string error;
        // Drops the four letters of the command: "type ab" passes " ab" and a bare "type" passes
        // an empty string, leaving both to ParseStrokes to judge.
        const std::optional<std::vector<emukeyboard::Stroke>> strokes =
            emukeyboard::ParseStrokes(word.substr(4), error);
        if (!strokes)
            Report("type: " + error + "; nothing typed");
        else if (!place.Type(*strokes))
            Report("type: not every report went out (unplugged, or the keyboard interface's queue stayed full)");
    } else if (word.rfind("late ", 0) == 0 && word.find_first_not_of("0123456789", 5) == std::string::npos &&
               word.size() > 5 && word.size() <= 10) {
        // The length check leaves one to five digits, so the largest value is 99999 and stoi can
        // neither overflow nor meet an empty string.
        served.Late(std::stoi(word.substr(5)));
    } else {
        Report("unknown command \"" + word +
               "\" (commands: unplug, plug, nack, corrupt, silent, answer, late MS, type KEYS, quit)");
    }
    return true;
}

// Chunks need not match lines: what follows the last newline waits in m_pending. With "plug\nqu"
// and then "it\n", the first call runs plug and keeps "qu", the second runs quit and gives false.
bool ControlInput::Take(const char* bytes, std::size_t length)
{
    if (m_quit)
        return false;
    m_pending.append(bytes, length);
    for (std::size_t eol; !m_quit && (eol = m_pending.find('\n')) != std::string::npos;) {
        m_quit = !Command(m_place, m_pending.substr(0, eol));
        m_pending.erase(0, eol + 1);
    }
    return !m_quit;
}

void ControlInput::End()
{
    if (!m_quit && !m_pending.empty())
        Command(m_place, m_pending);
    m_pending.clear();
    m_quit = true;
}

int Main(int argc, char** argv)
{
    const std::unique_ptr<EmulatorPlatform> platform = MakePlatform();
    const std::vector<std::string> args(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
    const std::optional<Options> options = Parse(*platform, args);
    if (!options)
        return Usage(*platform);

    // Read whole before anything starts, so that a bad file changes nothing.
    std::optional<ConverterConfig> config;
    if (options->configPath) {
        const ConfigFileResult configFile = ReadConfigFile(*options->configPath);
        if (!configFile.ok()) {
            Report(configFile.error.Describe(*options->configPath));
            return kExitBadConfig;
        }
        config = configFile.document->config;
    }

    std::string error;
    if (!platform->CatchStops(error)) {
        Report(error);
        return kExitFailure;
    }

    // A missing state file means the factory state; a damaged one is kept (the saves below
    // would otherwise overwrite it) and the factory state used.
    EmulatedConverter converter;
    const std::optional<std::string>& statePath = options->statePath;
    if (statePath) {
        const EmulatedConverter::LoadResult loaded = converter.LoadStateFile(*statePath, &error);
        // Leaves before anything is served or saved, so the saves further down never run on such a
        // path.
        if (loaded == EmulatedConverter::LoadResult::NotAFile) {
            Report(error);
            return kExitUsage;
        }
        if (loaded == EmulatedConverter::LoadResult::Damaged) {
            if (const std::optional<std::string> aside = KeepAside(*platform, *statePath))
                Report(error + "; kept as " + *aside + "; starting from the factory state");
            else
                Report(error + "; starting from the factory state");
        }
    }
    // Applied after the state file, so the config's record and image win over the loaded ones.
    if (config) {
        converter.SetSettings(config->record);
        converter.SetImage(config->image);
    }

    std::unique_ptr<ServedPlace> place;
    try {
        place = platform->Serve(options->place.value_or(std::string()), converter,
                                options->keyboardFirst ? KeyboardInterface::BeforeSettings
                                                       : KeyboardInterface::AfterSettings);
    } catch (const std::exception& e) {
        Report(e.what());
        return kExitFailure;
    }
    if (statePath) {
        place->Served().SetStoredHandler([path = *statePath](const EmulatedConverter& state) {
            std::string saveError;
            if (!state.SaveStateFile(path, &saveError))
                Report(saveError);
        });
    }

    std::fputs(place->Announcement().c_str(), stdout);
    // Stdout is normally fully buffered when it is a pipe, so without the flush a program waiting
    // for these lines could wait until the emulator ends.
    std::fflush(stdout);

    ControlInput input(*place);
    const int status = platform->Control(input);

    // Stop serving before the last save, so no write can land after it.
    place->Unplug();
    // A failed last save is reported but leaves the exit status as the control loop gave it.
    if (statePath && !place->Served().Converter().SaveStateFile(*statePath, &error))
        Report(error);
    // Gone before platform, whose destructor on Windows releases the console handler that waits
    // for the state to be saved.
    place.reset();
    return status;
}

}  // namespace emuprogram
