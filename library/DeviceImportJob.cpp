/*
 * Turns the choices made for one device import into what the import needs: a program path with its
 * placeholder filled in, the album names and a destination folder for each file. The folder is
 * worked out afresh on each call from the folder mode, so the mode and the other folder must be
 * set before the first call.
 */
#include "library/DeviceImportJob.h"

#include <wx/datetime.h>
#include <wx/filename.h>

#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"
#include "library/FileTimes.h"

void DeviceImportJob::SetDriverProgram(const wxString& program)
{
    driverProgram = program;
    driverProgram.Replace(wxT("%%ProgramFiles%%"), GetProgramFilesFolder(), true);
}

void DeviceImportJob::SetAlbum(int32_t mode, const wxString& photoAlbum, const wxString& videoAlbum)
{
    albumMode = mode;
    photoAlbumName = photoAlbum;
    videoAlbumName = videoAlbum;
}

wxString DeviceImportJob::GetTargetFolder(int32_t mediaKind, const wxString& sourcePath) const
{
    wxString base;
    if (mediaKind == KIND_PHOTOS) {
        base = GetPicturesFolder();
    } else if (mediaKind == KIND_VIDEOS) {
        base = GetVideosFolder();
        if (base.empty())
            base = GetPicturesFolder();
    } else {
        // Kinds are compared whole, not as bits: 3, for both, gets no folder, whatever the folder
        // mode.
        return wxString();
    }
    switch (folderMode) {
    case FOLDER_STANDARD:
        return base;
    case FOLDER_OTHER:
        return otherFolder;
    case FOLDER_PER_DATE: {
        // Without a base folder the date alone would be a folder relative to wherever the program runs.
        if (base.empty())
            return wxString();
        const wxDateTime created = GetFileCreationTime(sourcePath);
        if (!created.IsValid())
            return wxString();
        const wxString folder = JoinPath(base, created.Format(wxT("%Y-%m-%d")));
        if (!wxFileName::DirExists(folder))
            wxFileName::Mkdir(folder, 0777);
        return folder;
    }
    default:
        return wxString();
    }
}
