/*
 * Fits sizes into boxes, copies and draws, and judges from a file's first bytes whether a picture
 * is worth decoding. The copying and drawing aids stand apart; the rest forms a chain. The header
 * read picks a parser by the file's signature, the decodable check weighs the declared size
 * against the pixel buffer and the file's length, and the loader decodes once both have passed.
 * The parsers report through one range check, so an impossible side ends as false.
 */
#include "app/common/ImageUtils.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <wx/brush.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/pen.h>

wxSize FitSize(int width, int height, int maxWidth, int maxHeight, bool noEnlarge)
{
    if (noEnlarge && maxWidth >= width && maxHeight >= height)
        return wxSize(width, height);
    if (width <= 0 || height <= 0)
        return wxSize(0, 0);
    // The smaller ratio decides, so the other side stays within the box. For 4000x3000 into
    // 320x320 the ratios are 0.08 and 0.1067; 0.08 as a float lies slightly too low, so 3000 times
    // it is 239.99999 and is cut to 239. The cut can also bring a thin picture's short side to 0,
    // as 10000x1 into 100x100 does, which callers must expect.
    const float rw = static_cast<float>(maxWidth) / static_cast<float>(width);
    const float rh = static_cast<float>(maxHeight) / static_cast<float>(height);
    if (rh > rw)
        return wxSize(maxWidth, static_cast<int>(static_cast<double>(height) * static_cast<double>(rw)));
    return wxSize(static_cast<int>(static_cast<double>(width) * static_cast<double>(rh)), maxHeight);
}

wxImage* CopyImage(const wxImage& image)
{
    // An invalid source gives an empty image rather than null, so ScaleImageCopy can test the
    // result directly.
    if (!image.IsOk())
        return new wxImage();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    // Left uncleared, since the copy below overwrites the whole buffer of three bytes per pixel.
    auto* copy = new wxImage(w, h, false);
    std::memcpy(copy->GetData(), image.GetData(), static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    return copy;
}

wxImage* ScaleImageCopy(const wxImage& image, int maxWidth, int maxHeight)
{
    wxImage* copy = CopyImage(image);
    if (!copy->IsOk() || (maxWidth <= 0 && maxHeight <= 0))
        return copy;
    const int w = copy->GetWidth();
    const int h = copy->GetHeight();
    // An unlimited side gets the picture's own size as its maximum: 4000x3000 with 800 and 0 is
    // fitted into 800x3000 and becomes 800x600.
    const wxSize fitted = FitSize(w, h, maxWidth > 0 ? maxWidth : w, maxHeight > 0 ? maxHeight : h, true);
    // When a side was cut down to 0, the copy stays at full size.
    if (fitted.x > 0 && fitted.y > 0 && fitted != wxSize(w, h))
        copy->Rescale(fitted.x, fitted.y, wxIMAGE_QUALITY_NORMAL);
    return copy;
}

void FillRectangle(wxDC& dc, const wxColour& colour, const wxRect& rect)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
}

