// The Facebook replies read through a whole document tree (sharing/XmlReply.h), as the source did before
// it streamed them: the reference the streaming readers of sharing/facebook/FacebookReply.h must agree
// with. Same signatures and meanings, one parse per call.
#pragma once
#include <string>
#include <vector>

#include "sharing/facebook/FacebookReply.h"

bool TreeReadFacebookToken(const std::string& reply, std::string& token);
bool TreeReadFacebookSession(const std::string& reply, FacebookSession& session);
bool TreeReadFacebookPermission(const std::string& reply, bool& granted);
bool TreeReadFacebookAlbums(const std::string& reply, std::vector<FacebookAlbum>& albums);
bool TreeReadFacebookPhotos(const std::string& reply, std::vector<FacebookPhoto>& photos);
bool TreeReadFacebookAlbumId(const std::string& reply, wxString& id);
bool TreeReadFacebookUpload(const std::string& reply, FacebookPhoto& photo);

// Everything every reader takes from a reply, as one text, through the streaming readers or the tree.
// With `trimBlanks` each text loses its leading blanks (the tree reader drops some of them at the 1 KB
// pieces it parses in, the streaming one at none).
std::string StreamedFacebookReadings(const std::string& reply, bool trimBlanks = false);
std::string TreeFacebookReadings(const std::string& reply, bool trimBlanks = false);
