/*
 * Finds a MIME type by extension, first in a fixed table and then in the system's registry.
 */
#include "sharing/MediaMimeTypes.h"

#include <wx/log.h>
#include <wx/mimetype.h>

#include <memory>

namespace {

struct KnownType {
    const char* extension;
    const char* mimeType;
};

const KnownType kKnownTypes[] = {
    {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},       {"jpe", "image/jpeg"},      {"png", "image/png"},
    {"gif", "image/gif"},        {"bmp", "image/bmp"},         {"tif", "image/tiff"},      {"tiff", "image/tiff"},
    {"mp4", "video/mp4"},        {"m4v", "video/mp4"},         {"mpg", "video/mpeg"},      {"mpeg", "video/mpeg"},
    {"avi", "video/x-msvideo"},  {"wmv", "video/x-ms-wmv"},    {"asf", "video/x-ms-asf"},  {"mov", "video/quicktime"},
    {"3gp", "video/3gpp"},       {"flv", "video/x-flv"},
};

}  // namespace

wxString MimeTypeForExtension(const wxString& extension)
{
    // The table holds lower-case extensions, so "JPG" is found as "jpg" and gives "image/jpeg".
    const wxString lower = extension.Lower();
    if (lower.empty())
        return wxString();
    for (const auto& known : kKnownTypes)
        if (lower == wxString::FromUTF8(known.extension))
            return wxString::FromUTF8(known.mimeType);
    // Keeps the registry lookup from showing log messages; an unknown extension is an ordinary
    // result here.
    wxLogNull quiet;
    wxString type;
    if (wxTheMimeTypesManager) {
        // The manager hands over a new object that the caller must delete, or null when it does
        // not know the extension. In that case type stays empty.
        std::unique_ptr<wxFileType> fileType(wxTheMimeTypesManager->GetFileTypeFromExtension(lower));
        if (fileType)
            fileType->GetMimeType(&type);
    }
    return type;
}
