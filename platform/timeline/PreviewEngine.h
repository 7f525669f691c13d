// Plays a timeline for a preview: a clock that runs, pauses, stops and seeks, the picture at the
// clock's position, and the audio group's sound played with it through the sound output. Whoever shows
// the picture polls it and keeps the sound fed; the engine owns no thread and no window.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "platform/timeline/Timeline.h"

namespace qnaudio {
class AudioOutput;
}

namespace qntimeline {

class TimelineSound;
class VideoFrameReader;

class PreviewEngine
{
public:
    enum State { Stopped = 0, Paused = 1, Running = 2 };

    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // How far the sound is written ahead of the clock.
    static constexpr double kSoundLead = 0.5;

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
    // The same at a position of the caller's. It uses only the timeline and the readers: one other thread
    // may make the pictures while this one drives the clock and the sound.
    bool PictureAt(double seconds, int width, int height, std::vector<uint8_t>& rgb);
    // Writes the sound up to a little ahead of the clock; call it every few tens of milliseconds while
    // running. Where no sound can be played the preview goes on silent.
    void FeedSound();
    bool IsSounding() const { return sound != nullptr; }

private:
    using Clock = std::chrono::steady_clock;

    // The sound from the clock's position on, started with the clock; none where the timeline is silent.
    void StartSound();
    void StopSound();
    void WriteSoundUntil(int64_t sample);

    Timeline timeline;
    double duration = 0;
    State state = Stopped;
    double basePosition = 0;
    Clock::time_point runStart;
    std::map<const TimelineSource*, std::unique_ptr<VideoFrameReader>> readers;
    std::unique_ptr<qnaudio::AudioOutput> sound;
    std::unique_ptr<TimelineSound> soundReader;
    // The samples of the timeline the output plays, from the first on.
    int64_t soundFirst = 0;
    int64_t soundEnd = 0;
};

}  // namespace qntimeline
