/*
 * Implements reference-counted photo and video items; most file access goes through ownerNode,
 * while a video's details come from a frame grab. The thumbnail pointer is shared between threads:
 * it is swapped under a small spin guard, and an image taken off is freed after the guard is
 * released. A global counter supplies the use stamps that order thumbnails for eviction. A second
 * one moves with every photo date set, so that lists can notice that their copied dates are stale.
 * Full images have no such guard.
 */
#include "library/ContentItem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/common/FileTypes.h"
#include "app/common/MarkedJpegImage.h"
#include "library/VynNode.h"
#include "library/FullImageLoader.h"
#include "library/GrabVideoFrame.h"

namespace {
// Stamps handed out start at 1, so a stamp of 0 marks an item not touched since its reset or since
// its thumbnail was taken off.
std::atomic<uint64_t> itemUseCounter{0};
std::atomic<uint64_t> photoDateGeneration{0};
std::atomic<long> liveItems{0};

// Off the GUI thread the pixels go to the GUI thread to be freed, where views take and drop their
// shares of them; with no application (a tool, a test without a toolkit) nothing paints.
void FreeThumbnailImage(wxImage* image)
{
    if (!image)
        return;
    if (wxThread::IsMain() || !wxTheApp) {
        delete image;
        return;
    }
    wxTheApp->CallAfter([image] { delete image; });
}
}  // namespace

long ContentItem::LiveCount() { return liveItems.load(std::memory_order_acquire); }

