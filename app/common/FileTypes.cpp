#include "app/common/FileTypes.h"

#include <cstring>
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

// Every extension the program knows is an ASCII word of at most this many letters.
constexpr size_t longestKnownExtension = 4;

enum class ExtensionKind { Unknown, Ascii, Other };

// The file name's extension as LowerExtension finds it, lower-cased into `ascii` without building strings
// when it is short plain ASCII; `dotAt` gets the point's position (npos without one). Unknown: none, or
// too long for any known one. Other: non-ASCII letters, which only the locale's lower case may turn
// into a known extension.
ExtensionKind ReadExtension(const wxString& path, char (&ascii)[longestKnownExtension + 1], size_t& dotAt)
{
    dotAt = wxString::npos;
    size_t end = path.length();
    for (size_t i = end; i > 0; --i) {
        const wxUniChar c = path[i - 1];
        if (c == '/')
            return ExtensionKind::Unknown;
        if (c == '.') {
            dotAt = i - 1;
            break;
        }
    }
    if (dotAt == wxString::npos || end - dotAt - 1 > longestKnownExtension)
        return ExtensionKind::Unknown;
    size_t length = 0;
    for (size_t i = dotAt + 1; i < end; ++i) {
        const wxUniChar c = path[i];
        if (!c.IsAscii())
            return ExtensionKind::Other;
        const char letter = static_cast<char>(c.GetValue());
        ascii[length++] = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    ascii[length] = '\0';
    return ExtensionKind::Ascii;
}

// The table entry whose extension the path has, or -1.
template <typename Entry, size_t count>
int FindByExtension(const wxString& path, const Entry (&table)[count], size_t* dotAt = nullptr)
{
    char ascii[longestKnownExtension + 1];
    size_t dot = wxString::npos;
    const ExtensionKind kind = ReadExtension(path, ascii, dot);
    if (dotAt)
        *dotAt = dot;
    if (kind == ExtensionKind::Unknown)
        return -1;
    const wxString other = kind == ExtensionKind::Other ? LowerExtension(path) : wxString();
    for (size_t i = 0; i < count; ++i) {
        if (kind == ExtensionKind::Ascii ? strcmp(ascii, table[i].extension) == 0 : other == table[i].extension)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

int GetImageTypeFromExtension(const wxString& path)
{
    const int found = FindByExtension(path, imageTypes);
    return found < 0 ? -1 : imageTypes[found].code;
}

bool HasJpegExtension(const wxString& path)
{
    size_t dot = wxString::npos;
    const int found = FindByExtension(path, imageTypes, &dot);
    // A name that starts with its point (".jpg") is a hidden file's name without an extension.
    return found >= 0 && imageTypes[found].code == wxBITMAP_TYPE_JPEG && dot > 0 && path[dot - 1] != '/';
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
    const int found = FindByExtension(path, videoTypes);
    return found < 0 ? -1 : videoTypes[found].code;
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
