// SPDX-License-Identifier: GPL-2.0-or-later
// Signals while a write to the converter is in flight. A write cut off half way leaves the
// converter with part of the new configuration, so the first SIGINT, SIGTERM or SIGHUP lets
// the write finish (the program then ends with 128 + the signal's number); a second one
// stops at once, after saying where the backup is and which command writes it back.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

namespace ctl {

// For the life of the object, a write in flight: the signals above are caught as told.
class WriteInFlight {
public:
    // advice: said (after "nubrelctl: ") when a second signal stops the write.
    explicit WriteInFlight(const std::string& advice);
    ~WriteInFlight();
    WriteInFlight(const WriteInFlight&) = delete;
    WriteInFlight& operator=(const WriteInFlight&) = delete;

    // The signal that came during the write, or 0.
    int Signal() const;

    // After the write: when a signal came, says so and gives the status to end with
    // (128 + its number); otherwise gives status.
    int Finish(int status) const;

private:
#ifdef _WIN32
    static constexpr std::size_t kSignalCount = 2;  // SIGINT, SIGTERM
#else
    static constexpr std::size_t kSignalCount = 3;  // SIGINT, SIGTERM, SIGHUP
    struct sigaction m_old[kSignalCount] {};
#endif
};

}  // namespace ctl
