/*
 * Filters a fixed table of encoders down to those FFmpeg can supply, so a lookup by friendly name
 * succeeds only when the encoder behind it is present.
 */
#include "platform/timeline/Compressors.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace qntimeline {

namespace {

struct Known {
    MediaKind category;
    const char* friendlyName;
    const char* encoderName;
};

const Known kKnown[] = {
    {MediaKind::Video, "Microsoft Video 1", "msvideo1"},
    {MediaKind::Audio, "WMAudio Encoder DMO", "wmav2"},
};

}  // namespace

std::vector<Compressor> ListCompressors(MediaKind category)
{
    std::vector<Compressor> found;
    for (const Known& known : kKnown)
        if (known.category == category && avcodec_find_encoder_by_name(known.encoderName))
            found.push_back({known.friendlyName, known.encoderName});
    return found;
}

Compressor FindCompressorByName(MediaKind category, const std::string& friendlyName)
{
    for (const Compressor& compressor : ListCompressors(category))
        if (compressor.friendlyName == friendlyName)
            return compressor;
    // A name from the table whose encoder FFmpeg lacks ends here too, just like an unknown name.
    throw TimelineError(Failure::CompressorMissing, "no compressor named " + friendlyName);
}

}  // namespace qntimeline
