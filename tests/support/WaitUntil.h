// Waits in tests look for their condition until a deadline: a loaded machine makes things slower, never
// wrong, so the limit is generous and a timeout says what did not happen.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace testwait {

constexpr std::chrono::seconds kWaitLimit {60};
// For whole encodes and renders: their length follows the machine's load, where a window's or a peer's
// answer does not.
constexpr std::chrono::seconds kLongWorkLimit {300};

// Asks the condition, and between asks runs the step, until it holds or the limit has passed.
template <typename Condition, typename Step>
bool PollUntil(Condition&& condition, Step&& step, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        step();
    }
    return true;
}

// One round of a wait off the GUI: a moment's rest.
inline void Rest() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// The wait's outcome; a timeout fails the running test with what it waited for.
inline bool Reported(bool held, const std::string& what, std::chrono::milliseconds limit)
{
    if (!held) {
        const auto ms = limit.count();
        ADD_FAILURE() << "waited " << (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms")
                      << " for " << what;
    }
    return held;
}

}  // namespace testwait

// True once the condition holds; on timeout the test fails with "waited 60 s for <what>".
template <typename Condition>
bool WaitUntil(Condition&& condition, const std::string& what, std::chrono::milliseconds limit = testwait::kWaitLimit)
{
    return testwait::Reported(testwait::PollUntil(condition, testwait::Rest, limit), what, limit);
}
