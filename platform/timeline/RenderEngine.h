// Renders a timeline into an AVI file: the video group's picture at every frame time through the video
// compressor, the audio group's sound through the audio compressor. Where no source covers a time the
// picture is black and the sound silent; pictures stand upright, fitted to the output size with their
// shape kept, on the timeline's background.
#pragma once
#include <functional>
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

// Told the part of the movie written so far (0 to 1) after every frame; false stops the render.
using RenderProgress = std::function<bool(double done)>;

// Returns once the file is complete. Every write and the trailer are checked; on any failure, and when
// progress says stop, the partial file is removed and TimelineError thrown (OutputFile when the file
// cannot be made, Cancelled when stopped, Encoding otherwise).
void RenderToAvi(const Timeline& timeline, const OutputFormat& format, const std::string& path,
                 const Compressor& videoCompressor, const Compressor& audioCompressor,
                 const RenderProgress& progress = nullptr);

// The source of the group shown at time t (the last track's wins), or none.
const TimelineSource* SourceAt(const TimelineGroup* group, double t);

}  // namespace qntimeline
