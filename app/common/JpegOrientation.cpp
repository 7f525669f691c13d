#include "app/common/JpegOrientation.h"

#include <cstdint>
#include <cstring>
#include <wx/image.h>

namespace {

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kTiffStart = sizeof kExifHeader;
constexpr size_t kTiffHeaderBytes = 8;
constexpr size_t kEntryBytes = 12;
constexpr uint16_t kTiffMagic = 42;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr uint8_t kApp1 = 0xE1;

// Reads and writes the TIFF block's numbers in its own byte order; offsets are from the block's start.
class TiffBlock
{
public:
    TiffBlock(unsigned char* start, size_t size) : data(start), bytes(size) {}

    bool ReadOrder()
    {
        if (bytes < kTiffHeaderBytes)
            return false;
        if (data[0] == 'I' && data[1] == 'I')
            bigEndian = false;
        else if (data[0] == 'M' && data[1] == 'M')
            bigEndian = true;
        else
            return false;
        return Get16(2) == kTiffMagic;
    }
    bool Fits(size_t offset, size_t count) const { return offset <= bytes && count <= bytes - offset; }
    uint16_t Get16(size_t at) const
    {
        return bigEndian ? static_cast<uint16_t>(data[at] << 8 | data[at + 1])
                         : static_cast<uint16_t>(data[at + 1] << 8 | data[at]);
    }
    uint32_t Get32(size_t at) const
    {
        const uint32_t high = Get16(bigEndian ? at : at + 2);
        const uint32_t low = Get16(bigEndian ? at + 2 : at);
        return high << 16 | low;
    }
    void Put16(size_t at, uint16_t value)
    {
        data[at + (bigEndian ? 0 : 1)] = static_cast<unsigned char>(value >> 8);
        data[at + (bigEndian ? 1 : 0)] = static_cast<unsigned char>(value & 0xFF);
    }

private:
    unsigned char* data;
    size_t bytes;
    bool bigEndian = false;
};

}  // namespace

bool ResetExifOrientation(std::vector<unsigned char>& app1)
{
    if (app1.size() < kTiffStart || std::memcmp(app1.data(), kExifHeader, kTiffStart) != 0)
        return false;
    TiffBlock tiff(app1.data() + kTiffStart, app1.size() - kTiffStart);
    if (!tiff.ReadOrder())
        return false;
    const size_t directory = tiff.Get32(4);
    if (!tiff.Fits(directory, 2))
        return false;
    const size_t entries = tiff.Get16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * kEntryBytes;
        if (!tiff.Fits(entry, kEntryBytes))
            return false;
        if (tiff.Get16(entry) != kOrientationTag)
            continue;
        if (tiff.Get16(entry + 2) != kTypeShort || tiff.Get32(entry + 4) != 1)
            return false;
        tiff.Put16(entry + 8, kExifOrientationUpright);
        return true;
    }
    return false;
}

bool TurnQuarter(MarkedJpegImage& photo, bool clockwise)
{
    wxImage* image = photo.GetImage();
    if (!image || !image->IsOk())
        return false;
    photo.SetImage(new wxImage(image->Rotate90(clockwise)));
    for (JPEGMarkerList::compatibility_iterator node = photo.GetMarkers().GetFirst(); node;
         node = node->GetNext()) {
        JpegMarker* marker = node->GetData();
        if (marker->code == kApp1)
            ResetExifOrientation(marker->data);
    }
    return true;
}