void DrawFrameRect(wxDC& dc, int x, int y, int width, int height, bool withHandles)
{
    dc.SetPen(*wxBLACK_DASHED_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(x, y, width, height);
    if (!withHandles)
        return;
    // Without a new pen the dashed outline would be drawn round the squares too.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    const wxPoint corners[] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    for (const wxPoint& corner : corners)
        dc.DrawRectangle(corner.x - 2, corner.y - 2, 4, 4);
}

namespace {

unsigned BigEndian16(const unsigned char* bytes) { return (bytes[0] << 8) | bytes[1]; }
unsigned LittleEndian16(const unsigned char* bytes) { return bytes[0] | (bytes[1] << 8); }
uint32_t BigEndian32(const unsigned char* bytes)
{
    // Widened first: a byte of 0x80 or more shifted by 24 does not fit a signed int.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}
int32_t LittleEndian32(const unsigned char* bytes)
{
    return static_cast<int32_t>(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                                (uint32_t(bytes[3]) << 24));
}

// Takes wider numbers than wxSize holds, so an unsigned 32-bit side above 2147483647 is refused
// instead of turning negative. `size` is untouched on false.
bool Positive(long long width, long long height, wxSize& size)
{
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff)
        return false;
    size = wxSize(static_cast<int>(width), static_cast<int>(height));
    return true;
}

// Reads and seeks of a seekable stream in the shape of a file's.
class StreamReader
{
public:
    explicit StreamReader(wxInputStream& stream) : stream(stream) {}
    bool Seek(wxFileOffset at) { return stream.SeekI(at) != wxInvalidOffset; }
    size_t Read(unsigned char* bytes, size_t count)
    {
        stream.Read(bytes, count);
        return stream.LastRead();
    }

private:
    wxInputStream& stream;
};

// Walks the segments up to the first frame header.
bool ReadJpegSize(StreamReader& file, wxSize& size)
{
    unsigned char bytes[9];
    // Skips the two-byte start marker that ReadPictureSize has already matched.
    wxFileOffset at = 2;
    // Fill bytes count towards the bound as well, so a long run of them cannot keep the walk
    // going.
    for (int segments = 0; segments < 4096; ++segments) {
        if (!file.Seek(at) || file.Read(bytes, 4) != 4 || bytes[0] != 0xFF)
            return false;
        const unsigned marker = bytes[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const unsigned length = BigEndian16(bytes + 2);
        if (length < 2)
            return false;
        // 0xC4, 0xC8 and 0xCC lie within the range of frame markers but do not start a frame.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // One byte of sample precision, then the height before the width.
            if (file.Read(bytes, 5) != 5)
                return false;
            return Positive(BigEndian16(bytes + 3), BigEndian16(bytes + 1), size);
        }
        if (marker == 0xD9 || marker == 0xDA)  // end of image or scan data before any frame header
            return false;
        // The length covers its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        at += 2 + length;
    }
    return false;
}

// The first picture of a TIFF file: the width and length entries of its first directory.
bool ReadTiffSize(StreamReader& file, bool little, uint32_t directory, wxSize& size)
{
    const auto read16 = [little](const unsigned char* b) { return little ? LittleEndian16(b) : BigEndian16(b); };
    const auto read32 = [little](const unsigned char* b) {
        return little ? static_cast<uint32_t>(LittleEndian32(b)) : BigEndian32(b);
    };
    unsigned char bytes[12];
    if (!file.Seek(directory) || file.Read(bytes, 2) != 2)
        return false;
    const unsigned entries = read16(bytes);
    long long width = 0;
    long long height = 0;
    // The 12-byte entries follow one another, so no seeking is needed; the walk ends once both
    // sides are known.
    for (unsigned i = 0; i < entries && (width == 0 || height == 0); ++i) {
        if (file.Read(bytes, 12) != 12)
            return false;
        const unsigned tag = read16(bytes);
        const unsigned type = read16(bytes + 2);
        if (tag != 256 && tag != 257)
            continue;
        long long value = 0;
        // A SHORT fills the first two bytes of the four-byte value field; read as 32 bits, a
        // big-endian 640 would become 41943040.
        if (type == 3)  // SHORT
            value = read16(bytes + 8);
        else if (type == 4)  // LONG
            value = read32(bytes + 8);
        else
            return false;
        (tag == 256 ? width : height) = value;
    }
    // A side without an entry is still 0 and is refused here.
    return Positive(width, height, size);
}

}  // namespace

bool ReadPictureSize(wxInputStream& stream, wxSize& size)
{
    if (!stream.IsSeekable())
        return false;
    StreamReader file(stream);
    // 26 bytes reach the end of the BMP height, the furthest field read from this buffer.
    unsigned char head[26] = {};
    if (!file.Seek(0))
        return false;
    const size_t read = file.Read(head, sizeof(head));
    if (read < 10)
        return false;
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(head, kPng, 8) == 0)
        return read >= 24 && std::memcmp(head + 12, "IHDR", 4) == 0 &&
               Positive(BigEndian32(head + 16), BigEndian32(head + 20), size);
    if (head[0] == 0xFF && head[1] == 0xD8)
        return ReadJpegSize(file, size);
    if (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)
        return Positive(LittleEndian16(head + 6), LittleEndian16(head + 8), size);
    if (head[0] == 'B' && head[1] == 'M' && read >= 26) {
        if (LittleEndian32(head + 14) == 12)  // the old core header has 16-bit sides
            return Positive(LittleEndian16(head + 18), LittleEndian16(head + 20), size);
        // A negative height marks rows stored from the top down, so its magnitude counts. Negating
        // in 64 bits keeps -2147483648 from overflowing; Positive then refuses it.
        const int32_t height = LittleEndian32(head + 22);
        return Positive(LittleEndian32(head + 18), height < 0 ? -static_cast<long long>(height) : height, size);
    }
    if ((std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0) && read >= 8) {
        const bool little = head[0] == 'I';
        return ReadTiffSize(file, little, little ? static_cast<uint32_t>(LittleEndian32(head + 4)) : BigEndian32(head + 4),
                            size);
    }
    // Both corners belong to the picture, hence the added 1: columns 0 to 639 make 640. Swapped
    // corners give 0 or less and are refused.
    if (head[0] == 0x0A && head[1] <= 5 && head[2] == 1 && read >= 12)  // PCX: the picture's corners
        return Positive(static_cast<long long>(LittleEndian16(head + 8)) - LittleEndian16(head + 4) + 1,
                        static_cast<long long>(LittleEndian16(head + 10)) - LittleEndian16(head + 6) + 1, size);
    return false;
}

bool ReadPictureFileSize(const wxString& path, wxSize& size)
{
    // Tested first because opening a missing file would log an error.
    if (!wxFileName::FileExists(path))
        return false;
    wxFileInputStream stream(path);
    return stream.IsOk() && ReadPictureSize(stream, size);
}

bool IsPictureDecodable(wxInputStream& stream, wxSize& size)
{
    if (!ReadPictureSize(stream, size))
        return false;
    stream.SeekI(0);
    // 64 bits hold the product and its triple even for the largest sides Positive lets through.
    // The buffer limit works out at 715827882 pixels.
    const unsigned long long pixels = static_cast<unsigned long long>(size.x) * static_cast<unsigned long long>(size.y);
    // The toolkit sizes its pixel buffer in int arithmetic.
    if (pixels * 3 > static_cast<unsigned long long>(INT_MAX))
        return false;
    const wxFileOffset bytes = stream.GetLength();
    // An unknown or zero length is refused. A 1000-byte file may declare up to 16384000 pixels, so
    // 4000x4000 passes and 5000x4000 does not.
    return bytes > 0 && pixels <= static_cast<unsigned long long>(bytes) * kMostPixelsPerFileByte;
}

bool IsPictureFileDecodable(const wxString& path, wxSize& size)
{
    if (!wxFileName::FileExists(path))
        return false;
    wxFileInputStream stream(path);
    return stream.IsOk() && IsPictureDecodable(stream, size);
}

bool LoadDecodablePicture(const wxString& path, wxImage& image)
{
    // Emptied first, so that a refused header does not leave the caller's former picture in place.
    image = wxImage();
    wxSize declared;
    if (!IsPictureFileDecodable(path, declared))
        return false;
    // Mutes the loader's messages until the function returns.
    wxLogNull quiet;
    if (image.LoadFile(path, wxBITMAP_TYPE_ANY) && image.IsOk())
        return true;
    image = wxImage();
    return false;
}
