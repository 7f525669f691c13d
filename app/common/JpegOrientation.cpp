/*
 * Turns a photo's pixels and rewrites the Orientation in its Exif markers to match. Both turns
 * replace the image first and then reset the APP1 markers, so pixels and tags agree when the photo
 * is saved.
 */
#include "app/common/JpegOrientation.h"

#include <cstdint>
#include <wx/image.h>

namespace {

constexpr uint8_t kApp1 = 0xE1;

}  // namespace

bool ResetExifOrientation(std::vector<unsigned char>& app1)
{
    size_t offset = 0;
    bool bigEndian = false;
    if (!FindExifOrientationValue(app1, offset, bigEndian))
        return false;
    // The value takes two bytes in the marker's own byte order, so the low byte comes second in a
    // big-endian one.
    app1[offset] = bigEndian ? 0 : static_cast<unsigned char>(kExifOrientationUpright);
    app1[offset + 1] = bigEndian ? static_cast<unsigned char>(kExifOrientationUpright) : 0;
    return true;
}

bool TurnUpright(MarkedJpegImage& photo)
{
    wxImage* image = photo.GetImage();
    if (!image || !image->IsOk())
        return false;
    unsigned int orientation = kExifOrientationUpright;
    // An APP1 marker that reads as upright does not end the search.
    for (JpegMarker* marker : photo.GetMarkers())
        if (marker->code == kApp1 && (orientation = ReadExifOrientation(marker->data)) != kExifOrientationUpright)
            break;
    if (orientation == kExifOrientationUpright)
        return false;
    // SetImage deletes the old picture, so `image` must not be used after this.
    photo.SetImage(new wxImage(TurnUpright(*image, orientation)));
    for (JpegMarker* marker : photo.GetMarkers())
        if (marker->code == kApp1)
            ResetExifOrientation(marker->data);
    return true;
}

bool TurnQuarter(MarkedJpegImage& photo, bool clockwise)
{
    wxImage* image = photo.GetImage();
    if (!image || !image->IsOk())
        return false;
    // Turns the pixels as stored; an Orientation still pending is reset below, not applied.
    photo.SetImage(new wxImage(image->Rotate90(clockwise)));
    for (JPEGMarkerList::compatibility_iterator node = photo.GetMarkers().GetFirst(); node;
         node = node->GetNext()) {
        JpegMarker* marker = node->GetData();
        if (marker->code == kApp1)
            ResetExifOrientation(marker->data);
    }
    return true;
}
