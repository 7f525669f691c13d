// Reading MySpace replies: the album and photo pages of the REST interface, the "next" links that page
// them, and the ids named at the end of the OpenSocial replies. Pure text in, records out.
#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

struct MySpaceAlbum {
    wxString title;
    wxString id;
    int photoCount = 0;
    wxString photosUri;  // the album's photo listing
};

struct MySpacePhoto {
    wxString imageUri;
    wxString thumbnailUri;
};

// A next link as a request: the address before the link's last "?", and the pieces of its query
// (still percent-encoded) to be signed with it.
struct MySpaceLink {
    std::string url;
    std::vector<std::string> parameters;
};

// False when the link leaves the API: it must begin with apiBase followed by "/", "?" or nothing. A
// link without a query is its own address.
bool SplitNextLink(const std::string& link, const std::string& apiBase, MySpaceLink& request);

// The text after the reply's last "." up to the first double quote that follows (to the end without
// one): the service names a new album or media item by its domain, a kind and the id.
std::string IdAfterLastDot(const std::string& reply);

enum class AlbumPage { Failed, Empty, Listed };
// One page of the album list: albums are appended, next is set when the page names another one.
// Empty: the account shows no album (count 0 or no "album" first).
AlbumPage ReadAlbumPage(const std::string& reply, std::vector<MySpaceAlbum>& albums, std::string& next);
// One page of an album's photos: photos are appended, next is set when the page names another one.
bool ReadPhotoPage(const std::string& reply, std::vector<MySpacePhoto>& photos, std::string& next);
// The user id of the user reply: the text of "userid", the first element of the root "user".
bool ReadUserId(const std::string& reply, wxString& userId);
