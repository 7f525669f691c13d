// libFuzzer target: any bytes as a photo the user brings from elsewhere. Its metadata is read through
// Exiv2 and every property formatted; the user's fields and a position are written and must read back
// as written. The same bytes go through the marker-keeping JPEG reader, whose saved copy must read
// back with every marker it had and the same size.
#include <wx/image.h>
#include <wx/mstream.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <exiv2/exiv2.hpp>

#include "app/common/MarkedJpegImage.h"
#include "library/PhotoMetadata.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/WxFuzzToolkit.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"

namespace {

void ReadAndWriteMetadata(const uint8_t* data, size_t size)
{
    const wxString path = wxString::FromUTF8(WriteFuzzFile("photo.jpg", data, size));
    PhotoMetadata metadata(path);
    metadata.fileTime = wxDateTime(1, wxDateTime::Jan, 2020);
    if (!metadata.Read())
        return;
    for (int index = 0; index < 40; ++index)
        metadata.FormatProperties(index);
    metadata.FormatGpsCoordinate(0);
    metadata.FormatGpsCoordinate(1);

    metadata.title = wxT("Title \u00e4");
    metadata.description = wxT("Description");
    metadata.keywords = wxT("beach;sun");
    metadata.latitude = 48.5;
    metadata.longitude = -11.25;
    if (!metadata.Write())
        return;
    // A write reported as done reads back, whatever the file held before.
    PhotoMetadata reread(path);
    reread.fileTime = metadata.fileTime;
    reread.Read();
    if (reread.title != metadata.title || reread.description != metadata.description)
        Fail("the user's fields read back otherwise than written");
    if (std::fabs(reread.latitude - 48.5) > 1e-4 || std::fabs(reread.longitude + 11.25) > 1e-4)
        Fail("the position reads back otherwise than written");
}

bool SameMarkers(const JPEGMarkerList& a, const JPEGMarkerList& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if ((*i)->code != (*j)->code || (*i)->data != (*j)->data)
            return false;
    return true;
}

void ReadAndSaveMarkedJpeg(const uint8_t* data, size_t size)
{
    MarkedJpegImage source;
    wxMemoryInputStream in(data, size);
    if (!source.LoadJpeg(in, false) || !source.GetImage() || !source.GetImage()->IsOk())
        return;
    for (const bool keepQuality : {false, true}) {
        source.KeepSourceQuality(keepQuality);
        wxMemoryOutputStream out;
        if (!source.SaveJpeg(*source.GetImage(), out, false))
            Fail("a JPEG that was read cannot be saved");
        const size_t length = out.GetLength();
        std::string saved(length, '\0');
        out.CopyTo(&saved[0], length);
        MarkedJpegImage copy;
        wxMemoryInputStream again(saved.data(), saved.size());
        if (!copy.LoadJpeg(again, false))
            Fail("a saved JPEG does not read back");
        if (copy.GetImage()->GetSize() != source.GetImage()->GetSize())
            Fail("a saved JPEG reads back at another size");
        if (!SameMarkers(source.GetMarkers(), copy.GetMarkers()))
            Fail("a saved JPEG lost or changed a marker");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartToolkitForFuzzing();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndWriteMetadata(data, size);
    ReadAndSaveMarkedJpeg(data, size);
    return 0;
}
