#include "app/common/JpegOrientation.h"

#include <cstdint>
#include <cstring>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/common/UprightImage.h"

namespace {

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kTiffStart = sizeof kExifHeader;
constexpr size_t kTiffHeaderBytes = 8;
constexpr size_t kEntryBytes = 12;
constexpr uint16_t kTiffMagic = 42;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kStartOfScan = 0xDA;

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

// The offset of the first directory's Orientation entry in the TIFF block, or 0 when it has none that
// holds one short value.
size_t FindOrientationEntry(TiffBlock& tiff)
{
    if (!tiff.ReadOrder())
        return 0;
    const size_t directory = tiff.Get32(4);
    if (!tiff.Fits(directory, 2))
        return 0;
    const size_t entries = tiff.Get16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * kEntryBytes;
        if (!tiff.Fits(entry, kEntryBytes))
            return 0;
        if (tiff.Get16(entry) != kOrientationTag)
            continue;
        if (tiff.Get16(entry + 2) != kTypeShort || tiff.Get32(entry + 4) != 1)
            return 0;
        return entry;
    }
    return 0;
}

bool IsExif(const std::vector<unsigned char>& app1)
{
    return app1.size() >= kTiffStart && std::memcmp(app1.data(), kExifHeader, kTiffStart) == 0;
}

}  // namespace

bool ResetExifOrientation(std::vector<unsigned char>& app1)
{
    if (!IsExif(app1))
        return false;
    TiffBlock tiff(app1.data() + kTiffStart, app1.size() - kTiffStart);
    const size_t entry = FindOrientationEntry(tiff);
    if (!entry)
        return false;
    tiff.Put16(entry + 8, kExifOrientationUpright);
    return true;
}

unsigned int ReadExifOrientation(const std::vector<unsigned char>& app1)
{
    if (!IsExif(app1))
        return 0;
    // Only read through the block: the cast lends it the writer's type.
    TiffBlock tiff(const_cast<unsigned char*>(app1.data()) + kTiffStart, app1.size() - kTiffStart);
    const size_t entry = FindOrientationEntry(tiff);
    if (!entry)
        return 0;
    const unsigned int value = tiff.Get16(entry + 8);
    return value >= 1 && value <= 8 ? value : 0;
}

unsigned int ReadJpegFileOrientation(const wxString& path)
{
    wxFile file;
    if (!wxFileName::FileExists(path) || !file.Open(path, wxFile::read))
        return 0;
    unsigned char start[2];
    if (file.Read(start, 2) != 2 || start[0] != 0xFF || start[1] != kStartOfImage)
        return 0;
    // Markers up to the first frame or scan; the Exif block comes first in every camera's file.
    for (;;) {
        unsigned char head[4];
        if (file.Read(head, 4) != 4 || head[0] != 0xFF)
            return 0;
        const uint8_t code = head[1];
        const size_t length = static_cast<size_t>(head[2] << 8 | head[3]);
        if (length < 2 || code == kStartOfScan || (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC))
            return 0;
        const size_t payload = length - 2;
        if (code == kApp1) {
            std::vector<unsigned char> data(payload);
            if (file.Read(data.data(), payload) != static_cast<ssize_t>(payload))
                return 0;
            if (IsExif(data))
                return ReadExifOrientation(data);
        } else if (file.Seek(static_cast<wxFileOffset>(payload), wxFromCurrent) == wxInvalidOffset) {
            return 0;
        }
    }
}

bool TurnUpright(MarkedJpegImage& photo)
{
    wxImage* image = photo.GetImage();
    if (!image || !image->IsOk())
        return false;
    unsigned int orientation = 0;
    for (JpegMarker* marker : photo.GetMarkers())
        if (marker->code == kApp1 && (orientation = ReadExifOrientation(marker->data)) != 0)
            break;
    if (orientation <= kExifOrientationUpright)
        return false;
    photo.SetImage(new wxImage(TurnedUpright(*image, orientation)));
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
    photo.SetImage(new wxImage(image->Rotate90(clockwise)));
    for (JPEGMarkerList::compatibility_iterator node = photo.GetMarkers().GetFirst(); node;
         node = node->GetNext()) {
        JpegMarker* marker = node->GetData();
        if (marker->code == kApp1)
            ResetExifOrientation(marker->data);
    }
    return true;
}
