// One emulated converter served where the link looks for converters, with the environment
// that points the link there, for the life of the object: on Linux a fake sysfs entry and a
// pseudo-terminal under a folder (CEmulatorHost), on Windows a named pipe
// (CEmulatorPipeHost). Tests written against EmulatorHost run on both.
#pragma once

#include <string>

#ifdef _WIN32
#include "emu/EmulatorPipeHost.h"
#else
#include "emu/EmulatorHost.h"
#endif
#include "support/EnvVar.h"

namespace linktest {

#ifdef _WIN32

using EmulatorHost = CEmulatorPipeHost;

class EmulatedLink {
public:
    // folder: where the Linux host puts its tree; the pipe needs none.
    explicit EmulatedLink(const std::string& /*folder*/) {}
    EmulatorHost& Host() { return m_host; }

private:
    EmulatorHost m_host;
    testsupport::EnvVar m_pipe{EmulatorHost::kEnvironmentVariable, m_host.DevicePath()};
};

#else

using EmulatorHost = CEmulatorHost;

class EmulatedLink {
public:
    explicit EmulatedLink(const std::string& folder) : m_host(folder) {}
    EmulatorHost& Host() { return m_host; }

private:
    EmulatorHost m_host;
    testsupport::EnvVar m_sysfs{"NUBREL_SYSFS", m_host.SysfsRoot()};
    testsupport::EnvVar m_dev{"NUBREL_DEVDIR", m_host.DevRoot()};
};

#endif

}  // namespace linktest
