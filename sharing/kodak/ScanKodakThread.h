// Lists the photos of every album of a signed-in Kodak Gallery source in the background, adding them
// to the source's photo list and asking the main window to show them after each album. Detached and
// registered with the thread registry; it stops between requests and items when asked to.
#pragma once
#include <wx/thread.h>

class ContentItemList;
class NodeKodakGallery;

class ScanKodakThread : public wxThread {
public:
    ScanKodakThread(NodeKodakGallery* source, ContentItemList* photos);

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void ScanAlbums();
    void NotifyRefresh();

    NodeKodakGallery* source;
    ContentItemList* photos;
};

// The MIME type of a listed photo from its thumbnail address: an extension of 1 to 3 characters is
// looked up, anything else (or an unknown one) is "image/jpeg".
wxString KodakPhotoMimeType(const wxString& thumbnailAddress);
