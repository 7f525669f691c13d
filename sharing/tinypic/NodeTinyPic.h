// The TinyPic image host: sign-in through its API script ("/ServiceAddresses/TinyPicApi", signed with
// "/APIKeys/TinyPicID" and "/APIKeys/TinyPicSecret"), and photo uploads by the partner-upload protocol to
// "/APIKeys/KGUploadServer". The host lists nothing: the photo list holds the photos uploaded this run.
#pragma once
#include <string>

#include "sharing/NodeInternet.h"

struct KodakUpload;

class NodeTinyPic : public NodeInternet {
public:
    NodeTinyPic();

    bool AcceptsVideos() override { return false; }
    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }
    // The album's name travels with each upload into it.
    bool CreatePhotoAlbum(const wxString&) override { return true; }
    bool DeletePhotoAlbum(const wxString&) override { return true; }

    bool Login() override;
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString&) override { return false; }
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override { return GetAlbumView(albumName, albumName); }

    // MD5 of the action word, the API id and the secret.
    std::string MakeSignature(const std::string& action) const;
    // Sends one photo; the reply must parse and report success with at least three elements.
    bool UploadPhoto(ContentItem* item, KodakUpload& upload);
    // The partner-upload message of an item, its texts escaped.
    std::string UploadMessage(ContentItem* item, const std::string& contentType) const;
    std::string GetSessionId() const { return sessionId; }

private:
    std::string userName;
    std::string password;
    std::string sessionId;
    std::string apiId;
    std::string apiSecret;
    std::string uploadServer;
    std::string uploadSource;
};
