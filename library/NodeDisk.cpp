/*
 * Serves the photos and videos under a root folder as a media source. LoadPhotos and LoadVideos
 * both go through StartScan, which prepares the two lists and starts one background walk, and then
 * start thumbnail loading for their own list. TransferItem brings in items of other sources:
 * MakeTargetPath picks the name, CopyFile copies the bytes, and the new entry may join an album.
 * Reading, saving and deleting first ask IsGone, so a retired source refuses. The walk and its
 * callers share scanThread, which is therefore atomic.
 */
#include "library/NodeDisk.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/common/FileOperations.h"
#include "app/common/FileTypes.h"
#include "app/common/JpegOrientation.h"
#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ThreadRegistry.h"
#include "app/common/UnreadablePhotos.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/FileTimes.h"
#include "library/PhotoMetadata.h"
#include "library/ScanDiskThread.h"

namespace {

// A name that another source chose (a web service's title) must stay a plain name in the target folder.
wxString SafeFileName(const wxString& name)
{
    // For example " ..a/b" becomes " ..a_b" in the loop, "..a_b" after the trim and "a_b" once the
    // leading dots are gone, so the result can neither name a subfolder nor be a hidden file.
    wxString safe;
    for (wxUniChar c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            safe += wxT('_');
        else
            safe += c;
    }
    safe.Trim(false);
    while (safe.StartsWith(wxT(".")))
        safe.erase(0, 1);
    // A name made only of dots or blanks has nothing left by now, and an empty name would stand
    // for the folder itself.
    if (safe.empty())
        safe = wxT("item");
    return safe;
}

// A file that went away (a card pulled out while its thumbnails load) is not a damaged photo.
void ReportDamaged(const wxString& path)
{
    if (wxFileName::FileExists(path))
        ReportUnreadablePhoto(path, UnreadablePhotoReason(path));
}

}  // namespace

NodeDisk::NodeDisk()
{
    typeFlags |= NODE_DISK;
    iconFile = wxT("icon_usb.png");
}

NodeDisk::~NodeDisk()
{
    // The scan thread was given this node and both lists, so it has to be stopped before the base
    // class part goes.
    StopScan();
    // The lists go with the base; their loaders are stopped there.
}

bool NodeDisk::IsScanning() const { return scanThread != nullptr; }

void NodeDisk::StopScan()
{
    // The atomic is read once, so the pointer tested is the pointer handed on even if ScanEnded
    // clears the member in between. This method does not reset scanThread itself.
    if (ScanDiskThread* running = scanThread)
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->DeleteThread(running);
}

void NodeDisk::Retire()
{
    StopScan();
    VynNode::Retire();
}

void NodeDisk::ScanEnded(ScanDiskThread* thread)
{
    // compare_exchange_strong overwrites its first argument when it fails, hence the local copy.
    // The member is cleared only while it still names this thread, so a late report cannot wipe
    // out a newer scan.
    ScanDiskThread* expected = thread;
    scanThread.compare_exchange_strong(expected, nullptr);
}

// Returns false for a gone source or one without a root folder, and true otherwise, even when the
// thread could not be started: the callers then go on with the lists as they are.
bool NodeDisk::StartScan(wxEvtHandler*)
{
    if (IsGone())
        return false;
    if (rootFolder.empty())
        return false;
    // When the photo list needs no preparation the lists are already in use, and no second walk is
    // started.
    if (!PrepareItemList(photoList))
        return true;
    // Both lists are marked loaded before the walk has filled them, so this flag does not mean
    // that the scan is finished; IsScanning tells that.
    photoList->loaded = true;
    if (PrepareItemList(videoList))
        videoList->loaded = true;
    if (scanThread)
        return true;
    ScanDiskThread* thread = new ScanDiskThread(rootFolder, this, photoList, videoList);
    // Up to here neither the registry nor scanThread knows the thread, so a plain delete is
    // enough.
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        delete thread;
        return true;
    }
    // Stored and registered before Run: a walk that ends at once finds its own pointer in
    // ScanEnded and clears it. Stored after Run, the pointer of a finished thread could stay
    // behind and block every later scan.
    scanThread = thread;
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Add(thread);
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        // A thread that never ran will not call ScanEnded, so both the registry entry and the
        // pointer are taken back here.
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->Remove(thread);
        scanThread = nullptr;
    }
    return true;
}

ContentItemList* NodeDisk::LoadPhotos(wxEvtHandler* window)
{
    if (!StartScan(window))
        return nullptr;
    // The scan may still be adding items at this point; the loader is started on the same list
    // without waiting for it.
    photoList->StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, window);
    return photoList;
}

ContentItemList* NodeDisk::LoadVideos(wxEvtHandler* window)
{
    if (!StartScan(window))
        return nullptr;
    videoList->StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, window);
    return videoList;
}

