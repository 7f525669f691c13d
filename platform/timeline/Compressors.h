// The compressors the render engine offers, found by the friendly names a caller knows them by:
// "Microsoft Video 1" (FFmpeg's msvideo1 over RGB555) for pictures, "WMAudio Encoder DMO" (wmav2) for sound.
#pragma once
#include <string>
#include <vector>
#include "platform/timeline/Timeline.h"

namespace qntimeline {

struct Compressor {
    std::string friendlyName;
    std::string encoderName;
};

// The compressors of one category whose encoder this FFmpeg build has, in a fixed order.
std::vector<Compressor> ListCompressors(MediaKind category);
// Throws TimelineError(CompressorMissing) when no compressor of the category has that name (compared
// case-sensitively over the whole text).
Compressor FindCompressorByName(MediaKind category, const std::string& friendlyName);

}  // namespace qntimeline
