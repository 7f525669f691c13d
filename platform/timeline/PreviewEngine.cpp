/*
 * Keeps a preview clock as a base position plus the time since the last start, and derives both
 * picture and sound from it. Run, Pause, Stop and SetPosition first fix the base, then change the
 * state, then start or drop the sound. Pictures are pulled by the caller through a reader kept for
 * each source. Sound is pushed: FeedSound must be called repeatedly while running, and each call
 * tops the output up to half a second ahead of the clock.
 */
#include "platform/timeline/PreviewEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "platform/audio/AudioOutput.h"
#include "platform/timeline/MediaReaders.h"
#include "platform/timeline/RenderEngine.h"
#include "platform/timeline/TimelineSound.h"

namespace qntimeline {

// The duration is measured from the member, not the moved-from argument, so timeline must stay
// declared before duration.
PreviewEngine::PreviewEngine(Timeline described) : timeline(std::move(described)), duration(timeline.Duration()) {}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
PreviewEngine::~PreviewEngine() = default;

void PreviewEngine::Run()
{
    if (state == Running)
        return;
    // While not running this changes nothing; it is the position StartSound counts from. Sound
    // left over from a pause is resumed instead of being built again.
    basePosition = GetPosition();
    state = Running;
    if (!sound)
        StartSound();
    // After the sound is ready, so that both start together.
    runStart = Clock::now();
    if (sound)
        sound->Play();
}

void PreviewEngine::Pause()
{
    // Read before the state changes: GetPosition adds the elapsed time only while Running, so the
    // other order would lose the time since the last start.
    basePosition = GetPosition();
    state = Paused;
    if (sound)
        sound->Pause();
}

void PreviewEngine::Stop()
{
    basePosition = GetPosition();
    state = Stopped;
    // Unlike Pause this discards the output and its reader, so the next Run builds them anew at
    // the base position.
    StopSound();
}

double PreviewEngine::GetPosition() const
{
    // With a base of 2.0 and a start 1.5 seconds ago this gives 3.5.
    double position = basePosition;
    if (state == Running)
        position += std::chrono::duration<double>(Clock::now() - runStart).count();
    return std::min(position, duration);
}

void PreviewEngine::SetPosition(double seconds)
{
    // Set before StartSound, which takes its first sample from it. The clock restarts after the
    // sound is prepared, so that time is not counted. When not running no sound is made here; Run
    // does it.
    basePosition = std::clamp(seconds, 0.0, duration);
    StopSound();
    if (state == Running)
        StartSound();
    runStart = Clock::now();
    if (sound)
        sound->Play();
}

bool PreviewEngine::Finished() const { return state == Running && GetPosition() >= duration; }

bool PreviewEngine::Picture(int width, int height, std::vector<uint8_t>& rgb)
{
    return PictureAt(GetPosition(), width, height, rgb);
}

bool PreviewEngine::PictureAt(double t, int width, int height, std::vector<uint8_t>& rgb)
{
    if (width <= 0 || height <= 0)
        return false;
    // The last picture stays up at the end.
    if (t >= duration)
        t = std::max(0.0, duration - 0.001);
    // A source's stop lies outside its span, which is why t was pulled just below the duration.
    const TimelineSource* source = SourceAt(timeline.FindGroup(MediaKind::Video), t);
    if (!source)
        return false;
    // Readers stay for the engine's life, so seeking back finds them again. One that cannot be
    // made is not entered, and the next call tries once more.
    auto found = readers.find(source);
    if (found == readers.end()) {
        try {
            found = readers.emplace(source, std::make_unique<VideoFrameReader>(*source)).first;
        } catch (const TimelineError&) {
            return false;
        }
    }
    const double mediaTime = std::min(source->mediaStart + (t - source->timelineStart), source->mediaStop);
    const AVFrame* frame = found->second->FrameAt(mediaTime, width, height, AV_PIX_FMT_RGB24, timeline.background);
    if (!frame)
        return false;
    // Rows are copied singly because the frame's line size may include padding that the packed
    // result must not have.
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(rgb.data() + static_cast<size_t>(y) * width * 3, frame->data[0] + static_cast<size_t>(y) * frame->linesize[0],
                    static_cast<size_t>(width) * 3);
    return true;
}

void PreviewEngine::StartSound()
{
    const TimelineGroup* group = timeline.FindGroup(MediaKind::Audio);
    const bool silent = !group || std::all_of(group->tracks.begin(), group->tracks.end(),
                                              [](const TimelineTrack& track) { return track.sources.empty(); });
    soundFirst = std::llround(basePosition * kSampleRate);
    soundEnd = std::llround(duration * kSampleRate);
    if (silent || soundFirst >= soundEnd)
        return;
    try {
        sound = std::make_unique<qnaudio::AudioOutput>(kSampleRate, kChannels);
    } catch (const qnaudio::AudioError&) {
        return;
    }
    soundReader = std::make_unique<TimelineSound>(group, kSampleRate, kChannels, soundFirst);
    // Half a second, 22050 samples, is queued before the caller starts playback.
    WriteSoundUntil(soundFirst + std::llround(kSoundLead * kSampleRate));
}

void PreviewEngine::StopSound()
{
    sound.reset();
    soundReader.reset();
}

void PreviewEngine::FeedSound()
{
    if (!sound)
        return;
    if (sound->Failed()) {
        StopSound();
        return;
    }
    if (state == Running)
        WriteSoundUntil(std::llround((GetPosition() + kSoundLead) * kSampleRate));
}

void PreviewEngine::WriteSoundUntil(int64_t sample)
{
    constexpr int kBlock = 1024;
    std::vector<float> left(kBlock), right(kBlock), interleaved(static_cast<size_t>(kBlock) * kChannels);
    float* planes[kChannels] = {left.data(), right.data()};
    // Never past the end of the timeline; the last block shrinks to what is left.
    sample = std::min(sample, soundEnd);
    while (soundReader->NextSample() < sample) {
        const int count = static_cast<int>(std::min<int64_t>(kBlock, sample - soundReader->NextSample()));
        soundReader->Read(planes, 0, count);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < kChannels; ++c)
                interleaved[static_cast<size_t>(i) * kChannels + c] = planes[c][i];
        sound->Write(interleaved.data(), count);
    }
    // Reached again on later feeds after the end, when the loop above has nothing to do.
    if (soundReader->NextSample() >= soundEnd)
        sound->EndOfSound();
}

}  // namespace qntimeline
