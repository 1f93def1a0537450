// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting on a condition instead of sleeping: the condition is polled until it holds or the
// bound runs out. The bound is a parameter, so that a test can give a slow machine (or a
// sanitizer build) more time without changing what it checks; a passing test never waits
// for the bound.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// The bound for waits that must end: generous, since a working program answers in
// milliseconds and only a fault runs into it.
inline constexpr std::chrono::milliseconds kWaitBound{10000};

// Polls `condition` every `step` until it gives true (returns true) or `bound` has passed
// (returns false, after one last look).
template <typename Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds bound = kWaitBound,
               std::chrono::milliseconds step = std::chrono::milliseconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(step);
    }
}

}  // namespace testsupport
