/*
 * Works out how a camera photo must be turned and turns it. ReadPhotoOrientation walks the JPEG's
 * segments to the first Exif payload, and FindExifOrientationValue searches that payload's first
 * TIFF directory through TiffBlock. A file or payload that cannot be parsed counts as upright, so
 * callers need no error path. TurnUpright takes the resulting number and turns colour and alpha as
 * two separate buffers.
 */
#include "app/common/ExifOrientation.h"

#include <cstdint>
#include <cstring>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/image.h>

#include "platform/image/PixelTurn.h"

namespace {

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kTiffStart = sizeof kExifHeader;
constexpr size_t kTiffHeaderBytes = 8;
constexpr size_t kEntryBytes = 12;
constexpr uint16_t kTiffMagic = 42;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kApp1 = 0xE1;
// Markers read before giving up on a file that never reaches its picture data.
constexpr int kMostMarkers = 64;

// Reads the TIFF block's numbers in its own byte order; offsets are from the block's start.
class TiffBlock
{
public:
    // Keeps only the pointer, so the payload must outlive the block. Get16 and Get32 do no bounds
    // check: ReadOrder must succeed first, and offsets past the 8 header bytes must pass Fits.
    TiffBlock(const unsigned char* start, size_t size) : data(start), bytes(size) {}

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
        // Read in the order just found, so 2A 00 after "II" and 00 2A after "MM" both give 42.
        return Get16(2) == kTiffMagic;
    }
    // Subtracts instead of adding, so a huge offset from the file cannot wrap round. With 20
    // bytes, offset 12 and count 12 fail because 12 > 8.
    bool Fits(size_t offset, size_t count) const { return offset <= bytes && count <= bytes - offset; }
    uint16_t Get16(size_t at) const
    {
        return bigEndian ? static_cast<uint16_t>(data[at] << 8 | data[at + 1])
                         : static_cast<uint16_t>(data[at + 1] << 8 | data[at]);
    }
    uint32_t Get32(size_t at) const
    {
        // The high half comes first only in big-endian order: 00 00 00 08 there and 08 00 00 00 in
        // little-endian both give 8.
        const uint32_t high = Get16(bigEndian ? at : at + 2);
        const uint32_t low = Get16(bigEndian ? at + 2 : at);
        return high << 16 | low;
    }
    bool IsBigEndian() const { return bigEndian; }

private:
    const unsigned char* data;
    size_t bytes;
    bool bigEndian = false;
};

}  // namespace

bool IsExifPayload(const unsigned char* app1, size_t bytes)
{
    return bytes >= kTiffStart && std::memcmp(app1, kExifHeader, kTiffStart) == 0;
}

bool FindExifOrientationValue(const std::vector<unsigned char>& app1, size_t& offset, bool& bigEndian)
{
    if (!IsExifPayload(app1.data(), app1.size()))
        return false;
    TiffBlock tiff(app1.data() + kTiffStart, app1.size() - kTiffStart);
    if (!tiff.ReadOrder())
        return false;
    // Counted from the TIFF block, not from the payload. ReadOrder has already made sure that
    // bytes 4 to 7 exist.
    const size_t directory = tiff.Get32(4);
    if (!tiff.Fits(directory, 2))
        return false;
    const size_t entries = tiff.Get16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * kEntryBytes;
        // The entry count comes from the file and may be too large, so each entry is checked
        // before it is read.
        if (!tiff.Fits(entry, kEntryBytes))
            return false;
        if (tiff.Get16(entry) != kOrientationTag)
            continue;
        // One SHORT lies in the entry's own value field; another type or count would be laid out
        // differently. The search ends here and does not try a later entry with the same tag.
        if (tiff.Get16(entry + 2) != kTypeShort || tiff.Get32(entry + 4) != 1)
            return false;
        // The value follows tag (2), type (2) and count (4). With the directory at 8, the first
        // entry is at 10 and its value at payload offset 6 + 10 + 8 = 24.
        offset = kTiffStart + entry + 8;
        bigEndian = tiff.IsBigEndian();
        return true;
    }
    return false;
}

