// The Flickr source: the account's photo sets as albums, its photos and videos as items, uploads into a
// set. Every call but the upload is a signed POST to the REST interface; sign-in trades a frob for an
// auth token after the user granted write permission on the service's own page. The token lives in
// memory only. Addresses are settings ("/ServiceAddresses/Flickr*"), keys are "/APIKeys/FlickrApiKey"
// and "/APIKeys/FlickrSecret".
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "sharing/AlbumDirectory.h"
#include "sharing/NodeInternet.h"
#include "sharing/XmlReply.h"
#include "sharing/flickr/FlickrPhotoRef.h"

class wxXmlDocument;

class NodeFlickr : public NodeInternet {
public:
    NodeFlickr();
    ~NodeFlickr() override;

    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }
    bool CanCreateAlbums() override { return false; }
    bool CreatePhotoAlbum(const wxString&) override { return false; }

    bool Login() override;
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    ContentItemList* LoadVideos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    NodeFileHandle OpenFile(const wxString& path) override;
    bool LoadImage(MarkedJpegImage& holder, const wxString& path, const wxString& mimeType) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString& name) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override;

    // A signed call of a REST method; the reply must parse as XML with the root "rsp".
    virtual bool CallMethod(const std::string& method, std::vector<std::string> parameters, wxXmlDocument& reply);
    // MD5 of the secret and the sorted raw name=value strings, "=" removed.
    virtual std::string Sign(std::vector<std::string> parameters);

    bool GetFrob();
    bool GetToken();
    bool FindPhotoSetId(const wxString& title, wxString& id);
    void ClearPhotoSets();
    // The photos (or videos) of one set, and those in no set: listed into the source's lists. Photos keep
    // their reference for the full-size fetch.
    bool LoadPhotosOfSet(const FlickrPhotoSet& set, bool videos, wxXmlDocument& reply);
    bool LoadPhotosNotInSet(wxXmlDocument& reply, bool videos);
    bool UploadItem(ContentItem* item, wxXmlDocument& reply);
    bool AddPhotoToSet(const wxString& albumTitle, const wxString& photoId);

    wxString BuildPhotoUrl(const FlickrPhotoRef& photo, int sizeCode);
    wxString GetSizeUrl(const wxString& photoId, int sizeCode);
    // The photo's full-size secret; false when the service names none.
    bool GetFullSizeSecret(const FlickrPhotoRef& photo, wxString& secret);

    std::string GetAuthToken() const { return authToken; }
    std::string GetUserId() const { return userId; }
    std::string GetFrobValue() const { return frob; }
    // The authorization page address of the last sign-in attempt (it carries no secret).
    std::string GetAuthorizationAddress() const { return authorizationAddress; }

private:
    // The signed form body: values percent-encoded, the signature over the raw values.
    std::string SignedBody(std::vector<std::string> parameters);
    bool PostSigned(const std::string& url, std::vector<std::string> parameters, wxXmlDocument& reply);
    std::string Address(const wxString& setting, const char* fallback, const char* path) const;
    bool AddListedPhotos(wxXmlDocument& reply, const FlickrPhotoSet* set, bool videos, bool keepReference);
    std::vector<FlickrPhotoSet> PhotoSets();
    bool AddListedItem(const FlickrPhotoRef& photo, const wxString& album, bool video, bool keepReference);

    std::string apiKey;
    std::string secret;
    std::string frob;
    std::string authToken;
    std::string userId;
    std::string authorizationAddress;
    AlbumDirectory<FlickrPhotoSet, &FlickrPhotoSet::title> photoSets;
    std::vector<FlickrPhotoRef> photoRefs;
};
