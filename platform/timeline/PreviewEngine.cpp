#include "platform/timeline/PreviewEngine.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "platform/timeline/MediaReaders.h"
#include "platform/timeline/RenderEngine.h"

namespace qntimeline {

PreviewEngine::PreviewEngine(Timeline described) : timeline(std::move(described)), duration(timeline.Duration()) {}

PreviewEngine::~PreviewEngine() = default;

void PreviewEngine::Run()
{
    if (state == Running)
        return;
    basePosition = GetPosition();
    runStart = Clock::now();
    state = Running;
}

void PreviewEngine::Pause()
{
    basePosition = GetPosition();
    state = Paused;
}

void PreviewEngine::Stop()
{
    basePosition = GetPosition();
    state = Stopped;
}

double PreviewEngine::GetPosition() const
{
    double position = basePosition;
    if (state == Running)
        position += std::chrono::duration<double>(Clock::now() - runStart).count();
    return std::min(position, duration);
}

void PreviewEngine::SetPosition(double seconds)
{
    basePosition = std::clamp(seconds, 0.0, duration);
    runStart = Clock::now();
}

bool PreviewEngine::Finished() const { return state == Running && GetPosition() >= duration; }

bool PreviewEngine::Picture(int width, int height, std::vector<uint8_t>& rgb)
{
    if (width <= 0 || height <= 0)
        return false;
    // The last picture stays up at the end.
    double t = GetPosition();
    if (t >= duration)
        t = std::max(0.0, duration - 0.001);
    const TimelineSource* source = SourceAt(timeline.FindGroup(MediaKind::Video), t);
    if (!source)
        return false;
    auto found = readers.find(source);
    if (found == readers.end()) {
        try {
            found = readers.emplace(source, std::make_unique<VideoFrameReader>(source->mediaName)).first;
        } catch (const TimelineError&) {
            return false;
        }
    }
    const double mediaTime = std::min(source->mediaStart + (t - source->timelineStart), source->mediaStop);
    const AVFrame* frame = found->second->FrameAt(mediaTime, width, height, AV_PIX_FMT_RGB24);
    if (!frame)
        return false;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(rgb.data() + static_cast<size_t>(y) * width * 3, frame->data[0] + static_cast<size_t>(y) * frame->linesize[0],
                    static_cast<size_t>(width) * 3);
    return true;
}

}  // namespace qntimeline
