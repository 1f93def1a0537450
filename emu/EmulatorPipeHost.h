// SPDX-License-Identifier: GPL-2.0-or-later
// Serves one emulated converter on a Windows named pipe that stands in for the converter's
// HID interface: with NUBREL_WIN_DEVICE_PIPE set to DevicePath(), the link finds the pipe
// and opens, writes and reads it as it does a device (CreateFileW, WriteFile, ReadFile).
//
// PipeReportServer serves the pipe: requests are 65-byte messages (report ID 0 and the
// payload), each reply one 65-byte message on the program's read handle; with the
// program's two handles open, a third client finds the pipe busy ("in use").
//
// The converter's keyboard interface, when asked for, is a second pipe, DevicePath() +
// "-keyboard", that readers open for reading: Type() sends each report of what the converter
// types as one 9-byte message (report ID 0 and the boot keyboard report) to every reader
// (PipeReportBroadcaster). NUBREL_WIN_DEVICE_PIPE then lists both pipes, in the order the
// interfaces are listed (the keyboard first or second), and NUBREL_WIN_KEYBOARD_PIPE names the
// keyboard pipe: discovery probes both and takes the settings pipe, and the keyboard reader
// reads the keyboard pipe.
//
// Every public member is thread-safe (the converter's controls come from ServedConverter).
// Construction plugs the converter in.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emu/PipeReportBroadcaster.h"
#include "emu/PipeReportServer.h"
#include "emu/ServedConverter.h"

class EmulatorPipeHost : public ServedConverter {
public:
    // Creates the pipe and starts serving it. Throws std::runtime_error (with the reason)
    // when the pipe cannot be made.
    explicit EmulatorPipeHost(const EmulatedConverter& converter = EmulatedConverter(),
                               const std::string& pipeName = UniquePipeName(),
                               KeyboardInterface keyboard = KeyboardInterface::None);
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
    // The keyboard pipe's name; empty when the host shows no keyboard interface.
    std::string KeyboardPath() const { return m_keyboard == KeyboardInterface::None ? std::string() : m_pipeName + "-keyboard"; }
    // The environment variable that points the link at the pipe, and its value: the pipes in
    // the order discovery lists them.
    static constexpr const char* kEnvironmentVariable = "NUBREL_WIN_DEVICE_PIPE";
    std::string EnvironmentValue() const;
    // The environment variable that names the keyboard pipe.
    static constexpr const char* kKeyboardVariable = "NUBREL_WIN_KEYBOARD_PIPE";

    // Sends the reports the converter types for the strokes, from its stored record and
    // image, to the keyboard pipe's readers. Gives false when there is no keyboard pipe or the
    // host is unplugged.
    bool Type(const std::vector<emukeyboard::Stroke>& strokes);
    // Sends reports as they are (each with report ID 0 in front).
    bool SendKeyboardReports(const std::vector<std::vector<std::uint8_t>>& reports);
    // A name no other host of this or another process uses.
    static std::string UniquePipeName();

private:
    std::string m_pipeName;
    KeyboardInterface m_keyboard;
    mutable std::mutex m_plugMutex;  // the servers below
    std::unique_ptr<PipeReportServer> m_server;
    std::unique_ptr<PipeReportBroadcaster> m_keyboardServer;
};
