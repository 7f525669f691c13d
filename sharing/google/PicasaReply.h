// Reading Picasa Web Albums' Atom replies: the album list, an album's photos, a new album's id and the
// uploaded photo's addresses. They only read a parsed reply (no requests, no windows), so a reply of
// any shape can be tried on them alone.
#pragma once
#include <vector>
#include <wx/string.h>

class wxXmlDocument;

struct PicasaAlbum {
    wxString name;
    wxString id;
};

struct PicasaPhoto {
    wxString title;
    wxString description;
    wxString image;  // content src
    wxString thumbnail;  // the last media:thumbnail
};

// The album feed: its entries, at most the announced total; false when it is no feed or announces none.
bool ReadPicasaAlbums(const wxXmlDocument& feed, std::vector<PicasaAlbum>& albums);
// An album's feed: its photo entries, at most the announced total; false when it is no feed.
bool ReadPicasaPhotos(const wxXmlDocument& feed, std::vector<PicasaPhoto>& photos);
// The entry answering an album's creation: its gphoto:id (may be empty); false when it is no entry.
bool ReadPicasaNewAlbum(const wxXmlDocument& reply, wxString& id);
// The entry answering an upload: the last content and thumbnail addresses of its media groups; false
// when it is no entry.
bool ReadPicasaUpload(const wxXmlDocument& reply, wxString& image, wxString& thumbnail);
