/*
 * Reads the service's replies mostly by position: RootChild fetches the root's element 0, 1 or 2,
 * and the readers convert what they find there. The login and upload readers check the status
 * themselves, while the count, listing and address readers do not look at it. Both listings run
 * through ForEachListed, which applies the caller's limit.
 */
#include "sharing/kodak/KodakReply.h"

#include <wx/xml/xml.h>

#include <climits>

#include "sharing/XmlReply.h"

namespace {

// Positions count elements from 0; the result is null when the root has fewer than position + 1 of
// them.
wxXmlNode* RootChild(const wxXmlDocument& reply, int position)
{
    wxXmlNode* node = FirstElement(reply.GetRoot());
    for (int i = 0; node && i < position; ++i)
        node = NextElement(node);
    return node;
}

// Counts and sizes the service announces, held to what an int can count.
int ElementInt(const wxXmlNode* node)
{
    const long value = ElementNumber(node);
    // The range is checked before the cast: where long has 64 bits and int 32, 3000000000 becomes
    // 2147483647 instead of an unrelated value.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The listing's elements in order, at most `limit`, until `visit` returns false.
template <typename Visit> void ForEachListed(const wxXmlNode* listed, int limit, Visit visit)
{
    int walked = 0;
    // The limit counts elements visited, not elements the visitor keeps; a limit of 0 or less
    // visits none.
    for (wxXmlNode* node = FirstElement(listed); node && walked < limit; node = NextElement(node), ++walked)
        if (!visit(node))
            return;
}

}  // namespace

bool ReadKodakStatus(const wxXmlDocument& reply)
{
    wxXmlNode* status = RootChild(reply, 0);
    return status && status->GetName() == wxT("status") && ElementText(status) == wxT("success");
}

wxString ReadKodakText(const wxXmlDocument& reply) { return ElementText(RootChild(reply, 1)); }

bool ReadKodakSession(const wxXmlDocument& reply, std::string& session)
{
    if (!ReadKodakStatus(reply))
        return false;
    const std::string id = ReadKodakText(reply).utf8_string();
    if (id.empty())
        return false;
    // Written only here, so a refused login or an empty id leaves the caller's value alone.
    session = id;
    return true;
}

int ReadKodakAlbumCount(const wxXmlDocument& reply)
{
    if (!RootChild(reply, 0))
        return 0;
    wxXmlNode* count = RootChild(reply, 1);
    if (ElementText(count).empty())
        return -1;
    return ElementInt(count);
}

bool ReadKodakAlbums(const wxXmlDocument& reply, int count, std::vector<KodakAlbum>& albums)
{
    wxXmlNode* listed = RootChild(reply, 2);
    if (!listed || !FirstElement(listed))
        return false;
    ForEachListed(listed, count, [&albums](const wxXmlNode* node) {
        KodakAlbum album;
        bool sample = false;
        for (wxXmlNode* child = FirstElement(node); child; child = NextElement(child)) {
            const wxString name = child->GetName();
            if (name == wxT("collectionid"))
                album.collectionId = ElementText(child);
            else if (name == wxT("title"))
                album.title = ElementText(child);
            else if (name == wxT("size"))
                album.photoCount = ElementInt(child);
            else if (name == wxT("sample"))
                sample = ElementText(child) == wxT("true");
        }
        // Decided after the whole element is read, because the sample flag may stand anywhere
        // among the children. A sample that is left out has still used up one of count.
        if (!sample)
            albums.push_back(album);
        return true;
    });
    return true;
}

KodakListing ReadKodakPhotos(const wxXmlDocument& reply, int limit, const std::function<bool(const KodakPhoto&)>& take)
{
    wxXmlNode* listed = RootChild(reply, 2);
    // Missing and Empty are kept apart because ScanAlbums ends the whole scan on the first but
    // moves on to the next album on the second.
    if (!listed)
        return KodakListing::Missing;
    if (!FirstElement(listed))
        return KodakListing::Empty;
    ForEachListed(listed, limit, [&take](const wxXmlNode* node) {
        KodakPhoto photo;
        for (wxXmlNode* child = FirstElement(node); child; child = NextElement(child)) {
            const wxString name = child->GetName();
            if (name == wxT("photoid"))
                photo.id = ElementText(child);
            else if (name == wxT("thumb_url"))
                photo.thumbnail = ElementText(child);
            else if (name == wxT("caption"))
                photo.caption = ElementText(child);
            else if (name == wxT("photo_width"))
                photo.width = ElementInt(child);
            else if (name == wxT("photo_height"))
                photo.height = ElementInt(child);
        }
        return take(photo);
    });
    // Also the result when take ended the walk early, so a caller that must know keeps its own
    // flag, as ScanAlbums does with stopped.
    return KodakListing::Listed;
}

wxString ReadKodakPhotoAddress(const wxXmlDocument& reply)
{
    return ElementText(ChildElementNamed(RootChild(reply, 1), wxT("thumb_url")));
}

bool ReadKodakUpload(const wxXmlDocument& reply, KodakUpload& upload)
{
    // The photo id is found by position, the addresses by name under content. Those two are
    // assigned only when their elements exist, so a fresh KodakUpload keeps them unset and
    // TransferItem can choose its fallback.
    wxXmlNode* photo = RootChild(reply, 2);
    if (!ReadKodakStatus(reply) || !photo)
        return false;
    upload.photoId = ElementText(photo);
    wxXmlNode* content = ChildElementNamed(reply.GetRoot(), wxT("content"));
    if (wxXmlNode* url = ChildElementNamed(content, wxT("url")))
        upload.address = ElementText(url);
    if (wxXmlNode* thumb = ChildElementNamed(content, wxT("thumb")))
        upload.thumbnail = ElementText(thumb);
    return true;
}