NodeFileHandle NodeDisk::OpenFile(const wxString& path)
{
    if (IsGone())
        return nullptr;
    wxFile* file = new wxFile();
    // The existence test comes first because wxFile logs an error of its own when an open fails.
    // The handle returned on success is a heap object that the caller must give back to CloseFile.
    if (!wxFileName::FileExists(path) || !file->Open(path, wxFile::read)) {
        delete file;
        return nullptr;
    }
    return file;
}

void NodeDisk::CloseFile(NodeFileHandle handle)
{
    // There is no IsGone test here, so a handle opened before the source was retired can still be
    // freed. Null is accepted.
    wxFile* file = static_cast<wxFile*>(handle);
    if (file)
        file->Close();
    delete file;
}

// Returns the number of bytes read, 0 at the end of the file, and -1 for a gone source, a null
// handle or a read error. The size must not be negative, as it is cast to an unsigned type.
long NodeDisk::ReadFile(NodeFileHandle handle, void* buffer, long size)
{
    if (IsGone())
        return -1;
    wxFile* file = static_cast<wxFile*>(handle);
    if (!file)
        return -1;
    const ssize_t count = file->Read(buffer, static_cast<size_t>(size));
    return count == wxInvalidOffset ? -1 : static_cast<long>(count);
}

int64_t NodeDisk::FileSize(const wxString& path) { return IsGone() ? -1 : GetFileLength(path); }

bool NodeDisk::LoadImage(MarkedJpegImage& holder, const wxString& path, const wxString&)
{
    if (IsGone())
        return false;
    bool loaded;
    {
        // Said once, by the report below: the toolkit's own log would pop up a box later, over
        // whatever window happens to be active then.
        wxLogNull quiet;
        loaded = holder.LoadFile(path);
    }
    if (!loaded)
        ReportDamaged(path);
    else
        TurnUpright(holder);  // every view, edit and turn starts from the photo as it is seen
    return loaded;
}

bool NodeDisk::SaveImage(MarkedJpegImage& holder, const wxString& path) { return !IsGone() && holder.SaveFile(path); }

bool NodeDisk::DeletePhoto(const wxString& path) { return !IsGone() && RemoveFile(path); }

bool NodeDisk::DeleteVideo(const wxString& path) { return !IsGone() && RemoveFile(path); }

bool NodeDisk::PhotoFolder(wxString& folder)
{
    // The folder is created on first use together with missing parents; the mode 0777 is still
    // narrowed by the process umask.
    folder = JoinPath(rootFolder, wxT("Photos"));
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    return true;
}

bool NodeDisk::VideoFolder(wxString& folder)
{
    folder = JoinPath(rootFolder, wxT("Videos"));
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    return true;
}

bool NodeDisk::LoadThumbnail(wxImage& image, const wxString& path, const wxSize& size, ContentItem* item)
{
    if (IsGone())
        return false;
    // Videos take their picture from a grabbed frame, and everything else goes through the scaled
    // image loader below. A null item is treated as an image.
    if (item && item->MediaType() == MEDIA_VIDEO) {
        if (GetVideoTypeFromExtension(path) < 0)
            return false;
        VideoProbe probe(path);
        if (!probe.Grab())
            return false;
        image = probe.image;
        // The thumbnail stays for as long as the list does: a full frame would cost megabytes a clip.
        const wxSize fitted = FitSize(image.GetWidth(), image.GetHeight(), size.GetWidth(), size.GetHeight(), true);
        if (fitted.x <= 0 || fitted.y <= 0)
            return false;
        if (fitted != image.GetSize())
            image.Rescale(fitted.x, fitted.y, wxIMAGE_QUALITY_NORMAL);
        CIVideo* video = static_cast<CIVideo*>(item);
        // The item records the frame size the probe reports, not the size of the reduced thumbnail
        // in image.
        video->width = probe.frameWidth;
        video->height = probe.frameHeight;
        video->duration = probe.duration;
        return true;
    }
    wxSize fitted = size;
    wxSize fullSize;
    bool loaded;
    {
        wxLogNull quiet;  // reported once below instead
        loaded = LoadImageScaled(image, path, fitted, fullSize);
    }
    if (!loaded) {
        ReportDamaged(path);
        return false;
    }
    if (item && item->MediaType() == MEDIA_PHOTO) {
        // fullSize holds the dimensions of the photo itself, while fitted belongs to the
        // thumbnail; the item must get the former.
        CIPhoto* photo = static_cast<CIPhoto*>(item);
        photo->width = fullSize.GetWidth();
        photo->height = fullSize.GetHeight();
    }
    return true;
}

