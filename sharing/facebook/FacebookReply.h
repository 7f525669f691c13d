// Reading the Facebook REST interface's XML replies: the token, the session, the upload permission, the
// albums, the listed photos, a new album's id and the uploaded photo. They only read the reply's bytes
// (no requests, no windows), so a reply of any shape can be tried on them alone. Each is read as it
// streams through the parser: a listing of any length builds no document. A reply that is not
// well-formed, or whose root is not the method's (in any letter case, upload excepted), reads as false.
#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

struct FacebookAlbum {
    wxString name;
    wxString id;
};

// UTF-8 texts: a listing is built and moved without wide copies, and widened once into its items.
struct FacebookPhoto {
    std::string address;  // src_big
    std::string thumbnail;  // src
    std::string album;  // aid
    std::string caption;
    long long createdSeconds = -1;  // -1: not given, or not a date
};

struct FacebookSession {
    std::string key;
    std::string secret;
    std::string userId;
};

// auth.createToken: the root's text (it may be empty).
bool ReadFacebookToken(const std::string& reply, std::string& token);
// auth.getSession: true with key, secret and uid all given (the key not empty): a half session would
// sign with the wrong secret. The session is left as it was otherwise.
bool ReadFacebookSession(const std::string& reply, FacebookSession& session);
// users.hasAppPermission: `granted` when the root's text is 1.
bool ReadFacebookPermission(const std::string& reply, bool& granted);
// photos.getAlbums: every album element with an aid and a name, in order, added to `albums`.
bool ReadFacebookAlbums(const std::string& reply, std::vector<FacebookAlbum>& albums);
// photos.get: every photo element with a src_big, in order, added to `photos`.
bool ReadFacebookPhotos(const std::string& reply, std::vector<FacebookPhoto>& photos);
// photos.createAlbum: the new album's aid; false without one (the service made no album).
bool ReadFacebookAlbumId(const std::string& reply, wxString& id);
// photos.upload: the new photo; false unless the root is exactly photos_upload_response with a src_big.
bool ReadFacebookUpload(const std::string& reply, FacebookPhoto& photo);
