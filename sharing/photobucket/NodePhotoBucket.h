// The Photobucket source: OAuth 1.0 sign-in (request token, the service's login page in the browser
// window, access token naming the user and the user's own API host), then one flat listing of the
// album tree for album names, photos and videos, new and deleted albums, and multipart uploads. Every
// request is signed with the service's time and goes over TLS: the API host
// ("/ServiceAddresses/PhotobucketApi"), the login page's host ("PhotobucketWeb") and the user's host.
// Keys are "/APIKeys/PhotobucketConsumerKey" and "PhotobucketConsumerSecret"; tokens live in memory.
#pragma once
#include <string>
#include <vector>

#include "sharing/AlbumDirectory.h"
#include "sharing/NodeInternet.h"
#include "sharing/OAuthSigner.h"

class wxXmlDocument;

struct PhotoBucketAlbum {
    wxString name;
};

class NodePhotoBucket : public NodeInternet {
public:
    NodePhotoBucket();

    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }
    bool HasVideoAlbums() override { return true; }

    bool Login() override;
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    ContentItemList* LoadVideos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString& name) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override { return GetAlbumView(albumName, albumName); }
    bool CreatePhotoAlbum(const wxString& name) override;
    bool DeletePhotoAlbum(const wxString& name) override;
    bool LoadVideoAlbums() override { return LoadPhotoAlbums(); }
    bool GetVideoAlbumNames(wxString& name) override { return GetPhotoAlbumNames(name); }
    ContentItemList* GetVideoAlbumItems(const wxString& albumName) override { return GetVideoAlbumView(albumName); }
    bool CreateVideoAlbum(const wxString& name) override { return CreatePhotoAlbum(name); }

    // The service's clock as the request's timestamp: a plain decimal number, else empty.
    std::string GetServerTime();
    // Signs and sends one request ("GET", "POST" or "DELETE") to an address of the service; the reply's
    // bytes are appended to reply. True for a success status without "Exception" in the reply (which
    // is then emptied). session: the caller's own, else the source's.
    bool SignedRequest(const std::string& method, const std::string& address,
        const std::vector<std::string>& parameters, std::string& reply, WebSession* session = nullptr);
    bool Refresh(wxEvtHandler* window, ContentItemList** slot);
    bool UploadItem(ContentItem* item, wxXmlDocument& reply);

    // "https://" + the user's host + "/album/" + the user, then "/" + the album when one is named (the
    // slash and the names percent-encoded).
    std::string AlbumAddress(const wxString& album) const;
    const std::string& Token() const { return signer.token; }
    const std::string& UserName() const { return userName; }
    const std::string& Subdomain() const { return subdomain; }
    std::vector<PhotoBucketAlbum> Albums() const { return albums.Copy(); }

private:
    void ReadSettings();
    // Tries the request up to tries times, each with an empty reply; true at the first success.
    bool Retried(int tries, const std::string& method, const std::string& address,
        const std::vector<std::string>& parameters, std::string& reply);

    OAuthSigner signer;
    std::string subdomain;
    std::string userName;
    std::string apiBase;
    std::string webBase;
    AlbumDirectory<PhotoBucketAlbum, &PhotoBucketAlbum::name> albums;
    int mediaKind = 1;
};
