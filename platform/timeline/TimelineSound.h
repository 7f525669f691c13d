// The sound of a timeline's audio group read forward from a sample on, as planar float: each time's
// source at its media time, silence in gaps and where there is no group.
#pragma once
#include "platform/timeline/MediaReaders.h"
#include "platform/timeline/ReaderPool.h"
#include "platform/timeline/Timeline.h"
#include <cstdint>

namespace qntimeline {

class TimelineSound {
public:
    TimelineSound(const TimelineGroup* group, int sampleRate, int channels, int64_t firstSample = 0);

    // The next count samples of every channel into planes[c][offset...].
    void Read(float* const* planes, int offset, int count);
    // The sample the next read starts at.
    int64_t NextSample() const { return next; }

private:
    const TimelineGroup* group;
    int sampleRate;
    int channels;
    int64_t firstSample;
    int64_t next;
    ReaderPool<AudioSampleReader> readers;
};

}  // namespace qntimeline
