// The Kodak Gallery source: every exchange is a partner request (an "ofoto_xml" document posted as a
// one-field form to "/APIKeys/KGSecureServer"; uploads go to "/APIKeys/KGUploadServer"), answered by
// an XML document whose first element is the status. The session id lives in memory only. The
// account's photos are listed album by album in the background (ScanKodakThread).
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "sharing/AlbumDirectory.h"
#include "sharing/NodeInternet.h"
#include "sharing/kodak/KodakReply.h"

class ScanKodakThread;
class wxXmlDocument;

class NodeKodakGallery : public NodeInternet {
public:
    NodeKodakGallery();
    ~NodeKodakGallery() override;

    bool AcceptsVideos() override { return false; }
    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }

    bool Login() override;
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    NodeFileHandle OpenFile(const wxString& path) override;
    bool LoadImage(MarkedJpegImage& holder, const wxString& path, const wxString& mimeType) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString& name) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override { return GetAlbumView(albumName, albumName); }
    bool CreatePhotoAlbum(const wxString& name) override;
    bool DeletePhotoAlbum(const wxString& name) override;

    // Posts one partner document; true when the reply's first element is status "success". The parsed
    // reply is left for the caller in every case (empty when none came or it was malformed).
    // session: the caller's own, else the source's.
    bool PostPartnerRequest(const std::string& address, const std::string& document, wxXmlDocument& reply,
        WebSession* session = nullptr);
    int GetNumAlbums();
    bool LoadAlbumList();
    // The address of a photo's image (any thread: a connection of its own); empty when none is named.
    wxString GetPhotoUrl(const wxString& photoId);
    bool Refresh(wxEvtHandler* window, ContentItemList** slot);
    bool UploadPhoto(ContentItem* item, KodakUpload& upload);

    // "<?xml version="1.0" ?>" and the root with its children, every value escaped.
    static std::string PartnerDocument(const std::string& root, const std::string& action,
        const std::vector<std::pair<std::string, std::string>>& children);
    static std::string TodayElements();

    std::vector<KodakAlbum> Albums();
    std::string GetSessionId() const { return sessionId; }
    std::string SecureServer() const { return secureServer; }
    bool IsScanning() const { return scanThread.load() != nullptr; }
    // The listing thread clears its pointer when it ends.
    void ScanEnded(ScanKodakThread* thread);
    // The source's photo list, made when missing (the listing thread fills it).
    ContentItemList* PhotoList();

private:
    std::string sessionId;
    std::string secureServer;
    std::string uploadServer;
    std::string sourceId;
    std::string uploadSource;
    std::string userId;
    std::string password;
    // The listing thread and the transfer worker read it beside the GUI thread.
    AlbumDirectory<KodakAlbum, &KodakAlbum::title> albums;
    int photoListState = 0;
    bool albumsLoaded = false;
    std::atomic<ScanKodakThread*> scanThread{nullptr};
};
