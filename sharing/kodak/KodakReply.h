// Reading the replies of Kodak Gallery's partner interface, whose uploads TinyPic shares: the status
// comes first, then a text (the session id, a count, a new album's collection id or the refusal),
// then the payload. They only read a parsed reply (no requests, no windows), so a reply of any shape
// can be tried on them alone.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <wx/string.h>

class wxXmlDocument;

struct KodakAlbum {
    wxString collectionId;
    wxString title;
    int photoCount = 0;
};

struct KodakPhoto {
    wxString id;
    wxString thumbnail;  // thumb_url
    wxString caption;
    int width = 0;
    int height = 0;
};

struct KodakUpload {
    wxString photoId;
    std::optional<wxString> address;  // content/url
    std::optional<wxString> thumbnail;  // content/thumb
};

enum class KodakListing {
    Missing,  // no listing element: the service has nothing more to list
    Empty,  // a listing element without photos
    Listed,
};

// The first element is status "success".
bool ReadKodakStatus(const wxXmlDocument& reply);
// The text of the second element; empty when there is none.
wxString ReadKodakText(const wxXmlDocument& reply);
// ofoto_login: true with a successful status and a session id that is not empty.
bool ReadKodakSession(const wxXmlDocument& reply, std::string& session);
// get_num_albums: the announced count; 0 for a reply without elements, -1 when the count is missing.
int ReadKodakAlbumCount(const wxXmlDocument& reply);
// get_albums: at most `count` album elements of the listing, sample albums left out; false when the
// reply has no listing or an empty one.
bool ReadKodakAlbums(const wxXmlDocument& reply, int count, std::vector<KodakAlbum>& albums);
// get_photos: at most `limit` photo elements, each handed to `take` in order until it returns false.
KodakListing ReadKodakPhotos(const wxXmlDocument& reply, int limit, const std::function<bool(const KodakPhoto&)>& take);
// get_photo: the thumb_url inside the second element; empty when none is named.
wxString ReadKodakPhotoAddress(const wxXmlDocument& reply);
// upload_photo: true with a successful status and a third element (the photo id). A refused upload's
// reason is its ReadKodakText.
bool ReadKodakUpload(const wxXmlDocument& reply, KodakUpload& upload);
