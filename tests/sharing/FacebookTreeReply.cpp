/*
 * Reads Facebook replies by building a whole wxXmlDocument on each call and picking elements out
 * of it, then turns what a set of such readers returns and stores into one text. The root
 * element's name is tested before a reader stores anything, so a reply of another kind leaves the
 * caller's value as it was. Readings takes the readers as a table of function pointers, so the
 * streaming set and the tree set go through the same steps with the same starting values and their
 * texts can be compared directly.
 */
#include "tests/sharing/FacebookTreeReply.h"

#include <wx/xml/xml.h>

#include <cerrno>
#include <cstdlib>

#include "sharing/XmlReply.h"

namespace {

// Largest creation time that ReadPhoto takes over; a greater number leaves createdSeconds at its
// default.
constexpr long long kLastSecond = 253402300799LL;

// The reply parses and its root has that name in any letter case.
bool Parse(const std::string& reply, const wxChar* root, wxXmlDocument& document)
{
    // The order matters: the root is followed only once ParseXmlReply has succeeded.
    return ParseXmlReply(reply, document) && document.GetRoot()->GetName().IsSameAs(root, false);
}

FacebookPhoto ReadPhoto(const wxXmlNode* node)
{
    FacebookPhoto photo;
    // Read without a test for the element, because both callers have already found src_big under
    // this node. The other children are optional and leave their field at its default when absent.
    photo.address = ElementText(ChildElementNamed(node, wxT("src_big"))).utf8_string();
    if (wxXmlNode* aid = ChildElementNamed(node, wxT("aid")))
        photo.album = ElementText(aid).utf8_string();
    if (wxXmlNode* small = ChildElementNamed(node, wxT("src")))
        photo.thumbnail = ElementText(small).utf8_string();
    if (wxXmlNode* caption = ChildElementNamed(node, wxT("caption")))
        photo.caption = ElementText(caption).utf8_string();
    if (wxXmlNode* created = ChildElementNamed(node, wxT("created"))) {
        const std::string text = ElementText(created).utf8_string();
        // strtoll reports overflow through errno and does not clear it on success, so an earlier
        // error would otherwise reject a good number. Digits are read up to the first other
        // character: "12abc" gives 12.
        errno = 0;
        const long long seconds = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == 0 && seconds >= 0 && seconds <= kLastSecond)
            photo.createdSeconds = seconds;
    }
    return photo;
}

}  // namespace

bool TreeReadFacebookToken(const std::string& reply, std::string& token)
{
    wxXmlDocument document;
    if (!Parse(reply, wxT("auth_createToken_response"), document))
        return false;
    token = ElementText(document.GetRoot()).utf8_string();
    return true;
}

bool TreeReadFacebookSession(const std::string& reply, FacebookSession& session)
{
    wxXmlDocument document;
    if (!Parse(reply, wxT("auth_getSession_response"), document))
        return false;
    const wxXmlNode* root = document.GetRoot();
    wxXmlNode* key = ChildElementNamed(root, wxT("session_key"));
    wxXmlNode* secret = ChildElementNamed(root, wxT("secret"));
    wxXmlNode* user = ChildElementNamed(root, wxT("uid"));
    // Only the key must have text; the secret and the user id need just their elements. The
    // session is written after this test, so a refused reply changes none of its fields.
    if (!key || !secret || !user || ElementText(key).empty())
        return false;
    session.key = ElementText(key).utf8_string();
    session.secret = ElementText(secret).utf8_string();
    session.userId = ElementText(user).utf8_string();
    return true;
}

bool TreeReadFacebookPermission(const std::string& reply, bool& granted)
{
    wxXmlDocument document;
    if (!Parse(reply, wxT("users_hasAppPermission_response"), document))
        return false;
    // The return value tells whether the reply was read, granted what it said: "1" grants, while
    // "0", "10" and "true" refuse and still return true.
    granted = std::strtol(ElementText(document.GetRoot()).utf8_string().c_str(), nullptr, 10) == 1;
    return true;
}

bool TreeReadFacebookAlbums(const std::string& reply, std::vector<FacebookAlbum>& albums)
{
    wxXmlDocument document;
    if (!Parse(reply, wxT("photos_getalbums_response"), document))
        return false;
    // Albums are appended to what the vector already holds. Entries without an id or a name are
    // passed over, and a reply with no usable album still succeeds.
    for (wxXmlNode* node = FirstElement(document.GetRoot()); node; node = NextElement(node)) {
        wxXmlNode* aid = ChildElementNamed(node, wxT("aid"));
        wxXmlNode* name = ChildElementNamed(node, wxT("name"));
        // The child's name must match in letter case too, unlike the root's.
        if (node->GetName() == wxT("album") && aid && name)
            albums.push_back({ElementText(name), ElementText(aid)});
    }
    return true;
}

bool TreeReadFacebookPhotos(const std::string& reply, std::vector<FacebookPhoto>& photos)
{
    wxXmlDocument document;
    if (!Parse(reply, wxT("photos_get_response"), document))
        return false;
    for (wxXmlNode* node = FirstElement(document.GetRoot()); node; node = NextElement(node))
        if (node->GetName() == wxT("photo") && ChildElementNamed(node, wxT("src_big")))
            photos.push_back(ReadPhoto(node));
    return true;
}

