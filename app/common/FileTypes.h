// What kind of media a file is, from its extension or MIME type.
#pragma once
#include <wx/string.h>

// The toolkit's bitmap type number for the file's extension (compared in lower case), or -1 when the
// program does not handle the file as an image.
int GetImageTypeFromExtension(const wxString& path);
// A .jpg or .jpeg file (in any case) whose name is not only the extension: ".jpg" is a hidden file's name.
bool HasJpegExtension(const wxString& path);
// Exact, case-sensitive comparison.
int GetImageTypeFromMimeType(const wxString& mimeType);
// Extension without point for an image MIME type, else empty.
wxString GetExtensionFromMimeType(const wxString& mimeType);
// Video container code stored with each video, or -1 when the file is not a video.
int GetVideoTypeFromExtension(const wxString& path);
// Slide-show music.
bool IsAudioFile(const wxString& path);
