/*
 * Three separate steps for the caller: make the folder, find a free numbered name in it, write the
 * JPEG there. Failure comes back as an empty string or false.
 */
#include "views/VideoSnapshot.h"

#include <climits>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/common/FileOperations.h"

namespace {
constexpr long kMaxNameTries = 100000;
}

wxString FindSnapshotPath(const wxString& folder, long& index)
{
    // The loop adds at most 10 * 100000 = 1000000 to index, so this bound keeps it from
    // overflowing.
    if (index < 1 || index > LONG_MAX - 10 * kMaxNameTries)
        index = 1;
    for (long tries = 0; tries < kMaxNameTries; ++tries, index += 10) {
        const wxString path = JoinPath(folder, wxString::Format(wxT("Snapshot%ld.jpg"), index));
        if (!wxFileName::Exists(path))
            return path;
    }
    return wxString();
}

wxString MakeSnapshotFolder(const wxString& picturesFolder)
{
    const wxString folder = JoinPath(picturesFolder, wxT("Snapshot"));
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL))
        return wxString();
    return folder;
}

bool SaveSnapshotJpeg(const wxImage& image, const wxString& path)
{
    if (!image.IsOk())
        return false;
    // SetOption is not const, so the quality goes on a copy.
    wxImage copy = image;
    copy.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    return copy.SaveFile(path, wxBITMAP_TYPE_JPEG);
}
