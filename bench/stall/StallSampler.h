// Where the GUI thread is while its event loop stalls: a watchdog samples its stack whenever the meter's
// timer has not turned for a while, and Print() names the functions of the stacks seen most, through
// addr2line. Set VYN_STALL_STACKS=1 to have the probe sample.
#pragma once
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/GuiStallMeter.h"

// A watcher thread polls the meter and, while the event loop is overdue, signals the thread that
// built the sampler; the handler then runs on that thread and stores its own stack in a
// preallocated slot. Print() turns the raw addresses into names later, outside the signal handler,
// then empties the slots for the next measurement. Construct it on the thread to be sampled, and
// keep the meter alive until the destructor has joined the watcher.
class StallSampler
{
public:
    static constexpr int kDepth = 48;
    // At one sample per 15 ms, 512 slots cover roughly 7.7 seconds of stall between two prints.
    static constexpr int kSlots = 512;

    StallSampler(const GuiStallMeter& meter, std::chrono::milliseconds after) : meter(meter), after(after)
    {
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before any signal needs it
        target = pthread_self();
        instance = this;
        struct sigaction action {};
        action.sa_handler = &StallSampler::OnSignal;
        sigemptyset(&action.sa_mask);
        // System calls the signal interrupts are restarted where possible, so sampling disturbs
        // the stalled code less.
        action.sa_flags = SA_RESTART;
        sigaction(SIGPROF, &action, nullptr);
        watcher = std::thread([this] { Watch(); });
    }
    ~StallSampler()
    {
        stop = true;
        // Joining first means no new signal is sent once the handler is replaced; SIGPROF's
        // default action would end the process.
        watcher.join();
        signal(SIGPROF, SIG_IGN);
        instance = nullptr;
    }

    // The functions (innermost first, to the given depth) of the sampled stacks, most frequent first.
    void Print(const char* what, int depth = 14)
    {
        // The handler keeps counting after the slots are full, so the count can exceed kSlots.
        const int taken = std::min(used.load(), kSlots);
        std::printf("stall stacks %s: %d samples\n", what, taken);
        std::map<std::vector<std::string>, int> counts;
        for (int i = 0; i < taken; ++i) {
            std::vector<std::string> names;
            // Frames 0 and 1 are the handler and the signal trampoline, not the stalled code.
            for (int f = 2; f < slots[i].size && static_cast<int>(names.size()) < depth; ++f)
                names.push_back(Name(slots[i].frames[f]));
            // Keyed by names, so different addresses within the same functions count as one stack.
            ++counts[names];
        }
        std::vector<std::pair<int, std::vector<std::string>>> sorted;
        for (auto& [names, count] : counts)
            sorted.push_back({count, names});
        std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (size_t i = 0; i < sorted.size() && i < 6; ++i) {
            std::printf("  %d x\n", sorted[i].first);
            for (const std::string& name : sorted[i].second)
                std::printf("      %s\n", name.c_str());
        }
        used = 0;
    }

private:
    struct Slot
    {
        void* frames[kDepth];
        int size = 0;
    };

    static void OnSignal(int)
    {
        StallSampler* self = instance;
        if (!self)
            return;
        const int slot = self->used.fetch_add(1);
        if (slot < kSlots)
            self->slots[slot].size = backtrace(self->slots[slot].frames, kDepth);
    }

    void Watch()
    {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            // With a 60 ms threshold, a 160 ms stall yields about six samples.
            if (meter.SinceLastTurn() > after)
                pthread_kill(target, SIGPROF);
        }
    }

    std::string Name(void* address)
    {
        auto found = names.find(address);
        if (found != names.end())
            return found->second;
        char** symbols = backtrace_symbols(&address, 1);
        std::string text = symbols ? symbols[0] : "?";
        // One block holds the array and its strings, so the text is copied before this single
        // free.
        free(symbols);
        // "binary(+0x1234) [0x...]": addr2line reads the offset within the binary.
        const size_t open = text.find("(+");
        const size_t close = text.find(')', open);
        if (open != std::string::npos && close != std::string::npos) {
            const std::string binary = text.substr(0, open);
            // Skips "(+", leaving "0x1234"; an entry without "(+" keeps its backtrace_symbols
            // text.
            const std::string offset = text.substr(open + 2, close - open - 2);
            const std::string command = "addr2line -f -C -e " + binary + " " + offset + " 2>/dev/null";
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char line[1024];
                // With -f the function name comes first, so one line is enough.
                if (fgets(line, sizeof line, pipe)) {
                    text = line;
                    if (!text.empty() && text.back() == '\n')
                        text.pop_back();
                }
                pclose(pipe);
            }
        }
        return names[address] = text;
    }

    const GuiStallMeter& meter;
    std::chrono::milliseconds after;
    pthread_t target;
    std::thread watcher;
    std::atomic<bool> stop{false};
    std::atomic<int> used{0};
    Slot slots[kSlots];
    std::map<void*, std::string> names;
    // A signal handler receives no object pointer, hence one active sampler at a time.
    static inline StallSampler* instance = nullptr;
};
