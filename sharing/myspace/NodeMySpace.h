// The MySpace source: OAuth 1.0 sign-in (request token, the service's authorization page in the
// browser window, access token, then the user id), albums and their photos from the REST interface
// ("/ServiceAddresses/MySpaceApi"), new albums and photo uploads through OpenSocial
// ("/ServiceAddresses/MySpaceOpenSocial"). Keys are "/APIKeys/MySpaceConsumerKey" and
// "MySpaceConsumerSecret"; the tokens live in memory only. Every request goes over TLS.
#pragma once
#include <string>
#include <vector>

#include "sharing/AlbumDirectory.h"
#include "sharing/NodeInternet.h"
#include "sharing/OAuthSigner.h"
#include "sharing/myspace/MySpaceReply.h"

class NodeMySpace : public NodeInternet {
public:
    NodeMySpace();

    bool AcceptsVideos() override { return false; }
    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }

    bool Login() override;
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    ContentItemList* LoadVideos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString& name) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override { return GetAlbumView(albumName, albumName); }
    bool CreatePhotoAlbum(const wxString& title) override;
    bool DeletePhotoAlbum(const wxString& title) override;
    bool LoadVideoAlbums() override { return LoadPhotoAlbums(); }
    bool GetVideoAlbumNames(wxString& name) override { return GetPhotoAlbumNames(name); }
    ContentItemList* GetVideoAlbumItems(const wxString& albumName) override { return GetVideoAlbumView(albumName); }

    // Signs and sends one request ("GET", "POST" or "DELETE"); the reply's bytes are appended to reply.
    // True for status 200 or 201 without "Exception" in the reply (which is then emptied). session:
    // the caller's own, else the source's.
    bool SignedRequest(const std::string& method, const std::string& url, const std::vector<std::string>& parameters,
        std::string& reply, WebSession* session = nullptr);
    bool RefreshAlbums(wxEvtHandler* window, ContentItemList** slot);
    bool LoadAlbumPhotos(const MySpaceAlbum& album);
    void EnsureDefaultAlbum();
    bool UploadPhoto(ContentItem* item, std::string& reply);
    bool GetMediaItemUrls(const std::string& mediaId, const std::string& albumId, wxString& url, wxString& thumbnail);

    std::vector<MySpaceAlbum> Albums() const { return albums.Copy(); }
    const std::string& Token() const { return signer.token; }
    const std::string& UserId() const { return userId; }
    const std::string& Subdomain() const { return subdomain; }
    // The service's name in the ids of its albums and media items.
    static const char* Domain() { return "myspace.com"; }

private:
    void ReadSettings();
    // The album's id, empty when no album has that title.
    std::string AlbumId(const wxString& title);
    // True when the link is another page of the API that this listing has not read yet.
    bool NextRequest(const std::string& link, std::vector<std::string>& seen, MySpaceLink& request);

    OAuthSigner signer;
    std::string subdomain;
    std::string userId;
    std::string refreshUrl;
    std::string apiBase;
    std::string openSocialBase;
    AlbumDirectory<MySpaceAlbum, &MySpaceAlbum::title> albums;  // the transfer worker reads them too
    int mediaKind = 1;
};
