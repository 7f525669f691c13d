// Media items: one photo or video as the library knows it. Every file operation goes through the item's
// owner source, so one item class serves local files, the media database and web services alike.
// An item is shared by every list, window and worker that holds it (AddRef/Release, or an ItemRef) and
// freed when the last of them lets go.
#pragma once
#include <atomic>
#include <cstdint>
#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "library/KeywordText.h"
#include "library/NodeLink.h"

class VynNode;
class MarkedJpegImage;

enum MediaTypeCode : uint32_t { MEDIA_PHOTO = 1, MEDIA_VIDEO = 2, MEDIA_OTHER = 3 };

// A GPS coordinate of this value means "no position" (0.0 is a valid position).
constexpr double NO_POSITION = 361.0;
constexpr int DEFAULT_RATING = 3;
constexpr int LIBRARY_THUMBNAIL_SIZE = 320;

class ContentItem {
public:
    ContentItem();
    explicit ContentItem(const wxString& path);
    virtual ~ContentItem();
    ContentItem(const ContentItem&) = delete;
    ContentItem& operator=(const ContentItem&) = delete;

    // A new item has no holder: the first AddRef (a list's add) makes it shared; whoever made it and
    // never handed it on deletes it.
    void AddRef() const { references.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    int32_t HolderCount() const { return references.load(std::memory_order_acquire); }
    // Items alive in the process.
    static long LiveCount();

    // One loader at a time: a loader claims an item before it reads the thumbnail.
    bool ClaimLoad() { return !loading.exchange(true, std::memory_order_acq_rel); }
    void EndLoad() { loading.store(false, std::memory_order_release); }
    bool IsLoading() const { return loading.load(std::memory_order_acquire); }

    // The thumbnail's own guard: a loader installs or takes off the thumbnail, a worker copies it and a
    // view reads it for a paint only while holding it. Held for a pointer swap or a copy, never for a
    // decode. A thumbnail taken off on a worker is freed on the GUI thread: views keep shares of the
    // pixels they painted, and those shares are counted without atomics.
    void LockThumbnail() const;
    void UnlockThumbnail() const;
    bool HasThumbnail() const;
    // The thumbnail as a view on the GUI thread may use it until the paint ends; null for none.
    wxImage* ThumbnailForPaint() const;
    // False (nothing freed) while another thread holds the guard.
    bool TryUnloadThumbnail();

    // Its file was deleted (not merely taken out of an album): the windows that still hold it neither
    // read nor write it again, so a save cannot bring the photo back.
    void MarkDeleted() { deleted.store(true, std::memory_order_release); }
    bool IsDeleted() const { return deleted.load(std::memory_order_acquire); }
    // Deleted, or its source was taken out of the program (a card pulled out).
    bool IsUnavailable() const;

    virtual ContentItem* Clone() const = 0;
    // The text must already be upper case; an empty text matches every item.
    virtual bool MatchesText(const wxString& upperText) const;
    virtual uint32_t MediaType() const { return mediaType; }
    virtual bool LoadInfo() { return false; }
    virtual bool SaveInfo() { return false; }
    virtual bool LoadThumbnail(int size);
    virtual void UnloadFullImage() {}

    void Reset();
    void CopyTo(ContentItem& target) const;

    wxString GetTitle() const { return title; }
    wxString GetDescription() const { return description; }
    wxString GetMimeType() const { return mimeType; }
    wxString GetTargetAlbum() const { return targetAlbum; }
    // Bytes; asks the owner the first time (and again while it answers -1).
    int64_t GetFileSize();
    // Stamps the item with the next value of the global use counter (GUI thread only).
    void Touch();
    // For marking many items at once: reserves `count` stamps and gives the one before the first; each
    // item then takes the next with TouchWith, the same stamps Touch would have given them one by one.
    static uint64_t TakeUseStamps(size_t count);
    void TouchWith(uint64_t stamp) { useStamp.store(stamp, std::memory_order_relaxed); }
    void UnloadThumbnail();
    // Takes ownership of pixels (width x height RGB, allocated with malloc) unless a thumbnail exists,
    // in which case the pixels are freed.
    bool SetThumbnailData(int width, int height, unsigned char* pixels);
    // Installs a finished image as the thumbnail (ownership passes to the item).
    void SetThumbnail(wxImage* image);

    static uint64_t GetUseCounter();

    uint32_t mediaType = 0;
    wxString path;
    wxString localCopyPath;
    wxImage* thumbnail = nullptr;
    // Loaders of several lists and the GUI thread read and set these at once.
    std::atomic<int32_t> thumbnailPriority{0};
    std::atomic<uint64_t> useStamp{0};
    int64_t fileSize = -1;
    int32_t rating = DEFAULT_RATING;
    wxArrayString keywords;
    wxString title;
    wxString description;
    int32_t databaseId = -1;
    bool fullImageLoaded = false;
    std::atomic<bool> thumbnailFailed{false};
    bool selected = false;
    NodeLink ownerNode;
    wxString targetAlbum;
    bool externalFile = false;
    wxString mimeType;
    // The transfer run in which sending this queued item failed (0: not failed); it then waits behind
    // the untried items, shown as "Failed".
    uint64_t failedTransferRun = 0;

private:
    void DetachThumbnail();

    mutable std::atomic<int32_t> references{0};
    std::atomic<bool> loading{false};
    std::atomic<bool> deleted{false};
    mutable std::atomic_flag thumbnailGuard = ATOMIC_FLAG_INIT;
};

class CIPhoto : public ContentItem {
public:
    CIPhoto();
    explicit CIPhoto(const wxString& path);
    // A photo whose date taken is known already (without one it is today).
    CIPhoto(const wxString& path, const wxDateTime& dateTaken);
    ~CIPhoto() override;

    ContentItem* Clone() const override;
    bool LoadInfo() override;
    bool SaveInfo() override;
    void UnloadFullImage() override;
    virtual bool LoadFullImage();
    virtual bool SaveFullImage();

    void Reset();

    // Lists keep a column of their photos' dates: a change goes through the setter, which tells them
    // (see PhotoDateGeneration).
    const wxDateTime& DateTaken() const { return dateTaken; }
    void SetDateTaken(const wxDateTime& date);

    MarkedJpegImage* fullImage = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    double longitude = NO_POSITION;
    double latitude = NO_POSITION;

private:
    void Reset(const wxDateTime& taken);

    wxDateTime dateTaken;
};

// Moves on every change of any photo's date taken; a list whose date column was read at another value
// reads its photos' dates again.
uint64_t PhotoDateGeneration();

class CIVideo : public ContentItem {
public:
    CIVideo();
    explicit CIVideo(const wxString& path);

    ContentItem* Clone() const override;
    bool LoadInfo() override;

    void Reset();
    wxString GetVideoCodec() const { return videoCodec; }
    wxString GetAudioCodec() const { return audioCodec; }

    wxDateTime date;
    int32_t frameRate = 0;
    int32_t duration = 0;
    int32_t bitrate = 0;
    int32_t width = 0;
    int32_t height = 0;
    wxString videoCodec;
    wxString audioCodec;
};

// A new photo or video item for a file named by the user, by its extension; null for neither.
ContentItem* NewItemForFile(const wxString& path);

// One frame grab of a video, always at the middle of the clip.
class VideoProbe {
public:
    explicit VideoProbe(const wxString& path);
    bool Grab();

    wxString path;
    wxImage image;
    wxDateTime date;
    double frameRate = 0;
    int32_t duration = 0;
    int32_t bitrate = 0;
    int32_t streamCount = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    wxString audioCodec;
    wxString videoCodec;
};

