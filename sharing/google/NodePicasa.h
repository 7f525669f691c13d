// The Picasa Web Albums source: the account's albums, their photos (items keep the album id as their
// target album), new albums, and photo uploads into the album chosen in the upload window. The data
// interface is "/ServiceAddresses/PicasaData".
#pragma once
#include <vector>

#include "sharing/AlbumDirectory.h"
#include "sharing/google/NodeGoogle.h"
#include "sharing/google/PicasaReply.h"

class NodePicasa : public NodeGoogle {
public:
    NodePicasa();
    ~NodePicasa() override;

    bool AcceptsVideos() override { return false; }
    bool AcceptsOther() override { return false; }
    bool HasPhotoAlbums() override { return true; }
    bool CanCreateAlbums() override { return true; }
    ContentItemList* LoadVideos(wxEvtHandler*) override { return nullptr; }
    bool DeletePhotoAlbum(const wxString&) override { return false; }

    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    bool LoadPhotoAlbums() override;
    bool GetPhotoAlbumNames(wxString& name) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override;
    bool CreatePhotoAlbum(const wxString& name) override;

    // The id of the first album of that name; empty when none.
    wxString FindAlbumId(const wxString& name);
    // The album feed an item is uploaded to ("default" when its album is unknown).
    wxString GetAlbumPostUrl(ContentItem* item);
    void ClearAlbums();
    std::vector<PicasaAlbum> Albums();
    // The Atom entry that creates an album, created at t seconds since 1970.
    static wxString AlbumEntry(const wxString& name, long long t);

private:
    std::string FeedAddress(const std::string& rest) const;

    AlbumDirectory<PicasaAlbum, &PicasaAlbum::name> albums;  // the worker looks up ids beside the GUI thread
};
