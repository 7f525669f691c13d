/*
 * Walks a folder tree and adds photos and videos for files with a recognised extension. Entry
 * starts WalkFolder at the root, and WalkFolder calls itself for the subfolders. Stopping is asked
 * between entries and between folders, so a stop takes effect partway and what was already added
 * stays in the lists.
 */
#include "library/ScanDiskThread.h"

#include <dirent.h>
#include <sys/stat.h>
#include <vector>
#include <wx/log.h>

#include "app/common/FileTypes.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/FolderEntry.h"
#include "library/ContentItemList.h"
#include "library/LibraryEvents.h"
#include "library/NodeDisk.h"

ScanDiskThread::ScanDiskThread(const wxString& root, NodeDisk* source, ContentItemList* photoList,
                               ContentItemList* videoList)
    : wxThread(wxTHREAD_DETACHED), rootFolder(root), node(source), photos(photoList), videos(videoList)
{
}

bool ScanDiskThread::Stopping()
{
    // Run directly (not as a thread), the walk is never asked to stop.
    return wxThread::This() == this && TestDestroy();
}

wxThread::ExitCode ScanDiskThread::Entry()
{
    WalkFolder(rootFolder);
    if (!TestDestroy())
        PostRefreshView();
    return nullptr;
}

void ScanDiskThread::OnExit()
{
    node->ScanEnded(this);
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}

void ScanDiskThread::WalkFolder(const wxString& folder)
{
    const wxCharBuffer folderBytes = folder.fn_str();
    struct stat folderInfo {};
    if (stat(folderBytes, &folderInfo) != 0)
        return;
    // stat follows symbolic links, so a link to a walked folder has that folder's numbers and ends
    // here. The set lasts as long as the object: a second walk of the same root returns at once.
    if (!visited.insert({static_cast<unsigned long>(folderInfo.st_dev), static_cast<unsigned long>(folderInfo.st_ino)})
             .second)
        return;
    DIR* dir = opendir(folderBytes);
    if (!dir)
        return;
    // Subfolders wait until this directory is closed, so the recursion holds one directory handle
    // open at a time, however deep the tree.
    std::vector<wxString> subfolders;
    bool tookAny = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (Stopping())
            break;
        const wxString name(entry->d_name, *wxConvFileName);
        // A name that cannot be converted comes out empty.
        if (name.empty()) {
            wxLogWarning(wxT("Skipped a file name that is not valid text in %s"), folder);
            continue;
        }
        // A root of "/" gives "/DCIM", not "//DCIM".
        const wxString path = folder.EndsWith(wxT("/")) ? folder + name : folder + wxT("/") + name;
        const FolderEntryKind kind = ClassifyFolderEntry(path);
        if (kind == FolderEntryKind::Folder) {
            subfolders.push_back(path);
            continue;
        }
        if (kind != FolderEntryKind::File)
            continue;
        if (GetImageTypeFromExtension(path) >= 0) {
            CIPhoto* photo = new CIPhoto(path);
            // Without a list, or when the list refuses it, the photo is deleted and does not count
            // towards the refresh.
            if (photos && photos->AddUnique(photo, true))
                tookAny = true;
            else
                delete photo;
        } else if (GetVideoTypeFromExtension(path) >= 0) {
            CIVideo* video = new CIVideo(path);
            if (videos && videos->AddUnique(video, true))
                tookAny = true;
            else
                delete video;
        }
    }
    closedir(dir);
    if (tookAny && !Stopping())
        PostRefreshView();
    for (const wxString& subfolder : subfolders) {
        if (Stopping())
            return;
        WalkFolder(subfolder);
    }
}
