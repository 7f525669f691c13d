// The Facebook source: every operation is a signed call of the REST interface
// ("/ServiceAddresses/FacebookRest", path "/restserver.php") answered by an XML document. Sign-in goes
// through the service's login page ("/ServiceAddresses/FacebookLogin") in the browser window, then the
// authorization page when upload permission is missing. Keys are "/APIKeys/FBApiKey" and
// "/APIKeys/FBSecret"; the session lives in memory only.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "sharing/AlbumDirectory.h"
#include "sharing/NodeInternet.h"
#include "sharing/facebook/FacebookReply.h"

class CIPhoto;

class NodeFacebook : public NodeInternet {
public:
    NodeFacebook();
    ~NodeFacebook() override;

    bool AcceptsVideos() override { return false; }
    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }

    bool Login() override;
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString& name) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override;
    bool CreatePhotoAlbum(const wxString& albumName) override;

    // A signed call: the common parameters added, values percent-encoded in the body and signed raw.
    // True with a non-empty reply, whose bytes go to `reply` for the readers of FacebookReply.h.
    virtual bool CallMethod(const std::string& method, std::vector<std::string> parameters, std::string* reply,
        WebSession* session = nullptr);
    // MD5 of the sorted name=value texts joined without separator, then the session secret (with a
    // session) or the application secret.
    virtual std::string Sign(std::vector<std::string> parameters);

    bool CreateToken();
    bool GetSession();
    bool CheckUploadPermission();
    bool UploadPhoto(ContentItem* item, std::string& reply);
    bool FindAlbumId(const wxString& name, wxString& id);
    // The item of a listed photo: its big picture, thumbnail, album, caption and date.
    static CIPhoto* NewListedPhoto(const FacebookPhoto& entry);
    void ClearAlbums();

    std::string GetAuthToken() const { return authToken; }
    std::string GetSessionKey() const { return sessionKey; }
    std::string GetUserId() const { return userId; }
    int GetCallCount() const { return callCounter.load(); }

private:
    std::string RestAddress() const;

    std::string authToken;
    std::string sessionKey;
    std::string sessionSecret;
    std::string userId;
    std::string applicationKey;
    std::string applicationSecret;
    std::atomic<int32_t> callCounter{0};  // the GUI thread and the transfer worker both call
    AlbumDirectory<FacebookAlbum, &FacebookAlbum::name> albums;
};
