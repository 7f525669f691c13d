// The YouTube source: the account's uploaded videos read page by page (items point at the embeddable
// player), and video uploads (an Atom entry with the file, the developer key and client id of
// "/APIKeys/YouTubeDeveloperKey" and "/APIKeys/YouTubeClientID"). The data and upload interfaces are
// "/ServiceAddresses/YouTubeData" and "/ServiceAddresses/YouTubeUpload".
#pragma once
#include "sharing/google/NodeGoogle.h"

class NodeYouTube : public NodeGoogle {
public:
    NodeYouTube();

    bool AcceptsPhotos() override { return false; }
    bool AcceptsOther() override { return false; }
    ContentItemList* LoadPhotos(wxEvtHandler*) override { return nullptr; }
    bool CreatePhotoAlbum(const wxString&) override { return false; }
    ContentItemList* LoadVideos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    wxString GetUploadTerms() override;

    static wxString BuildUploadEntry(const wxString& title, const wxString& description, const wxString& keywords);
    // The thumbnail of the listed video whose address begins the given one; empty when none.
    wxString FindUploadedThumbnail(const wxString& videoAddress);
    // The upload list page starting at startIndex (counted from 1; 0: the first page, without a query).
    std::string UploadListAddress(long startIndex) const;
};
