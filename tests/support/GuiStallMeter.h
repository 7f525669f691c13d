// How long the GUI thread's event loop was kept from running: a quick timer notes the time of each of its
// turns, and the longest gap between two turns, less the timer's own period, is the longest stall. Only
// turns while the meter runs count; a modal loop (a progress window's) turns it too.
#pragma once
#include <algorithm>
#include <atomic>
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
        began = last;
        lastTurn = last.time_since_epoch().count();
        Start(kPeriodMs);
    }
    void End()
    {
        Notify();  // a stall that lasts until the end counts too
        Stop();
        lastTurn = 0;
    }
    // Since the timer last turned while the meter runs (zero while it does not); any thread may ask.
    Clock::duration SinceLastTurn() const
    {
        const Clock::rep at = lastTurn.load(std::memory_order_relaxed);
        return at == 0 ? Clock::duration::zero() : Clock::now().time_since_epoch() - Clock::duration(at);
    }
    // Milliseconds.
    double LongestStall() const
    {
        const double gap = std::chrono::duration<double, std::milli>(longest).count() - kPeriodMs;
        return std::max(0.0, gap);
    }
    // Any thread may ask.
    int Turns() const { return turns.load(std::memory_order_relaxed); }
    // Milliseconds from Begin() to the last turn.
    double Span() const { return std::chrono::duration<double, std::milli>(last - began).count(); }

    void Notify() override
    {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        if (lastTurn.load(std::memory_order_relaxed) != 0)
            lastTurn = now.time_since_epoch().count();
        ++turns;
    }

private:
    Clock::time_point last;
    Clock::time_point began;
    Clock::duration longest{};
    std::atomic<int> turns{0};
    std::atomic<Clock::rep> lastTurn{0};
};