unsigned int ReadExifOrientation(const std::vector<unsigned char>& app1)
{
    size_t offset = 0;
    bool bigEndian = false;
    if (!FindExifOrientationValue(app1, offset, bigEndian))
        return kExifOrientationUpright;
    // Both bytes are inside the payload, since the whole 12-byte entry passed Fits.
    const unsigned int value = bigEndian ? (app1[offset] << 8 | app1[offset + 1]) : (app1[offset + 1] << 8 | app1[offset]);
    return value >= 1 && value <= 8 ? value : kExifOrientationUpright;
}

unsigned int ReadPhotoOrientation(const wxString& path)
{
    wxFFile file;
    if (path.empty() || !wxFileExists(path) || !file.Open(path, wxT("rb")))
        return kExifOrientationUpright;
    unsigned char start[2] = {};
    if (file.Read(start, 2) != 2 || start[0] != kMarkerStart || start[1] != kStartOfImage)
        return kExifOrientationUpright;
    for (int markers = 0; markers < kMostMarkers; ++markers) {
        unsigned char head[4] = {};
        if (file.Read(head, 4) != 4 || head[0] != kMarkerStart)
            break;
        const unsigned char code = head[1];
        // The length is big-endian whatever the Exif block uses, and counts its own two bytes: 00
        // 10 means 14 bytes of payload. A value under 2 would make the subtraction below wrap.
        const size_t length = static_cast<size_t>(head[2] << 8 | head[3]);
        if (code == kStartOfScan || length < 2)
            break;
        // A segment carries at most 65533 payload bytes: the length field bounds the read.
        if (code != kApp1) {
            if (!file.Seek(static_cast<wxFileOffset>(length - 2), wxFromCurrent))
                break;
            continue;
        }
        // An APP1 segment of another kind, such as XMP, is read whole too, which leaves the file
        // at the next marker for the following round.
        std::vector<unsigned char> payload(length - 2);
        if (file.Read(payload.data(), payload.size()) != payload.size())
            break;
        // The first Exif marker is the photo's own; a later one belongs to an embedded preview.
        if (IsExifPayload(payload.data(), payload.size()))
            return ReadExifOrientation(payload);
    }
    return kExifOrientationUpright;
}

bool OrientationSwapsSides(unsigned int orientation) { return qnimage::TurnSwapsSides(static_cast<int>(orientation)); }

wxSize UprightSize(const wxSize& stored, unsigned int orientation)
{
    return OrientationSwapsSides(orientation) ? wxSize(stored.y, stored.x) : stored;
}

wxImage TurnUpright(const wxImage& image, unsigned int orientation)
{
    if (!image.IsOk() || orientation <= kExifOrientationUpright || orientation > 8)
        return image.Copy();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const wxSize upright = UprightSize(wxSize(width, height), orientation);
    // False skips clearing the pixels, so TurnPixels has to fill the whole image.
    wxImage turned(upright.x, upright.y, false);
    // Row lengths differ when the sides swap: a 4000x3000 photo with orientation 6 has 12000-byte
    // rows going in and 9000-byte rows coming out.
    qnimage::TurnPixels(image.GetData(), width, height, static_cast<size_t>(width) * 3, 3, static_cast<int>(orientation),
                        turned.GetData(), static_cast<size_t>(upright.x) * 3);
    if (image.HasAlpha()) {
        // Allocates the alpha plane; without it GetAlpha would return null. Alpha has one byte per
        // pixel, hence the row lengths without the factor 3.
        turned.SetAlpha();
        qnimage::TurnPixels(image.GetAlpha(), width, height, static_cast<size_t>(width), 1,
                            static_cast<int>(orientation), turned.GetAlpha(), static_cast<size_t>(upright.x));
    }
    // The mask is a colour and not a plane, so it needs no turning.
    if (image.HasMask())
        turned.SetMaskColour(image.GetMaskRed(), image.GetMaskGreen(), image.GetMaskBlue());
    return turned;
}
