// Reading a source file forward through FFmpeg: the picture shown at a media time, scaled to the size
// and pixel format the caller asks for, and the sound from a media time on, resampled to the caller's
// rate as planar float. Going back in time seeks; going forward decodes on.
#pragma once
#include <memory>
#include <string>
#include "platform/timeline/Timeline.h"

struct AVFrame;

namespace qntimeline {

class VideoFrameReader
{
public:
    // The source's own picture, or its file's. Throws TimelineError(MediaUnreadable) when the file has no
    // picture stream to decode or the picture is empty.
    explicit VideoFrameReader(const TimelineSource& source);
    explicit VideoFrameReader(const std::string& path, int orientation = 1,
                              const std::shared_ptr<const StillPicture>& still = nullptr);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    // The picture at mediaTime seconds (a still image at any time), turned upright and fitted into width x
    // height on the background, in pixelFormat (an AVPixelFormat); none when not a single picture decodes.
    // Valid until the next call.
    const AVFrame* FrameAt(double mediaTime, int width, int height, int pixelFormat, Rgb background = Rgb());

private:
    struct State;
    std::unique_ptr<State> state;
};

class AudioSampleReader
{
public:
    // Sound from mediaStart on; a file without sound reads as silence.
    AudioSampleReader(const std::string& path, double mediaStart, int sampleRate, int channels);
    ~AudioSampleReader();
    AudioSampleReader(const AudioSampleReader&) = delete;
    AudioSampleReader& operator=(const AudioSampleReader&) = delete;

    // The next count samples of every channel into planes[c][offset...], silence past the end.
    void Read(float* const* planes, int offset, int count);

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace qntimeline
