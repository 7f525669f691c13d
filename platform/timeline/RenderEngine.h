// Renders a timeline into an AVI file: the video group's picture at every frame time through the video
// compressor, the audio group's sound through the audio compressor. Where no source covers a time the
// picture is black and the sound silent; pictures are stretched to the output size.
#pragma once
#include <string>
#include "platform/timeline/Compressors.h"
#include "platform/timeline/Timeline.h"

namespace qntimeline {

struct OutputFormat {
    int width = 640;
    int height = 480;
    int frameRate = 25;
    int sampleRate = 44100;
    int channels = 2;
    int audioBitRate = 128000;
};

// Returns once the file is complete. Every write and the trailer are checked; on any failure the partial
// file is removed and TimelineError thrown (OutputFile when the file cannot be made, Encoding later).
void RenderToAvi(const Timeline& timeline, const OutputFormat& format, const std::string& path,
                 const Compressor& videoCompressor, const Compressor& audioCompressor);

// The source of the group shown at time t (the last track's wins), or none.
const TimelineSource* SourceAt(const TimelineGroup* group, double t);

}  // namespace qntimeline
