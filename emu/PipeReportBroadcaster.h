// SPDX-License-Identifier: GPL-2.0-or-later
// Sends input reports to every reader of a Windows named pipe, standing in for a keyboard
// interface that programs only read: each reader opens the pipe for reading and gets every
// report sent while it is connected, one message per report (report ID, then the payload),
// as ReadFile gives a HID report. Reports sent while nobody reads are lost, as a keyboard's
// are for a program that has not opened it. A background thread takes readers in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PipeReportBroadcaster {
public:
    // Readers at once, at most.
    static constexpr unsigned kMaxReaders = 4;

    // Creates the pipe (name: \\.\pipe\...) and starts taking readers. Throws
    // std::runtime_error (with the reason) when the pipe cannot be made.
    explicit PipeReportBroadcaster(const std::string& name);
    // Closes every instance: the readers' handles fail at once and the name is gone.
    ~PipeReportBroadcaster();
    PipeReportBroadcaster(const PipeReportBroadcaster&) = delete;
    PipeReportBroadcaster& operator=(const PipeReportBroadcaster&) = delete;

    // Writes the report to every connected reader, waiting a bounded time for each; a reader
    // that takes nothing in that time, or has gone, is dropped. Gives the number of readers
    // that got it. Thread-safe.
    unsigned Send(const std::vector<std::uint8_t>& report);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
