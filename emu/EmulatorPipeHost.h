// SPDX-License-Identifier: GPL-2.0-or-later
// Serves one emulated converter on a Windows named pipe that stands in for the converter's
// HID interface: with NUBREL_WIN_DEVICE_PIPE set to DevicePath(), the link finds the pipe
// and opens, writes and reads it as it does a device (CreateFileW, WriteFile, ReadFile).
//
// PipeReportServer serves the pipe: requests are 65-byte messages (report ID 0 and the
// payload), each reply one 65-byte message on the program's read handle; with the
// program's two handles open, a third client finds the pipe busy ("in use").
//
// Every public member is thread-safe (the converter's controls come from ServedConverter).
// Construction plugs the converter in.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "emu/PipeReportServer.h"
#include "emu/ServedConverter.h"

class EmulatorPipeHost : public ServedConverter {
public:
    // Creates the pipe and starts serving it. Throws std::runtime_error (with the reason)
    // when the pipe cannot be made.
    explicit EmulatorPipeHost(const EmulatedConverter& converter = EmulatedConverter(),
                               const std::string& pipeName = UniquePipeName());
    ~EmulatorPipeHost();
    EmulatorPipeHost(const EmulatorPipeHost&) = delete;
    EmulatorPipeHost& operator=(const EmulatorPipeHost&) = delete;

    // Stops serving and closes every instance: the program's handles fail at once (broken
    // pipe) and the pipe name is gone. Does nothing when unplugged.
    void Unplug();
    // Creates the pipe again and serves it. Does nothing when plugged. Throws
    // std::runtime_error when the pipe cannot be made.
    void Plug();
    bool IsPlugged() const;

    // The pipe's name, \\.\pipe\...: the device path the link finds.
    const std::string& DevicePath() const { return m_pipeName; }
    // The environment variable that points the link at the pipe.
    static constexpr const char* kEnvironmentVariable = "NUBREL_WIN_DEVICE_PIPE";
    // A name no other host of this or another process uses.
    static std::string UniquePipeName();

private:
    std::string m_pipeName;
    mutable std::mutex m_plugMutex;  // the server below
    std::unique_ptr<PipeReportServer> m_server;
};
