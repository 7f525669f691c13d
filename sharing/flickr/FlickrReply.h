// Reading Flickr's XML replies: the frob, the token and its user, the photo sets, the listed photos,
// the size addresses, the full-size secret and the uploaded photo's id. They only read a parsed reply
// (no requests, no windows), so a reply of any shape can be tried on them alone.
#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

#include "sharing/XmlReply.h"
#include "sharing/flickr/FlickrPhotoRef.h"

class wxXmlDocument;

// A parsed reply whose root is "rsp".
bool IsRestReply(const wxXmlDocument& reply);
// The root's first attribute is stat="ok".
bool ReplyStatOk(const wxXmlDocument& reply);

// flickr.auth.getFrob: the frob's text; false when the reply names none.
bool ReadFrob(const wxXmlDocument& reply, std::string& frob);
// flickr.auth.getToken: the token (empty without one) and the user's nsid (empty without one); false
// when the reply has no auth element.
bool ReadAuthToken(const wxXmlDocument& reply, std::string& token, std::string& userId);
// flickr.photosets.getlist; false when the reply has no photosets element.
bool ReadPhotoSets(const wxXmlDocument& reply, std::vector<FlickrPhotoSet>& sets);
// A listing of photos (a set's or those in no set); false when it lists none at all.
bool ReadListedPhotos(const wxXmlDocument& reply, std::vector<FlickrPhotoRef>& photos);
// flickr.photos.getSizes: the address of the size with that label. False (the reply is of no use) when
// the reply is not ok or lists no sizes; true with an empty address when that label is missing.
bool ReadSizeSource(const wxXmlDocument& reply, const wxString& label, wxString& source);
// flickr.photos.getInfo: the photo's full-size secret; false when the service names none.
bool ReadOriginalSecret(const wxXmlDocument& reply, wxString& secret);
// An upload reply: the new photo's id (empty without one); false when the reply carries an error.
bool ReadUploadedPhotoId(const wxXmlDocument& reply, wxString& photoId);

// A farm value fit for a host name: its digits, or nothing when it holds anything else.
std::string FarmNumber(const wxString& farm);