bool NodeDisk::ReadPhotoInfo(CIPhoto* photo)
{
    if (IsGone())
        return false;
    if (!photo || !HasJpegExtension(photo->path) || !wxFileName::FileExists(photo->path))
        return false;
    PhotoMetadata metadata(photo->path);
    // Without EXIF data the texts in XMP or IPTC are still the photo's: the item takes them, or a save of
    // its position would write empty ones over them.
    if (!metadata.Read() && !metadata.hasXmpOrIptc)
        return false;
    // A missing date leaves the item's present one alone, whereas the fields below are overwritten
    // even with empty values.
    if (metadata.date.IsValid())
        photo->SetDateTaken(metadata.date);
    photo->longitude = metadata.longitude;
    photo->latitude = metadata.latitude;
    photo->title = metadata.title;
    photo->description = metadata.description;
    photo->rating = metadata.rating;
    // The sides are stored as the photo is seen: a file of 4000 x 3000 whose orientation swaps the
    // sides is recorded as 3000 x 4000, in line with the upright image LoadImage delivers.
    const bool turned = OrientationSwapsSides(static_cast<unsigned int>(metadata.orientation));
    photo->width = turned ? metadata.height : metadata.width;
    photo->height = turned ? metadata.width : metadata.height;
    SplitKeywords(photo->keywords, metadata.keywords, wxT(",;"));
    return true;
}

bool NodeDisk::WritePhotoInfo(CIPhoto* photo)
{
    if (IsGone())
        return false;
    if (!photo || !HasJpegExtension(photo->path))
        return false;
    PhotoMetadata metadata(photo->path);
    metadata.latitude = photo->latitude;
    metadata.longitude = photo->longitude;
    metadata.title = photo->title;
    metadata.description = photo->description;
    // The semicolon is one of the two separators ReadPhotoInfo splits at, so a written list comes
    // back as separate keywords.
    metadata.keywords = JoinKeywords(photo->keywords, wxT(';'));
    metadata.rating = photo->rating;
    return metadata.Write();
}

wxString NodeDisk::MakeTargetPath(ContentItem* item)
{
    wxFileName source(item->path);
    // Only the last part of the source path is used, cleaned by SafeFileName, so the target stays
    // inside the media folder.
    wxFileName target(GetMediaFolder(item->MediaType()), SafeFileName(source.GetFullName()));
    // Web items may have paths without an image extension. The MIME type then decides, and jpg is
    // the fallback: "view.php" with an empty mimeType becomes "view.jpg".
    if (item->MediaType() == MEDIA_PHOTO && GetImageTypeFromExtension(item->path) < 0) {
        wxString ext = item->mimeType.empty() ? wxString() : GetExtensionFromMimeType(item->mimeType);
        target.SetExt(ext.empty() ? wxString(wxT("jpg")) : ext);
    }
    wxString path = target.GetFullPath();
    if (!wxFileName::Exists(path)) {
        // A name this file system refuses is replaced by a fresh one in the same folder.
        int probe = open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // The file was created only to test the name and is removed again, so the path returned is
        // free. EEXIST means that another writer took the name meanwhile, which is no reason to
        // replace it.
        if (probe >= 0) {
            close(probe);
            unlink(path.fn_str());
        } else if (errno != EEXIST) {
            wxString pattern = JoinPath(target.GetPath(), wxT("itemXXXXXX"));
            wxCharBuffer buffer = pattern.fn_str();
            // mkstemp fills in the six X characters inside buffer, so the name must be read from
            // there afterwards. If this fails too, the first path is returned unchanged.
            int fd = mkstemp(buffer.data());
            if (fd >= 0) {
                close(fd);
                unlink(buffer.data());
                wxFileName fresh(wxString(buffer.data(), *wxConvFileName));
                fresh.SetExt(target.GetExt());
                path = fresh.GetFullPath();
            }
        }
    }
    return path;
}

bool NodeDisk::AddItemToTargetAlbum(ContentItem* item)
{
    if (!item || item->targetAlbum.empty())
        return false;
    return AddToAlbum(item->MediaType(), item->targetAlbum, item->path);
}

bool NodeDisk::TransferItem(ContentItem* item)
{
    if (IsGone())
        return false;
    // An item that already belongs here needs no file copy. An external file gets an entry of its
    // own first, and the album receives that entry, or the item itself if none was made.
    if (item->ownerNode == this) {
        if (item->externalFile) {
            ContentItem* added = AddItemCopy(item, wxString());
            AddItemToTargetAlbum(added ? added : item);
        } else {
            AddItemToTargetAlbum(item);
        }
        return true;
    }
    wxString target = MakeTargetPath(item);
    // A file of the same name already in the folder is kept: the copy gets the next free name. A copy
    // that fails (its drive pulled out) is a failed transfer.
    if (!CopyFile(item->ownerNode, item->path, item->GetFileSize(), target, true))
        return false;
    // The result reports the file copy: once that has succeeded, a missing list entry only skips
    // the album step.
    ContentItem* added = AddItemCopy(item, target);
    if (added)
        AddItemToTargetAlbum(added);
    return true;
}

NodeDataCD::NodeDataCD()
{
    // The NodeDisk constructor has already run, so a disc carries both NODE_DISK and NODE_CD. Code
    // that tells them apart has to test NODE_CD first.
    typeFlags |= NODE_CD;
    iconFile = wxT("icon_cd.png");
}
