/*
 * Finds skin graphics by name and loads them without error messages.
 */
#include "ui/SkinBitmap.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/common/AppResources.h"

bool LoadSkinBitmap(const wxString& path, wxBitmap& bitmap)
{
    if (path.empty() || !wxFileName::FileExists(path))
        return false;
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return false;
    wxBitmap loaded(image);
    if (!loaded.IsOk())
        return false;
    // Assigned only after every check has passed, which is what keeps the caller's bitmap intact
    // on failure.
    bitmap = loaded;
    return true;
}

wxString FindSkinGraphic(const wxString& fileName)
{
    if (fileName.empty())
        return wxString();
    // The finder's answer is returned as it comes; whether the file exists is left to the loader.
    if (AppResources* resources = GetAppResources())
        return resources->FindGraphicsFile(fileName);
    return fileName;
}
