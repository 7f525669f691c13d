// How long the GUI thread's event loop was kept from running: a quick timer notes the time of each of its
// turns, and the longest gap between two turns, less the timer's own period, is the longest stall. Only
// turns while the meter runs count; a modal loop (a progress window's) turns it too.
#pragma once
#include <algorithm>
#include <chrono>

#include <wx/timer.h>

class GuiStallMeter : public wxTimer
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPeriodMs = 5;

    void Begin()
    {
        longest = Clock::duration::zero();
        turns = 0;
        last = Clock::now();
        Start(kPeriodMs);
    }
    void End()
    {
        Notify();  // a stall that lasts until the end counts too
        Stop();
    }
    // Milliseconds.
    double LongestStall() const
    {
        const double gap = std::chrono::duration<double, std::milli>(longest).count() - kPeriodMs;
        return std::max(0.0, gap);
    }
    int Turns() const { return turns; }

    void Notify() override
    {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        ++turns;
    }

private:
    Clock::time_point last;
    Clock::duration longest{};
    int turns = 0;
};
