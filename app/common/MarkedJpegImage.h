// JPEG files read and written through libjpeg directly so that every comment and
// APP0-APP15 marker of the source survives an edit, a resize or a copy.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <wx/gdicmn.h>
#include <wx/list.h>
#include <wx/string.h>

class wxImage;
class wxInputStream;
class wxOutputStream;

struct JpegMarker
{
    uint8_t code = 0;     // 0xE0-0xEF (APP0-APP15) or 0xFE (COM)
    uint32_t length = 0;  // payload bytes, without the length field
    std::vector<unsigned char> data;
};

WX_DECLARE_LIST(JpegMarker, JPEGMarkerList);

class MarkedJpegImage
{
public:
    MarkedJpegImage();
    ~MarkedJpegImage();
    MarkedJpegImage(const MarkedJpegImage&) = delete;
    MarkedJpegImage& operator=(const MarkedJpegImage&) = delete;

    // JPEG by extension ("jpg"/"jpeg", any case) keeps its markers; anything else
    // goes through the toolkit's loader and has none.
    bool LoadFile(const wxString& path);
    bool SaveFile(const wxString& path);
    // Saves another image with this object's markers.
    bool SaveImage(wxImage& other, const wxString& path);

    bool LoadJpeg(wxInputStream& stream, bool messages);
    bool SaveJpeg(wxImage& img, wxOutputStream& stream, bool messages);

    wxImage* GetImage() const { return image; }
    // Takes ownership; the previous image is deleted.
    void SetImage(wxImage* newImage);
    // A JPEG save then uses the quantisation tables read with the image instead of quality 75, so that a
    // photo turned in place keeps the quality (and about the size) its camera gave it.
    void KeepSourceQuality(bool keep) { keepSourceQuality = keep; }
    JPEGMarkerList& GetMarkers() { return markers; }
    const JPEGMarkerList& GetMarkers() const { return markers; }
    void ClearMarkers();

private:
    bool UsesSourceTables() const { return keepSourceQuality && !quantTables.empty(); }

    wxImage* image;
    JPEGMarkerList markers;
    // The source's own quantisation tables (luminance, then chrominance when it has colour), in natural order;
    // empty for what was not read from a JPEG.
    std::vector<std::array<unsigned int, 64>> quantTables;
    bool keepSourceQuality = false;
};

// size: the box in, the fitted size out; fullSize: the file's own size.
bool LoadJpegScaled(wxImage& image, const wxString& path, wxSize& size, wxSize& fullSize);
// The same for any picture, turned as a JPEG's Exif Orientation says it is seen; both sizes are then
// the turned ones.
bool LoadImageScaled(wxImage& image, const wxString& path, wxSize& size, wxSize& fullSize);

// A reduced copy in a private temporary folder (unique per copy, file name kept), or
// the path unchanged when a maximum is 0 or less or the copy cannot be made.
wxString MakeResizedCopy(const wxString& path, int maxWidth, int maxHeight);
