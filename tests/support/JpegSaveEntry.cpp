// libjpeg's start of a save with a HeldCallWatch in front of it (see HeldCallWatch.h).
#include <dlfcn.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>

#include "tests/support/HeldCallWatch.h"

// libjpeg's own: void jpeg_start_compress(j_compress_ptr, boolean write_all_tables).
extern "C" void jpeg_start_compress(j_compress_ptr cinfo, boolean writeAllTables)
{
    using StartCompress = void (*)(j_compress_ptr, boolean);
    static const StartCompress real = reinterpret_cast<StartCompress>(dlsym(RTLD_NEXT, "jpeg_start_compress"));
    HeldCallWatch::Calling("jpeg_start_compress",
                           JpegSaveKey(static_cast<int>(cinfo->image_width), static_cast<int>(cinfo->image_height)));
    real(cinfo, writeAllTables);
}
