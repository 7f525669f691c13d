/*
 * Turns XML replies into tokens, sessions, albums and photos by streaming them through
 * StreamXmlReply. Replies with a single result go through ReadRoot, which reports the root
 * element, and listings go through ReadEntries, which reports each child of the root. The
 * callbacks run while the parser is still reading, so a reply can prove malformed after values
 * were collected. Single results are therefore kept in locals until the parse has succeeded, and
 * listings are cut back to their old length.
 */
#include "sharing/facebook/FacebookReply.h"

#include <cerrno>
#include <cstdlib>

#include "app/common/TextUtils.h"
#include "sharing/facebook/XmlReplyStream.h"

namespace {

// Up to the end of year 9999: a later or negative time is no date (and its milliseconds would overflow).
constexpr long long kLastSecond = 253402300799LL;

wxString Text(const std::string& text)
{
    return FromUtf8Text(text);
}

// The returned function keeps the pointer, not a copy of the text, so expected must outlive it;
// the callers pass literals. IsSameAs takes a case-sensitive flag, hence the negation.
std::function<bool(const std::string&)> RootIs(const wxChar* expected, bool anyCase = true)
{
    return [expected, anyCase](const std::string& name) { return Text(name).IsSameAs(expected, !anyCase); };
}

// The fields of a photo, in the order the readers ask for them.
enum PhotoField { kSrcBig, kAid, kSrc, kCaption, kCreated };
// The enum values index this list, so both must change together: kAid is 1 and "aid" stands at
// position 1.
const std::vector<std::string> kPhotoFields = {"src_big", "aid", "src", "caption", "created"};

FacebookPhoto ReadPhoto(const XmlReplyElement& element)
{
    FacebookPhoto photo;
    photo.address = element.Field(kSrcBig);
    photo.album = element.Field(kAid);
    photo.thumbnail = element.Field(kSrc);
    photo.caption = element.Field(kCaption);
    if (element.Has(kCreated)) {
        // strtoll reports an out-of-range number only through errno, which it does not reset on
        // success, so an older error has to be cleared first. "1300000000" is stored, while "-5"
        // leaves createdSeconds at -1.
        errno = 0;
        const long long seconds = std::strtoll(element.Field(kCreated).c_str(), nullptr, 10);
        if (errno == 0 && seconds >= 0 && seconds <= kLastSecond)
            photo.createdSeconds = seconds;
    }
    return photo;
}

// The root element alone: its text and the texts of the children named.
bool ReadRoot(const std::string& reply, const std::function<bool(const std::string&)>& root,
    std::vector<std::string> fields, const std::function<void(const XmlReplyElement&)>& read)
{
    return StreamXmlReply(reply, {0, std::move(fields)}, root, read);
}

// Every child of the root, each with the texts of its children named; what was added is taken back when
// the reply turns out malformed.
template <typename Item, typename Read>
bool ReadEntries(const std::string& reply, const wxChar* root, std::vector<std::string> fields,
    std::vector<Item>& items, Read read)
{
    // Entries go straight into the caller's list, which may already hold some. With 2 items before
    // and 3 read ahead of a broken end, the resize returns it to those 2.
    const size_t before = items.size();
    if (StreamXmlReply(reply, {1, std::move(fields)}, RootIs(root),
            [&](const XmlReplyElement& element) { read(element, items); }))
        return true;
    items.resize(before);
    return false;
}

}  // namespace

bool ReadFacebookToken(const std::string& reply, std::string& token)
{
    std::string text;
    if (!ReadRoot(reply, RootIs(wxT("auth_createToken_response")), {},
            [&](const XmlReplyElement& root) { text = root.Text(); }))
        return false;
    token = text;
    return true;
}

bool ReadFacebookSession(const std::string& reply, FacebookSession& session)
{
    FacebookSession read;
    bool whole = false;
    if (!ReadRoot(reply, RootIs(wxT("auth_getSession_response")), {"session_key", "secret", "uid"},
            [&](const XmlReplyElement& root) {
                // The indexes follow the order of the names passed above: 0 session_key, 1 secret,
                // 2 uid.
                whole = root.Has(0) && root.Has(1) && root.Has(2) && !root.Field(0).empty();
                read = {root.Field(0), root.Field(1), root.Field(2)};
            }) ||
        !whole)
        return false;
    session = read;
    return true;
}

bool ReadFacebookPermission(const std::string& reply, bool& granted)
{
    long value = 0;
    // Text that does not start with a number gives 0, so it reads as not granted. A false return
    // means the reply could not be read, which is a different answer from granted being false.
    if (!ReadRoot(reply, RootIs(wxT("users_hasAppPermission_response")), {},
            [&](const XmlReplyElement& root) { value = std::strtol(root.Text().c_str(), nullptr, 10); }))
        return false;
    granted = value == 1;
    return true;
}

bool ReadFacebookAlbums(const std::string& reply, std::vector<FacebookAlbum>& albums)
{
    return ReadEntries(reply, wxT("photos_getalbums_response"), {"aid", "name"}, albums,
        [](const XmlReplyElement& element, std::vector<FacebookAlbum>& read) {
            // The reply's fields are aid then name, but FacebookAlbum holds name then id, so the
            // indexes are swapped. Unlike the root's name, "album" must match in case.
            if (element.Name() == "album" && element.Has(0) && element.Has(1))
                read.push_back({Text(element.Field(1)), Text(element.Field(0))});
        });
}

bool ReadFacebookPhotos(const std::string& reply, std::vector<FacebookPhoto>& photos)
{
    return ReadEntries(reply, wxT("photos_get_response"), kPhotoFields, photos,
        [](const XmlReplyElement& element, std::vector<FacebookPhoto>& read) {
            if (element.Name() == "photo" && element.Has(kSrcBig))
                read.push_back(ReadPhoto(element));
        });
}

bool ReadFacebookAlbumId(const std::string& reply, wxString& id)
{
    std::string text;
    if (!ReadRoot(reply, RootIs(wxT("photos_createalbum_response")), {"aid"},
            [&](const XmlReplyElement& root) { text = root.Field(0); }))
        return false;
    // A well-formed reply without an aid empties id as well as returning false; a malformed one
    // leaves id untouched.
    id = Text(text);
    return !id.empty();
}

bool ReadFacebookUpload(const std::string& reply, FacebookPhoto& photo)
{
    FacebookPhoto read;
    bool given = false;
    if (!ReadRoot(reply, RootIs(wxT("photos_upload_response"), false), kPhotoFields,
            [&](const XmlReplyElement& root) {
                given = root.Has(kSrcBig);
                read = ReadPhoto(root);
            }) ||
        !given)
        return false;
    photo = read;
    return true;
}
