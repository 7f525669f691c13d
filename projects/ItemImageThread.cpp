#include "projects/ItemImageThread.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/window.h>

#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/NetworkUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"

bool IsGiftPictureWithinLimits(const wxString& file)
{
    wxSize size;
    if (!ReadPictureFileSize(file, size))
        return false;
    return size.x <= kMaxGiftPictureSide && size.y <= kMaxGiftPictureSide &&
           static_cast<long long>(size.x) * size.y <= kMaxGiftPicturePixels;
}

bool FetchGiftPicture(const wxString& address, const wxString& file, const std::atomic<bool>& stop)
{
    if (!address.Lower().StartsWith(wxT("https://")) || file.empty() || stop)
        return false;
    const wxFileName target(file);
    // A name of its own beside the target, so that a half-written or refused body never takes its place.
    const wxString part = wxFileName::CreateTempFileName(target.GetPathWithSep() + wxT(".fetch-"));
    if (part.empty())
        return false;
    bool kept = DownloadUrlToFile(address, part, stop, kMaxGiftPictureBytes) && !stop;
    if (kept) {
        // A complete reply may still be an error page or a broken picture: decode it before it counts.
        wxLogNull quiet;
        wxImage image;
        wxSize box(ItemImageThread::kPictureSize, ItemImageThread::kPictureSize);
        wxSize fullSize;
        kept = IsGiftPictureWithinLimits(part) && LoadImageScaled(image, part, box, fullSize) &&
               wxRenameFile(part, file, true);
    }
    if (!kept)
        wxRemoveFile(part);
    return kept;
}

ItemImageThread::ItemImageThread(ContentItemList* list, int thumbnailWidth, int thumbnailHeight,
                                 wxWindow* reportWindow)
    : wxThread(wxTHREAD_DETACHED), list(list), reportWindow(reportWindow), thumbnailWidth(thumbnailWidth),
      thumbnailHeight(thumbnailHeight)
{
}

bool ItemImageThread::Stopping() { return *stopRequested || TestDestroy(); }

// Runs on the thread that asks us to end, before it waits: a transfer in progress sees it at once.
void ItemImageThread::OnDelete() { *stopRequested = true; }

wxThread::ExitCode ItemImageThread::Entry()
{
    // Broken pictures are the page's business: no message boxes from here.
    wxLogNull quiet;
    for (size_t i = 0; list && i < list->GetCount() && !Stopping(); ++i) {
        ContentItem* item = list->GetItem(static_cast<long>(i));
        if (item && !item->HasThumbnail())
            LoadPicture(*item);
        if (Stopping())
            break;
        Report();
    }
    if (!Stopping())
        Report();
    return nullptr;
}

void ItemImageThread::LoadPicture(ContentItem& item)
{
    const wxString& file = item.localCopyPath;
    // Without a plain file name the address names no picture of ours, and the address itself is not
    // read either.
    if (file.empty()) {
        item.thumbnailFailed = true;
        return;
    }
    if (!wxFileName::FileExists(file))
        FetchGiftPicture(item.path, file, *stopRequested);
    if (Stopping())
        return;
    if (!IsGiftPictureWithinLimits(file)) {
        item.thumbnailFailed = true;
        return;
    }
    item.LoadThumbnail(kPictureSize);
}

void ItemImageThread::Report()
{
    if (!reportWindow)
        return;
    auto* event = new wxCommandEvent(EVT_ITEM_IMAGE_LOADED, -1);
    event->SetEventObject(reportWindow);
    event->SetClientData(list);
    wxQueueEvent(reportWindow, event);
}

void ItemImageThread::OnExit()
{
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}
