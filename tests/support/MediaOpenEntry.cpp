// FFmpeg's opening of a media file with a HeldCallWatch in front of it (see HeldCallWatch.h).
#include <dlfcn.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "tests/support/HeldCallWatch.h"

// FFmpeg's own.
extern "C" int avformat_open_input(AVFormatContext** context, const char* url, const AVInputFormat* format,
                                   AVDictionary** options)
{
    using OpenInput = int (*)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**);
    static const OpenInput real = reinterpret_cast<OpenInput>(dlsym(RTLD_NEXT, "avformat_open_input"));
    HeldCallWatch::Calling("avformat_open_input", url ? url : "");
    return real(context, url, format, options);
}
