// The product page's picture loader: goes through the product list once, fetches the pictures that are
// not on the disk yet into the shared gift folder and loads each thumbnail, telling the thumbnail view
// after every item. A registered, detached worker; it touches no window and makes no bitmap.
#pragma once

#include <atomic>
#include <memory>

#include <wx/string.h>
#include <wx/thread.h>

class ContentItem;
class ContentItemList;
class wxWindow;

class ItemImageThread : public wxThread
{
public:
    // Pictures are always loaded at this size, whatever the view shows.
    static constexpr int kPictureSize = 320;

    ItemImageThread(ContentItemList* list, int thumbnailWidth, int thumbnailHeight, wxWindow* reportWindow);

    // The thread's stop request, which also makes a running transfer give up. It outlives the thread, so
    // the starter can raise it before it asks the registry to end the thread, even when the thread has
    // already ended and gone.
    std::shared_ptr<std::atomic<bool>> GetStopFlag() const { return stopRequested; }
    int GetThumbnailWidth() const { return thumbnailWidth; }
    int GetThumbnailHeight() const { return thumbnailHeight; }

protected:
    ExitCode Entry() override;
    void OnExit() override;
    void OnDelete() override;

private:
    bool Stopping();
    void LoadPicture(ContentItem& item);
    void Report();

    ContentItemList* list;
    wxWindow* reportWindow;
    int thumbnailWidth;
    int thumbnailHeight;
    std::shared_ptr<std::atomic<bool>> stopRequested = std::make_shared<std::atomic<bool>>(false);
};

// Biggest picture body fetched, and biggest picture decoded.
constexpr long long kMaxGiftPictureBytes = 8LL << 20;
constexpr int kMaxGiftPictureSide = 8000;
constexpr long long kMaxGiftPicturePixels = 40LL * 1000 * 1000;

// Fetches an https address into file: the body goes to a temporary file beside it that becomes file only
// when the reply was complete and successful and holds a picture within the limits above. Other addresses
// are not fetched. False, with file as it was, on any failure or when stop turns true.
bool FetchGiftPicture(const wxString& address, const wxString& file, const std::atomic<bool>& stop);
// Whether the file is a picture whose declared size stays within the limits above.
bool IsGiftPictureWithinLimits(const wxString& file);
