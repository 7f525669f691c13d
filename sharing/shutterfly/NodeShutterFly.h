// The Shutterfly source: sign-in on the service's own pages in the login browser (the token arrives on
// the program's callback page, "/ServiceAddresses/ShutterflyCallback"), the user's albums and photos
// read from the REST interface ("ShutterflyRest"), uploads to "ShutterflyUpload" and print orders whose
// start page opens on the service's web site ("ShutterflyWeb"). Requests are signed with SHA-1 over
// "/APIKeys/SFSecret"; the user's token lives in memory only.
#pragma once
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sharing/AlbumDirectory.h"
#include "sharing/NodeInternet.h"
#include "sharing/shutterfly/ShutterflyProtocol.h"
#include "ui/ReloadEventCallbackClass.h"

class wxXmlDocument;

class NodeShutterFly : public NodeInternet, public ReloadEventCallbackClass {
public:
    NodeShutterFly();
    ~NodeShutterFly() override;

    bool AcceptsVideos() override { return false; }
    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }

    bool Login() override;
    bool OnReload(const wxString& address) override;
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    ContentItemList* LoadVideos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString& name) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override;
    // The album's name travels with each upload into it: nothing to ask the service.
    bool CreatePhotoAlbum(const wxString&) override { return true; }
    bool DeletePhotoAlbum(const wxString&) override { return false; }
    bool LoadVideoAlbums() override { return LoadPhotoAlbums(); }
    bool GetVideoAlbumNames(wxString& name) override { return GetPhotoAlbumNames(name); }
    // The video list stays empty: the album walk lists photos only.
    ContentItemList* GetVideoAlbumItems(const wxString& albumName) override { return GetVideoAlbumView(albumName); }

    // Stores and answers a new timestamp for the next signature.
    std::string MakeTimestamp();
    std::string Sign(const std::string& path) const;
    // GET of the REST base + path with the user's token; false when the transfer failed.
    bool Request(const std::string& path, std::string& reply);
    bool LoadUserInfo();
    bool LoadAlbumList();
    // Reads the album list and every album's photos into the photo list; with a slot, that list is the
    // one marked loaded and given its thumbnails.
    bool LoadAlbums(wxEvtHandler* window, ContentItemList** slot);

    // Arms an order: the next count successful uploads into album make it up.
    void BeginPrintOrder(int count, const wxString& album);
    // Orders prints of the uploaded order (fromUpload) or of the photo list's selected photos; true when
    // the order start page was opened. GUI thread; the source must be signed in.
    bool OrderPrints(bool fromUpload);
    int CountSelectedPhotos() const;
    std::vector<std::string> OrderedAddresses(bool fromUpload) const;
    bool Upload(ContentItem* item, wxXmlDocument& reply);

    std::string GetUserToken() const { return userToken; }
    wxString GetUserName() const { return userName; }
    std::string GetTimestamp() const { return timestamp; }
    wxString CallbackPage() const;
    std::vector<ShutterflyAlbum> Albums() const { return albums.Copy(); }
    int GetUploadedOrderCount() const;
    // Tests fix the clock (UTC seconds); an empty function restores the system's.
    void SetClock(std::function<time_t()> clock);

private:
    std::string RestBase() const;
    bool IsServicePage(const std::string& address) const;

    std::string userToken;
    wxString userName;
    std::string applicationId;
    std::string secret;
    std::string timestamp;
    AlbumDirectory<ShutterflyAlbum, &ShutterflyAlbum::title> albums;
    std::function<time_t()> clock;

    mutable std::mutex orderLock;  // the transfer worker counts, the GUI thread arms and orders
    int armedOrderCount = 0;
    int uploadedOrderCount = 0;
    wxString orderAlbum;
    ContentItemList* orderList;
};
