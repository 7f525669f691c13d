// The text side of the Shutterfly OpenFly interface, free of any connection: the fixed −07:00 timestamp,
// the SHA-1 signatures, the token page and order start page addresses, the user's token on the login
// callback page, the print order entry and the readers of the service's replies.
#pragma once
#include <ctime>
#include <string>
#include <vector>
#include <wx/string.h>

class wxXmlDocument;

struct ShutterflyAlbum {
    wxString title;
    wxString id;  // the album's address at the service
};

struct ShutterflyPhoto {
    wxString title;
    wxString description;
    wxString largeAddress;
    wxString smallAddress;
    wxString type;
};

// The time at the fixed offset −07:00 whatever the local zone, e.g. "2009-05-04T10:11:12.000-0700".
std::string ShutterflyTimestampAt(time_t utcSeconds);
// 40 lower-case hexadecimal digits of SHA-1 over secret, path, "?oflyAppId=", the id,
// "&oflyHashMeth=SHA1&oflyTimestamp=" and the timestamp, all as they stand.
std::string ShutterflySignature(
    const std::string& secret, const std::string& path, const std::string& appId, const std::string& timestamp);
// The token page: loginUrl (ending in its "?") and the signed query, the timestamp percent-encoded.
std::string ShutterflyTokenPageAddress(
    const std::string& loginUrl, const std::string& appId, const std::string& signature, const std::string& timestamp);

// An address's parts; scheme and authority are lower-cased, the path is "/" when empty.
struct AddressParts {
    std::string scheme;
    std::string authority;
    std::string path;
    std::string query;  // without "?" and without the fragment
    bool hasQuery = false;
};
// False for text that is no absolute address with a host.
bool SplitAddress(const std::string& address, AddressParts& parts);

// True when address is the callback page itself (same scheme, host, port and path); the token is then
// the decoded "oflyUserAuthToken" of its query, or empty without one. Any other address, the callback
// page named inside another address's query included, answers false and leaves the token alone.
bool ReadCallbackToken(const std::string& address, const std::string& callbackPage, std::string& token);

// The album's path below the REST base: the last (id length − base length + 2) characters of its id.
// False when the id is too short to hold a path.
bool ShutterflyAlbumPath(const wxString& id, size_t restBaseLength, wxString& path);

// The signed-in user's name from the "user" feed: the last entry's title (false when neither a title
// nor a user id was found).
bool ReadShutterflyUser(const wxXmlDocument& reply, wxString& name);
// The album feed's entries, in order; false without a root.
bool ReadShutterflyAlbums(const wxXmlDocument& reply, std::vector<ShutterflyAlbum>& albums);
// One album's photos; fields carry over from one entry to the next unless replaced. Entries that give
// no large image are skipped. False without a root.
bool ReadShutterflyPhotos(const wxXmlDocument& reply, std::vector<ShutterflyPhoto>& photos);
// The images of an upload reply (later elements replace earlier ones).
void ReadShutterflyUpload(const wxXmlDocument& reply, wxString& large, wxString& small, wxString& type);
// The href of the order reply's first "alternate" link; false when the root is no entry or has none.
bool ReadShutterflyOrderLink(const wxXmlDocument& reply, wxString& href);

// The go2ue print order entry naming the photos by their addresses at the service.
std::string ShutterflyOrderEntry(const std::vector<std::string>& photoAddresses);
// The signed order start page for the service's start page address (its query kept).
std::string ShutterflyStartPageAddress(const std::string& startPage, const std::string& secret,
    const std::string& appId, const std::string& userToken, const std::string& timestamp);