void ContentItem::Release() const
{
    // fetch_sub gives the count before the decrement, so 1 means the last holder has let go. The
    // acquire-release order makes the other holders' writes visible before the destructor runs.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

uint64_t PhotoDateGeneration() { return photoDateGeneration.load(std::memory_order_acquire); }

ContentItem::ContentItem()
{
    ++liveItems;
    Reset();
}

ContentItem::ContentItem(const wxString& itemPath)
{
    ++liveItems;
    // Reset clears the path, so the path can only be assigned after it.
    Reset();
    path = itemPath;
}

ContentItem::~ContentItem()
{
    // A delete of an item that a list or window still holds would leave them reading freed memory.
    if (references.load(std::memory_order_acquire) != 0) {
        fprintf(stderr, "media item %s deleted while %d holders have it\n",
                static_cast<const char*>(path.utf8_str()), references.load());
        std::abort();
    }
    // On a worker this queues only the image pointer for the GUI thread, so the item itself may go
    // at once.
    UnloadThumbnail();
    --liveItems;
}

// Drops the thumbnail pointer without freeing it or taking the guard, so it suits an item that has
// no thumbnail and is not yet shared, as in the constructors. The derived classes' Reset methods
// hide this one and set only their own fields.
void ContentItem::Reset()
{
    mediaType = 0;
    fullImageLoaded = false;
    ownerNode = nullptr;
    path.clear();
    databaseId = -1;
    selected = false;
    targetAlbum.clear();
    fileSize = -1;
    externalFile = false;
    localCopyPath.clear();
    thumbnail = nullptr;
    thumbnailPriority = 0;
    thumbnailFailed = false;
    rating = DEFAULT_RATING;
    useStamp = 0;
}

void ContentItem::CopyTo(ContentItem& target) const
{
    target.databaseId = databaseId;
    target.ownerNode = ownerNode;
    target.mediaType = mediaType;
    target.targetAlbum = targetAlbum;
    target.externalFile = externalFile;
    target.localCopyPath = localCopyPath;
    target.fileSize = fileSize;
    target.rating = rating;
    target.thumbnailPriority = thumbnailPriority.load();
    target.useStamp = useStamp.load();
    // The pixels are copied deeply and under the guard: a wxImage share is counted without
    // atomics, and another thread could otherwise take the image off during the copy. The target's
    // guard is taken only after this one is released.
    LockThumbnail();
    wxImage* copied = thumbnail ? new wxImage(thumbnail->Copy()) : nullptr;
    UnlockThumbnail();
    if (copied)
        target.SetThumbnail(copied);
}

bool ContentItem::MatchesText(const wxString& upperText) const
{
    if (upperText.empty())
        return true;
    if (title.Upper().Contains(upperText))
        return true;
    if (description.Upper().Contains(upperText))
        return true;
    return JoinKeywords(keywords, wxT(';')).Upper().Contains(upperText);
}

int64_t ContentItem::GetFileSize()
{
    if (fileSize != -1)
        return fileSize;
    if (!ownerNode)
        return -1;
    fileSize = ownerNode->FileSize(path);
    return fileSize;
}

bool ContentItem::IsUnavailable() const
{
    const VynNode* source = ownerNode.get();
    return IsDeleted() || (source && source->IsGone());
}

// One locked instruction, not two: a paint marks every cell it shows, and the stamps only order
// thumbnails for eviction.
void ContentItem::Touch()
{
    useStamp.store(itemUseCounter.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// With the counter at 10 and a count of 3 this returns 10 and leaves the counter at 13: the items
// take 11, 12 and 13, and the next Touch gives 14.
uint64_t ContentItem::TakeUseStamps(size_t count)
{
    return itemUseCounter.fetch_add(count, std::memory_order_relaxed);
}

uint64_t ContentItem::GetUseCounter() { return itemUseCounter; }

// The guard is not recursive: a thread that holds it and calls HasThumbnail or SetThumbnail on the
// same item would spin for ever.
void ContentItem::LockThumbnail() const
{
    while (thumbnailGuard.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

void ContentItem::UnlockThumbnail() const { thumbnailGuard.clear(std::memory_order_release); }

bool ContentItem::HasThumbnail() const
{
    LockThumbnail();
    const bool has = thumbnail != nullptr;
    UnlockThumbnail();
    return has;
}

// The pointer outlives the guard because a worker that takes the thumbnail off queues the deletion
// to the GUI thread, where it cannot run in the middle of a paint. It does not survive the GUI
// thread's own unload.
wxImage* ContentItem::ThumbnailForPaint() const
{
    LockThumbnail();
    wxImage* shown = thumbnail;
    UnlockThumbnail();
    return shown;
}

// Must be entered with the guard held, and releases it before the image is freed. Clearing the
// failure mark, stamp and priority lets the item be loaded again like a new one.
void ContentItem::DetachThumbnail()
{
    wxImage* old = thumbnail;
    thumbnail = nullptr;
    UnlockThumbnail();
    FreeThumbnailImage(old);
    thumbnailFailed = false;
    useStamp = 0;
    thumbnailPriority = 0;
}

void ContentItem::UnloadThumbnail()
{
    LockThumbnail();
    if (!thumbnail) {
        UnlockThumbnail();
        return;
    }
    DetachThumbnail();
}

bool ContentItem::TryUnloadThumbnail()
{
    if (thumbnailGuard.test_and_set(std::memory_order_acquire))
        return false;
    // An item without a thumbnail also answers false, so true means that exactly one image was
    // taken off, which eviction counts on.
    if (!thumbnail) {
        UnlockThumbnail();
        return false;
    }
    DetachThumbnail();
    return true;
}

bool ContentItem::SetThumbnailData(int width, int height, unsigned char* pixels)
{
    // Passing false makes the image own the pixels and free them. It is built before the guard is
    // taken, to keep the guarded part down to a pointer test and assignment. The thumbnail already
    // there wins, unlike in SetThumbnail, which replaces it.
    auto* image = new wxImage(width, height, pixels, false);
    LockThumbnail();
    const bool had = thumbnail != nullptr;
    if (!had)
        thumbnail = image;
    UnlockThumbnail();
    if (had)
        delete image;  // never shown: its pixels are this thread's alone
    return true;
}

void ContentItem::SetThumbnail(wxImage* image)
{
    LockThumbnail();
    wxImage* old = thumbnail;
    thumbnail = image;
    UnlockThumbnail();
    FreeThumbnailImage(old);
}

bool ContentItem::LoadThumbnail(int size)
{
    if (HasThumbnail()) {
        thumbnailPriority = 0;
        return true;
    }
    // A clip that could not be read stays unread until it is reset: views repaint far more often than
    // a file changes.
    if (thumbnailFailed || !ownerNode || IsDeleted())
        return false;
    // The local copy, when there is one, is read in place of the original path. The decode runs
    // without the guard, so painting is not held up by it.
    const wxString file = localCopyPath.empty() ? path : localCopyPath;
    wxImage* image = new wxImage();
    if (ownerNode->LoadThumbnail(*image, file, wxSize(size, size), this)) {
        // The result is ignored: a photo whose information cannot be read still gets its
        // thumbnail.
        if (MediaType() == MEDIA_PHOTO)
            LoadInfo();
        // Attached only once complete: the GUI thread may be painting this item's neighbours.
        LockThumbnail();
        wxImage* old = thumbnail;
        thumbnail = image;
        UnlockThumbnail();
        FreeThumbnailImage(old);
        thumbnailPriority = 0;
        return true;
    }
    delete image;
    thumbnailFailed = true;
    return false;
}

// --- CIPhoto ---

CIPhoto::CIPhoto() { Reset(); }

CIPhoto::CIPhoto(const wxString& itemPath) : ContentItem(itemPath) { Reset(); }

CIPhoto::CIPhoto(const wxString& itemPath, const wxDateTime& taken) : ContentItem(itemPath) { Reset(taken); }

CIPhoto::~CIPhoto() { delete fullImage; }

void CIPhoto::Reset() { Reset(wxDateTime::Today()); }

void CIPhoto::Reset(const wxDateTime& taken)
{
    // The base constructor's Reset has set the type to 0, so it is set again here. The full image
    // pointer is dropped without being freed, which is right only while none is loaded.
    mediaType = MEDIA_PHOTO;
    fullImage = nullptr;
    longitude = NO_POSITION;
    latitude = NO_POSITION;
    SetDateTaken(taken);
}

void CIPhoto::SetDateTaken(const wxDateTime& date)
{
    // The date is stored before the generation moves, so a list that sees the new generation also
    // reads the new date.
    dateTaken = date;
    photoDateGeneration.fetch_add(1, std::memory_order_release);
}

// The copy has no holder yet, so it belongs to the caller. Path and date go in through the
// constructor because CopyTo does not carry them; the full image is not copied and has to be
// loaded again.
ContentItem* CIPhoto::Clone() const
{
    CIPhoto* copy = new CIPhoto(path, dateTaken);
    CopyTo(*copy);
    copy->selected = selected;
    copy->width = width;
    copy->height = height;
    copy->longitude = longitude;
    copy->latitude = latitude;
    copy->mimeType = mimeType;
    return copy;
}

bool CIPhoto::LoadInfo() { return ownerNode ? ownerNode->ReadPhotoInfo(this) : false; }

bool CIPhoto::SaveInfo()
{
    if (!ownerNode || IsDeleted())
        return false;
    // The busy cursor is a GUI call, so this method belongs on the GUI thread.
    wxBeginBusyCursor();
    bool written = ownerNode->WritePhotoInfo(this);
    wxEndBusyCursor();
    return written;
}

void CIPhoto::UnloadFullImage()
{
    fullImageLoaded = false;
    delete fullImage;
    fullImage = nullptr;
}

namespace {
std::atomic<long> guiThreadFullDecodes{0};
}  // namespace

long FullDecodesOnGuiThread() { return guiThreadFullDecodes.load(std::memory_order_relaxed); }

bool CIPhoto::LoadFullImage()
{
    if (fullImage)
        return true;
    fullImageLoaded = false;
    if (!ownerNode || IsDeleted())
        return false;
    if (wxThread::IsMain())
        guiThreadFullDecodes.fetch_add(1, std::memory_order_relaxed);
    fullImage = new MarkedJpegImage();
    // A decode that yields no image counts as a failure too, and the new object is dropped, so
    // that a fullImage that is set can be taken by the next call as loaded.
    if (!ownerNode->LoadImage(*fullImage, path, mimeType) || !fullImage->GetImage()) {
        UnloadFullImage();
        return false;
    }
    width = fullImage->GetImage()->GetWidth();
    height = fullImage->GetImage()->GetHeight();
    fullImageLoaded = true;
    return true;
}

bool CIPhoto::SaveFullImage()
{
    if (!ownerNode || IsDeleted() || !fullImage || !ownerNode->SaveImage(*fullImage, path))
        return false;
    if (HasThumbnail()) {
        // The old thumbnail has to go first, since LoadThumbnail returns at once while one exists.
        // An item that had none is left without.
        UnloadThumbnail();
        LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
    }
    return true;
}

// --- CIVideo ---

CIVideo::CIVideo() { Reset(); }

CIVideo::CIVideo(const wxString& itemPath) : ContentItem(itemPath) { Reset(); }

void CIVideo::Reset()
{
    mediaType = MEDIA_VIDEO;
    frameRate = 0;
    duration = 0;
    bitrate = 0;
    width = 0;
    height = 0;
    videoCodec.clear();
    audioCodec.clear();
    date = wxDateTime::Now();
}

ContentItem* CIVideo::Clone() const
{
    CIVideo* copy = new CIVideo(path);
    CopyTo(*copy);
    copy->date = date;
    copy->frameRate = frameRate;
    copy->duration = duration;
    copy->bitrate = bitrate;
    copy->width = width;
    copy->height = height;
    copy->videoCodec = videoCodec;
    copy->audioCodec = audioCodec;
    return copy;
}

bool CIVideo::LoadInfo()
{
    VideoProbe probe(path);
    if (probe.Grab()) {
        auto* image = new wxImage(probe.image);
        // The probe's share goes before the image is shown, so that the GUI thread holds the only other.
        probe.image.Destroy();
        SetThumbnail(image);
        // The cast cuts off the fraction: 29.97 frames per second is kept as 29.
        frameRate = static_cast<int32_t>(probe.frameRate);
        duration = probe.duration;
        width = probe.frameWidth;
        height = probe.frameHeight;
    }
    return true;
}

// --- VideoProbe ---

VideoProbe::VideoProbe(const wxString& videoPath) : path(videoPath), date(wxDateTime::Now()) {}

bool VideoProbe::Grab()
{
    int seconds = 0;
    wxSize size;
    double rate = 0;
    int streams = 0;
    const bool grabbed = GrabVideoFrame(path, image, seconds, size, rate, streams, -1);
    streamCount = streams;
    // After a failed grab the duration, size and rate keep their former values; only the stream
    // count is taken over either way.
    if (grabbed) {
        duration = seconds;
        frameWidth = size.GetWidth();
        frameHeight = size.GetHeight();
        frameRate = rate;
    }
    return grabbed;
}

// The video test comes first, so an extension known to both tables gives a video. The new item has
// no holder, so the caller must list or delete it.
ContentItem* NewItemForFile(const wxString& path)
{
    if (GetVideoTypeFromExtension(path) >= 0)
        return new CIVideo(path);
    if (GetImageTypeFromExtension(path) >= 0)
        return new CIPhoto(path);
    return nullptr;
}
