// Plays a timeline for a preview: a clock that runs, pauses, stops and seeks, and the picture at the
// clock's position. Whoever shows the picture polls it; the engine owns no thread and no window.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "platform/timeline/Timeline.h"

namespace qntimeline {

class VideoFrameReader;

class PreviewEngine
{
public:
    enum State { Stopped = 0, Paused = 1, Running = 2 };

    explicit PreviewEngine(Timeline timeline);
    ~PreviewEngine();

    void Run();
    void Pause();
    // Stops the clock where it is.
    void Stop();
    State GetState() const { return state; }
    // Seconds from the start, at most the duration.
    double GetPosition() const;
    void SetPosition(double seconds);
    double GetDuration() const { return duration; }
    // Running and at the end.
    bool Finished() const;
    // The picture at the current position as packed RGB at width x height; false where none is shown.
    bool Picture(int width, int height, std::vector<uint8_t>& rgb);

private:
    using Clock = std::chrono::steady_clock;

    Timeline timeline;
    double duration = 0;
    State state = Stopped;
    double basePosition = 0;
    Clock::time_point runStart;
    std::map<const TimelineSource*, std::unique_ptr<VideoFrameReader>> readers;
};

}  // namespace qntimeline
