/*
 * Decodes replies given as raw text into albums, photos and a user id, and takes links to further
 * pages apart. The page readers append to the caller's vector and write next only when the reply
 * has such an element, so a caller that reuses the string must clear it before each page to notice
 * the last one. Many checks depend on order: a count must be the first attribute, and a title,
 * photoid or userid the first child.
 */
#include "sharing/myspace/MySpaceReply.h"

#include <wx/xml/xml.h>

#include <climits>
#include <cstdlib>

#include "sharing/XmlReply.h"

namespace {

// The decimal value of the element's first attribute when it is named "count".
bool FirstAttributeCount(const wxXmlNode* node, int& count)
{
    const wxXmlAttribute* first = node->GetAttributes();
    if (!first || first->GetName() != wxT("count"))
        return false;
    // strtol gives 0 for text without leading digits and stops at the first other character, so
    // "12x" is 12; "-3" is raised to 0. When the function returns false, count keeps its value.
    const long value = std::strtol(first->GetValue().utf8_string().c_str(), nullptr, 10);
    count = value < 0 ? 0 : value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return true;
}

bool FirstChildIs(const wxXmlNode* node, const wxString& name)
{
    const wxXmlNode* first = FirstElement(node);
    return first && first->GetName() == name;
}

}  // namespace

bool SplitNextLink(const std::string& link, const std::string& apiBase, MySpaceLink& request)
{
    // Cleared first, so a refused link leaves nothing of an earlier one behind.
    request = MySpaceLink();
    if (apiBase.empty() || link.compare(0, apiBase.size(), apiBase) != 0)
        return false;
    // A shared prefix is not enough: with the base "host/v1", "host/v10/x" is refused because a 0
    // follows the base, while "host/v1/x" passes.
    if (link.size() > apiBase.size() && link[apiBase.size()] != '/' && link[apiBase.size()] != '?')
        return false;
    const size_t question = link.rfind('?');
    // A question mark inside the base belongs to the base, so the link is then kept whole and
    // without parameters.
    if (question == std::string::npos || question < apiBase.size()) {
        request.url = link;
        return true;
    }
    request.url = link.substr(0, question);
    const std::string query = link.substr(question + 1);
    size_t start = 0;
    // "a=1&&b=2" gives "a=1" and "b=2": the empty piece between the separators is skipped. After
    // the last piece start is one past the size, which ends the loop. The pieces are kept as
    // written, without decoding.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        if (end > start)
            request.parameters.push_back(query.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

std::string IdAfterLastDot(const std::string& reply)
{
    const size_t dot = reply.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    // For a reply of "user.album.42" in quotes, the last dot stands before 42 and the closing
    // quote ends the id, giving 42. Without a quote the rest of the reply is taken.
    const size_t quote = reply.find('"', dot + 1);
    return reply.substr(dot + 1, quote == std::string::npos ? std::string::npos : quote - dot - 1);
}

AlbumPage ReadAlbumPage(const std::string& reply, std::vector<MySpaceAlbum>& albums, std::string& next)
{
    wxXmlDocument document;
    if (!ParseXmlReply(reply, document))
        return AlbumPage::Failed;
    const wxXmlNode* first = FirstElement(document.GetRoot());
    const wxXmlNode* list = nullptr;
    // Starts behind the first element, so an albums or next element in first place is not seen.
    // Where a name repeats, the last one counts.
    for (const wxXmlNode* child = NextElement(first); child; child = NextElement(child)) {
        if (child->GetName() == wxT("albums"))
            list = child;
        else if (child->GetName() == wxT("next"))
            next = ElementText(child).utf8_string();
    }
    int count = 0;
    if (!list || !FirstAttributeCount(list, count))
        return AlbumPage::Failed;
    // A count of 0 or a list that does not begin with an album is a valid page without albums; a
    // missing list or count was a failure above. next may already be set in both cases.
    if (count == 0 || !FirstChildIs(list, wxT("album")))
        return AlbumPage::Empty;
    for (const wxXmlNode* node = FirstElement(list); node; node = NextElement(node)) {
        if (node->GetName() != wxT("album"))
            continue;
        // Albums read before a childless one are already in the vector when this returns Failed.
        if (!FirstElement(node))
            return AlbumPage::Failed;
        MySpaceAlbum album;
        for (const wxXmlNode* field = FirstElement(node); field; field = NextElement(field)) {
            const wxString name = field->GetName();
            if (name == wxT("albumid"))
                album.id = ElementText(field);
            else if (name == wxT("title"))
                album.title = ElementText(field);
            else if (name == wxT("photos")) {
                // The result is ignored: without a leading count attribute the album keeps the
                // photoCount it was created with.
                FirstAttributeCount(field, album.photoCount);
                if (FirstChildIs(field, wxT("photosuri")))
                    album.photosUri = ElementText(FirstElement(field));
            }
        }
        albums.push_back(album);
    }
    return AlbumPage::Listed;
}

bool ReadPhotoPage(const std::string& reply, std::vector<MySpacePhoto>& photos, std::string& next)
{
    wxXmlDocument document;
    if (!ParseXmlReply(reply, document) || !FirstElement(document.GetRoot()))
        return false;
    for (const wxXmlNode* album = FirstElement(document.GetRoot()); album; album = NextElement(album)) {
        // An album element must begin with its title to be read; others are passed over without
        // failing the page.
        if (album->GetName() != wxT("album") || !FirstChildIs(album, wxT("title")))
            continue;
        for (const wxXmlNode* field = FirstElement(album); field; field = NextElement(field)) {
            int count = 0;
            if (field->GetName() == wxT("next")) {
                next = ElementText(field).utf8_string();
            } else if (field->GetName() == wxT("photos") && FirstAttributeCount(field, count)
                && FirstChildIs(field, wxT("photo"))) {
                int read = 0;
                // read also advances for a photo skipped below, since continue still runs the
                // loop's increment: a count of 3 with one skipped gives at most 2 photos.
                for (const wxXmlNode* photo = FirstElement(field); photo && read < count;
                     photo = NextElement(photo), ++read) {
                    if (!FirstChildIs(photo, wxT("photoid")))
                        continue;
                    MySpacePhoto item;
                    for (const wxXmlNode* value = FirstElement(photo); value; value = NextElement(value)) {
                        if (value->GetName() == wxT("imageuri"))
                            item.imageUri = ElementText(value);
                        else if (value->GetName() == wxT("smallimageuri"))
                            item.thumbnailUri = ElementText(value);
                    }
                    photos.push_back(item);
                }
            }
        }
    }
    // True for any parsed reply with an element under its root, even if no photo was added.
    return true;
}

bool ReadUserId(const std::string& reply, wxString& userId)
{
    wxXmlDocument document;
    // The order matters: the root is looked at only after the parse has succeeded. On a mismatch
    // userId stays as it was.
    if (!ParseXmlReply(reply, document) || document.GetRoot()->GetName() != wxT("user")
        || !FirstChildIs(document.GetRoot(), wxT("userid")))
        return false;
    userId = ElementText(FirstElement(document.GetRoot()));
    return true;
}
