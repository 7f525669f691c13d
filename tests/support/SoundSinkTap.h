// A sound sink for tests: plays into nothing at the pipeline clock's pace (as a sound device would) and
// keeps what reached it, block by block: the output it came from, its time, its samples and when it
// was played. While a tap lives, every sound output made plays into it.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class SoundSinkTap {
public:
    struct Block {
        int output = 0;  // 1 for the first sink made while the tap lives, 2 for the next...
        int64_t firstFrame = 0;  // frame offset in its output
        int64_t frames = 0;
        double seconds = 0;  // time stamp in its output
        std::chrono::steady_clock::time_point played;
        std::vector<float> samples;  // interleaved
        int channels = 0;
    };

    SoundSinkTap();
    ~SoundSinkTap();
    SoundSinkTap(const SoundSinkTap&) = delete;
    SoundSinkTap& operator=(const SoundSinkTap&) = delete;

    std::vector<Block> Blocks() const;
    int64_t FramesPlayed() const;
    int OutputsMade() const;
    // The output (numbered as in Block) has played its end.
    bool Ended(int output) const;
    // The frames played once no block has landed for quietMs (or after limitMs): a block the sink had
    // begun can still land while a pause reaches it, and on a loaded machine that outlasts a fixed wait.
    int64_t FramesPlayedOnceStill(int quietMs, int limitMs) const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};
