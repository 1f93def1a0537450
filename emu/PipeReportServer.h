// SPDX-License-Identifier: GPL-2.0-or-later
// Serves HID-style reports on a Windows named pipe, standing in for a device: the pipe has
// two instances, one for each handle a program opens (write and read). Reports arrive as
// 65-byte messages (report ID, then the payload) on whichever instance the program writes
// to; each answer goes out as one 65-byte message on the other connected instance, the
// program's read handle. With both instances taken, a third client finds the pipe busy.
// A background thread serves the pipe and calls the handler for each report.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PipeReportServer {
public:
    static constexpr std::size_t kReportLength = 65;
    using Report = std::array<std::uint8_t, kReportLength>;

    // What the handler gives for one report.
    struct Answer {
        std::optional<Report> report;  // nothing: no answer
        int lateMs = 0;                // the answer goes out this much later
        std::function<void()> after;   // run once the answer went out (or was dropped)
    };
    // Called on the serving thread; must not destroy the server.
    using Handler = std::function<Answer(const Report& report)>;

    // Creates the pipe (name: \\.\pipe\...) and starts serving it. Throws
    // std::runtime_error (with the reason) when the pipe cannot be made.
    PipeReportServer(const std::string& name, Handler handler);
    // Stops serving and closes every instance: a client's handles fail at once (broken pipe)
    // and the name is gone.
    ~PipeReportServer();
    PipeReportServer(const PipeReportServer&) = delete;
    PipeReportServer& operator=(const PipeReportServer&) = delete;

    // \\.\pipe\PREFIX-... with a name no other server of this or another process uses.
    static std::string UniqueName(const std::string& prefix);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
