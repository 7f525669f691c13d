#include "app/common/FileTypes.h"

#include <wx/gdicmn.h>

static_assert(wxBITMAP_TYPE_BMP == 1 && wxBITMAP_TYPE_TIFF == 11 && wxBITMAP_TYPE_GIF == 13 &&
                  wxBITMAP_TYPE_PNG == 15 && wxBITMAP_TYPE_JPEG == 17 && wxBITMAP_TYPE_PCX == 21,
              "image type codes are the toolkit's bitmap type numbers");

namespace {

struct ImageType {
    const char* extension;
    const char* mimeType;
    int code;
    const char* canonicalExtension;
};

const ImageType imageTypes[] = {
    {"jpg", "image/jpeg", wxBITMAP_TYPE_JPEG, "jpg"},
    {"jpeg", "image/pjpeg", wxBITMAP_TYPE_JPEG, "jpg"},
    {"gif", "image/gif", wxBITMAP_TYPE_GIF, "gif"},
    {"bmp", "image/bmp", wxBITMAP_TYPE_BMP, "bmp"},
    {"png", "image/png", wxBITMAP_TYPE_PNG, "png"},
    {"pcx", "image/x-pcx", wxBITMAP_TYPE_PCX, "pcx"},
    {"tif", "image/tiff", wxBITMAP_TYPE_TIFF, "tif"},
    {"tiff", "image/x-tiff", wxBITMAP_TYPE_TIFF, "tif"},
};

struct VideoType {
    const char* extension;
    int code;
};

// Code 3 is not used.
const VideoType videoTypes[] = {
    {"mpg", 1}, {"mpeg", 1}, {"avi", 2}, {"wmv", 4}, {"divx", 5}, {"xvid", 6}, {"3ivx", 7},
    {"asf", 8}, {"flv", 9},  {"mp4", 10}, {"3gp", 11}, {"3g2", 12}, {"m4v", 12},
};

const char* const audioExtensions[] = {"mp3", "wma", "wav"};

// The part after the last point of the file name (not of a folder name), in lower case.
wxString LowerExtension(const wxString& path)
{
    const size_t slash = path.find_last_of(wxT("/"));
    const wxString name = slash == wxString::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(wxT('.'));
    if (dot == wxString::npos)
        return wxString();
    return name.substr(dot + 1).Lower();
}

} // namespace

int GetImageTypeFromExtension(const wxString& path)
{
    const wxString ext = LowerExtension(path);
    for (const ImageType& type : imageTypes) {
        if (ext == type.extension)
            return type.code;
    }
    return -1;
}

int GetImageTypeFromMimeType(const wxString& mimeType)
{
    for (const ImageType& type : imageTypes) {
        if (mimeType == type.mimeType)
            return type.code;
    }
    return -1;
}

wxString GetExtensionFromMimeType(const wxString& mimeType)
{
    for (const ImageType& type : imageTypes) {
        if (mimeType == type.mimeType)
            return type.canonicalExtension;
    }
    return wxString();
}

int GetVideoTypeFromExtension(const wxString& path)
{
    const wxString ext = LowerExtension(path);
    for (const VideoType& type : videoTypes) {
        if (ext == type.extension)
            return type.code;
    }
    return -1;
}

bool IsAudioFile(const wxString& path)
{
    const wxString ext = LowerExtension(path);
    for (const char* audio : audioExtensions) {
        if (ext == audio)
            return true;
    }
    return false;
}
