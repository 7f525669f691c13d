// The GUI form of WaitUntil: the toolkit's events keep running while the test waits, since what it waits
// for mostly arrives as one of them.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/GuiEvents.h"
#include "tests/support/WaitUntil.h"

// One round of a wait: the events, then a moment's rest.
inline void PumpAndRest()
{
    PumpGuiEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// True once the condition holds, with the events pumped between asks; on timeout the test fails with
// "waited 60 s for <what>".
template <typename Condition>
bool PumpUntil(Condition&& condition, const std::string& what, std::chrono::milliseconds limit = testwait::kWaitLimit)
{
    return testwait::Reported(testwait::PollUntil(condition, PumpAndRest, limit), what, limit);
}

// Events pumped for a span of time: for checks that something does not happen within it.
inline void PumpFor(std::chrono::milliseconds span)
{
    testwait::PollUntil([] { return false; }, PumpAndRest, span);
}
