// Reading the Facebook REST interface's XML replies: the session, the upload permission, the albums,
// the listed photos, a new album's id and the uploaded photo. They only read a parsed reply (no
// requests, no windows), so a reply of any shape can be tried on them alone.
#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

class wxXmlDocument;

struct FacebookAlbum {
    wxString name;
    wxString id;
};

struct FacebookPhoto {
    wxString address;  // src_big
    wxString thumbnail;  // src
    wxString album;  // aid
    wxString caption;
    long long createdSeconds = -1;  // -1: not given, or not a date
};

struct FacebookSession {
    std::string key;
    std::string secret;
    std::string userId;
};

// auth.getSession: true with key, secret and uid all given (the key not empty): a half session would
// sign with the wrong secret.
bool ReadFacebookSession(const wxXmlDocument& reply, FacebookSession& session);
// users.hasAppPermission: the root's text is 1.
bool ReadFacebookPermission(const wxXmlDocument& reply);
// photos.getAlbums: every album element with an aid and a name, in order.
void ReadFacebookAlbums(const wxXmlDocument& reply, std::vector<FacebookAlbum>& albums);
// photos.get: every photo element with a src_big, in order.
void ReadFacebookPhotos(const wxXmlDocument& reply, std::vector<FacebookPhoto>& photos);
// photos.createAlbum: the new album's aid; false without one (the service made no album).
bool ReadFacebookAlbumId(const wxXmlDocument& reply, wxString& id);
// photos.upload: the new photo; false unless the root is photos_upload_response with a src_big.
bool ReadFacebookUpload(const wxXmlDocument& reply, FacebookPhoto& photo);