bool TreeReadFacebookAlbumId(const std::string& reply, wxString& id)
{
    wxXmlDocument document;
    if (!Parse(reply, wxT("photos_createalbum_response"), document))
        return false;
    // Assigned before the test, so an aid element without text empties the caller's id and the
    // call still returns false.
    id = ElementText(ChildElementNamed(document.GetRoot(), wxT("aid")));
    return !id.empty();
}

bool TreeReadFacebookUpload(const std::string& reply, FacebookPhoto& photo)
{
    wxXmlDocument document;
    // Parse is not used here because this root name is compared exactly, letter case included.
    if (!ParseXmlReply(reply, document))
        return false;
    const wxXmlNode* root = document.GetRoot();
    if (root->GetName() != wxT("photos_upload_response") || !ChildElementNamed(root, wxT("src_big")))
        return false;
    // The fields sit directly under the root, so the root serves as the photo node. The whole
    // photo is replaced, including fields the reply does not name.
    photo = ReadPhoto(root);
    return true;
}

namespace {

// Filled by position in the two functions at the end. The output types all differ, so two readers
// in swapped places do not compile.
struct Readers {
    bool (*token)(const std::string&, std::string&);
    bool (*session)(const std::string&, FacebookSession&);
    bool (*permission)(const std::string&, bool&);
    bool (*albums)(const std::string&, std::vector<FacebookAlbum>&);
    bool (*photos)(const std::string&, std::vector<FacebookPhoto>&);
    bool (*albumId)(const std::string&, wxString&);
    bool (*upload)(const std::string&, FacebookPhoto&);
};

struct Writer {
    bool trimBlanks;
    std::string out;

    void Put(std::string text)
    {
        // Text made up of blanks alone becomes empty; otherwise only the leading ones go, so " \n
        // a b " becomes "a b ".
        if (trimBlanks)
            text.erase(0, text.find_first_not_of(" \t\r\n") == std::string::npos ? text.size()
                                                                                : text.find_first_not_of(" \t\r\n"));
        // The length in bytes comes first so that neighbouring texts cannot run together: "ab" is
        // written "2:ab " and an empty text "0: ".
        out += std::to_string(text.size()) + ":" + text + " ";
    }
    void Put(const wxString& text) { Put(text.utf8_string()); }
    void Put(const FacebookPhoto& photo)
    {
        Put(photo.address);
        Put(photo.thumbnail);
        Put(photo.album);
        Put(photo.caption);
        out += std::to_string(photo.createdSeconds) + " ";
    }
    void Result(const char* reader, bool ok) { out += std::string(reader) + (ok ? "+ " : "- "); }
};

std::string Readings(const Readers& read, const std::string& reply, bool trimBlanks)
{
    Writer w{trimBlanks, {}};
    // The starting values show up in the result, so it also tells whether a failing reader touched
    // its output.
    std::string token = "unset";
    w.Result("token", read.token(reply, token));
    w.Put(token);
    FacebookSession session{"unset", "unset", "unset"};
    w.Result("session", read.session(reply, session));
    w.Put(session.key);
    w.Put(session.secret);
    w.Put(session.userId);
    bool granted = false;
    w.Result("permission", read.permission(reply, granted));
    w.out += granted ? "granted " : "refused ";
    // Starts with one entry, which reveals a reader that clears or replaces the list instead of
    // appending.
    std::vector<FacebookAlbum> albums{{wxT("kept"), wxT("0")}};
    w.Result("albums", read.albums(reply, albums));
    for (const FacebookAlbum& album : albums) {
        w.Put(album.name);
        w.Put(album.id);
    }
    std::vector<FacebookPhoto> photos(1);
    w.Result("photos", read.photos(reply, photos));
    for (const FacebookPhoto& photo : photos)
        w.Put(photo);
    wxString id = wxT("unset");
    w.Result("album id", read.albumId(reply, id));
    w.Put(id);
    FacebookPhoto uploaded;
    uploaded.caption = "unset";
    w.Result("upload", read.upload(reply, uploaded));
    w.Put(uploaded);
    return w.out;
}

}  // namespace

std::string StreamedFacebookReadings(const std::string& reply, bool trimBlanks)
{
    return Readings({ReadFacebookToken, ReadFacebookSession, ReadFacebookPermission, ReadFacebookAlbums,
                        ReadFacebookPhotos, ReadFacebookAlbumId, ReadFacebookUpload},
        reply, trimBlanks);
}

std::string TreeFacebookReadings(const std::string& reply, bool trimBlanks)
{
    return Readings({TreeReadFacebookToken, TreeReadFacebookSession, TreeReadFacebookPermission,
                        TreeReadFacebookAlbums, TreeReadFacebookPhotos, TreeReadFacebookAlbumId,
                        TreeReadFacebookUpload},
        reply, trimBlanks);
}
