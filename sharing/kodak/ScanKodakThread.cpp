/*
 * Walks a signed-in source's albums on a detached thread and turns each listed photo into a
 * library item. Entry runs ScanAlbums and then asks for a final refresh; OnExit signs the thread
 * off. The source and the photo list are raw pointers, so both must outlive the thread.
 */
#include "sharing/kodak/ScanKodakThread.h"

#include <wx/app.h>
#include <wx/xml/xml.h>

#include "app/common/ProgramEvents.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/MediaMimeTypes.h"
#include "sharing/kodak/KodakReply.h"
#include "sharing/kodak/NodeKodakGallery.h"

wxString KodakPhotoMimeType(const wxString& thumbnailAddress)
{
    const wxString path = thumbnailAddress.BeforeFirst(wxT('?'));
    const wxString name = path.AfterLast(wxT('/'));
    // For "thumbs/pic.png?v=1.2" the query is cut off first, so its dot does not count, and
    // "pic.png" gives "png". The test for a dot is needed because AfterLast returns the whole
    // string when the character is absent.
    const wxString extension = name.Contains(wxT(".")) ? name.AfterLast(wxT('.')) : wxString();
    wxString type;
    // "jpeg" has four letters, so it skips the lookup and gets its type from the default below.
    if (extension.length() >= 1 && extension.length() <= 3)
        type = MimeTypeForExtension(extension);
    return type.empty() ? wxString(wxT("image/jpeg")) : type;
}

ScanKodakThread::ScanKodakThread(NodeKodakGallery* owner, ContentItemList* list)
    : wxThread(wxTHREAD_DETACHED), source(owner), photos(list)
{
}

wxThread::ExitCode ScanKodakThread::Entry()
{
    ScanAlbums();
    NotifyRefresh();
    return 0;
}

void ScanKodakThread::OnExit()
{
    // A detached thread deletes itself after OnExit, so the source and the registry must both drop
    // their pointers here.
    source->ScanEnded(this);
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}

void ScanKodakThread::NotifyRefresh()
{
    if (TestDestroy())
        return;
    wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
    // wxQueueEvent may be called from a worker thread and takes ownership of the event; the window
    // handles it later on the GUI thread.
    if (wxWindow* top = app ? app->GetTopWindow() : nullptr)
        wxQueueEvent(top, new wxCommandEvent(EVT_REFRESH_VIEW, 0));
}

void ScanKodakThread::ScanAlbums()
{
    // Albums() returns a vector by value, so the walk is unaffected by later changes; an album
    // created meanwhile waits for the next scan.
    for (const KodakAlbum& album : source->Albums()) {
        if (TestDestroy())
            return;
        const std::string request = NodeKodakGallery::PartnerDocument("partner_query", "get_photos",
            {{"sessionid", source->GetSessionId()}, {"collectionid", album.collectionId.utf8_string()},
                {"max_thumb", "96"}, {"size", "MAX_IMAGE"}, {"start", "0"}, {"end", std::to_string(album.photoCount)},
                {"height", "0"}, {"width", "0"}});
        wxXmlDocument reply;
        {
            // The block closes the connection before the reply is turned into items.
            WebSession session;
            source->PostPartnerRequest(source->SecureServer(), request, reply, &session);
        }
        // Asked again because the request may have taken long, and a stop should not be followed
        // by new items.
        if (TestDestroy())
            return;
        bool stopped = false;
        const KodakListing listing = ReadKodakPhotos(reply, album.photoCount, [&](const KodakPhoto& photo) {
            if (TestDestroy()) {
                stopped = true;
                return false;
            }
            auto* item = new CIPhoto(photo.id);
            item->localCopyPath = photo.thumbnail;
            item->title = photo.caption;
            item->targetAlbum = album.title;
            item->mimeType = KodakPhotoMimeType(photo.thumbnail);
            item->width = photo.width;
            item->height = photo.height;
            // The list takes the item over only when AddUnique returns true; otherwise it still
            // belongs to this code.
            if (!photos->AddUnique(item, true))
                delete item;
            return true;
        });
        if (listing == KodakListing::Missing || stopped)
            return;
        if (listing == KodakListing::Empty)
            continue;
        NotifyRefresh();
    }
}
