/*
 * Fills each request piece by piece, from the source at the current sample or with silence, and
 * makes a reader when a source is first heard. Reads must go forward, as passed readers are
 * dropped.
 */
#include "platform/timeline/TimelineSound.h"

#include <algorithm>
#include <cmath>

#include "platform/timeline/RenderEngine.h"

namespace qntimeline {

TimelineSound::TimelineSound(const TimelineGroup* group, int sampleRate, int channels, int64_t firstSample)
    : group(group), sampleRate(sampleRate), channels(channels), firstSample(firstSample), next(firstSample)
{ }

void TimelineSound::Read(float* const* planes, int offset, int count)
{
    readers.DropBefore(static_cast<double>(next) / sampleRate);
    int done = 0;
    while (done < count) {
        // next stays put until the whole request is filled; done carries the progress.
        const int64_t at = next + done;
        const TimelineSource* source = SourceAt(group, static_cast<double>(at) / sampleRate);
        // Up to where this source, or the gap, ends.
        int64_t end = next + count;
        if (source) {
            end = std::min<int64_t>(end, std::llround(source->timelineStop * sampleRate));
        } else if (group) {
            for (const TimelineTrack& track : group->tracks)
                for (const auto& other : track.sources) {
                    // The nearest start ahead ends the silence: at sample 1000, starts at 5000 and
                    // 3000 give 3000.
                    const int64_t start = std::llround(other->timelineStart * sampleRate);
                    if (start > at && start < end)
                        end = start;
                }
        }
        // A stop at 1.00001 seconds rounds to sample 44100, which the source still covers, so the
        // length would be 0; taking one sample keeps the loop moving.
        const int part = std::max<int>(1, static_cast<int>(end - at));
        if (source) {
            AudioSampleReader& reader = readers.Get(source, [&] {
                // A source already running where reading began is read from its media time there.
                double mediaStart = source->mediaStart;
                // Starting at 1.0 with a source placed at 0.4 and media from 2.0 gives 2.6. Half a
                // sample or less is taken as rounding.
                const double begun = static_cast<double>(firstSample) / sampleRate - source->timelineStart;
                if (begun * sampleRate > 0.5)
                    mediaStart += begun;
                return std::make_unique<AudioSampleReader>(source->mediaName, mediaStart, sampleRate, channels);
            });
            reader.Read(planes, offset + done, part);
        } else {
            for (int c = 0; c < channels; ++c)
                std::fill(planes[c] + offset + done, planes[c] + offset + done + part, 0.0f);
        }
        done += part;
    }
    next += count;
}

}  // namespace qntimeline
