// Reading Photobucket replies: the flat listing of the user's album tree (album names and media) and
// the upload reply. Pure text in, records out.
#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

class wxXmlDocument;

struct PhotoBucketMedia {
    wxString url;
    wxString title;
    wxString description;
    wxString thumbnail;
    wxString album;  // empty: the user's top album
};

struct PhotoBucketListing {
    std::vector<wxString> albumNames;
    std::vector<PhotoBucketMedia> media;
};

// The album's name from its "name" attribute: the text after the first occurrence of the user name
// and one separating character; empty for the top album (the user name alone). False without the
// attribute or the user name.
bool AlbumNameFromPath(const wxString& attribute, const wxString& userName, wxString& name);

// The listing's root/content/album (the top album) and its child albums; media of a kind: "image"
// only while mediaKind is 1, "video" only while it is 2, others always. False without the top album.
bool ReadPhotoBucketListing(const std::string& reply, const wxString& userName, int mediaKind,
    PhotoBucketListing& listing);
// The new media's address and thumbnail: root/content/url and root/content/thumb. False without an url.
bool ReadPhotoBucketUpload(const wxXmlDocument& reply, wxString& url, wxString& thumbnail);
