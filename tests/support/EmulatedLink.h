// SPDX-License-Identifier: GPL-2.0-or-later
// The emulator hook: one emulated converter served where the link looks for converters,
// with the environment that points the link there, for the life of the object. On Linux a
// fake sysfs entry and a pseudo-terminal under a folder (EmulatorHost), on Windows a named
// pipe (EmulatorPipeHost). Tests written against ServedHost run on both. The environment
// is put back as it was before the converter goes. The converter's keyboard interface is
// shown when asked for (after or before the settings interface).
#pragma once

#include <optional>
#include <string>

#include "emu/EmulatedConverter.h"
#ifdef _WIN32
#include "emu/EmulatorPipeHost.h"
#else
#include "emu/EmulatorHost.h"
#endif
#include "support/EnvVar.h"

namespace testsupport {

#ifdef _WIN32

using ServedHost = EmulatorPipeHost;

class EmulatedLink {
public:
    // folder: where the Linux host puts its tree; the pipe needs none.
    explicit EmulatedLink(const std::string& /*folder*/, const EmulatedConverter& initial = EmulatedConverter(),
                          KeyboardInterface keyboard = KeyboardInterface::None)
        : m_host(initial, ServedHost::UniquePipeName(), keyboard)
    {
    }
    ServedHost& Host() { return m_host; }

private:
    ServedHost m_host;
    EnvVar m_pipe{ServedHost::kEnvironmentVariable, m_host.EnvironmentValue()};
    EnvVar m_keyboardPipe{ServedHost::kKeyboardVariable, m_host.KeyboardPath().empty()
                                                             ? std::nullopt
                                                             : std::optional<std::string>(m_host.KeyboardPath())};
};

#else

using ServedHost = EmulatorHost;

class EmulatedLink {
public:
    explicit EmulatedLink(const std::string& folder, const EmulatedConverter& initial = EmulatedConverter(),
                          KeyboardInterface keyboard = KeyboardInterface::None)
        : m_host(folder, initial, ServedHost::kNodeName, keyboard)
    {
    }
    ServedHost& Host() { return m_host; }

private:
    ServedHost m_host;
    EnvVar m_sysfs{"NUBREL_SYSFS", m_host.SysfsRoot()};
    EnvVar m_dev{"NUBREL_DEVDIR", m_host.DevRoot()};
};

#endif

}  // namespace testsupport
