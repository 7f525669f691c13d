// Sound played through a GStreamer sink at the sink's own pace: the caller writes interleaved float
// samples ahead of time, and the output plays, pauses and ends with the picture it goes with. The sink
// is the desktop's sound device unless another is set; where there is no device, GStreamer's own
// fallback keeps time without sounding.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>

typedef struct _GstElement GstElement;

namespace qnaudio {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the element the sound is played into (a floating reference), or nullptr where none can be made.
using SinkMaker = std::function<GstElement*()>;
// Outputs made after the call play into what the maker makes; an empty maker puts back the desktop's
// sound device.
void SetSinkMaker(SinkMaker maker);

class AudioOutput {
public:
    // One to two channels. Throws AudioError when GStreamer or the sink cannot be set up.
    AudioOutput(int sampleRate, int channels);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Queues frames (one sample of each channel) after those written before; the first frame ever
    // written plays at the start of the output's time.
    void Write(const float* interleaved, int frames);
    // Nothing follows what was written.
    void EndOfSound();
    void Play();
    void Pause();
    int64_t WrittenFrames() const { return written; }
    // The sink or a step before it reported an error: nothing more sounds.
    bool Failed();

private:
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    int sampleRate;
    int channels;
    int64_t written = 0;
    bool failed = false;
    bool ended = false;
};

}  // namespace qnaudio
