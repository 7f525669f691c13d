/*
 * Copies the wanted texts and addresses out of parsed Atom replies into plain structs and strings.
 * The two list readers share FeedTotal and ForEachEntry: the announced total is both the limit of
 * the loop and the node the search for entries starts from, so entries are expected after it. The
 * two readers for single entries start at the root instead. A false result is about the shape of
 * the reply, or an album total of zero, not about missing fields.
 */
#include "sharing/google/PicasaReply.h"

#include <wx/xml/xml.h>

#include "sharing/XmlReply.h"

namespace {

// The entries of a feed: at most the announced total, each the next "entry" after the previous one.
template <typename Visit>
void ForEachEntry(wxXmlNode* total, long count, Visit visit)
{
    // Starts at the total itself, so the first step finds the entry following it. A total of 200
    // with 3 entries present ends after the third; with a count of 0 the node may be null, as it
    // is not used.
    wxXmlNode* entry = total;
    for (long i = 0; i < count; ++i) {
        entry = NextElementNamed(entry, wxT("entry"));
        if (!entry)
            return;
        // An entry without child elements is not visited, yet it uses up one of the count.
        if (FirstElement(entry))
            visit(entry);
    }
}

// The last attribute value of that name over the children of that name.
wxString LastChildAttribute(const wxXmlNode* parent, const wxString& child, const wxString& attribute)
{
    wxString value;
    for (wxXmlNode* node = FirstElement(parent); node; node = NextElement(node))
        if (node->GetName() == child && node->HasAttribute(attribute))
            value = node->GetAttribute(attribute);
    return value;
}

wxXmlNode* FeedTotal(const wxXmlDocument& feed)
{
    // Null both for a reply that is no feed and for a feed without a total.
    return RootIs(feed, wxT("feed")) ? ChildElementNamed(feed.GetRoot(), wxT("openSearch:totalResults")) : nullptr;
}

}  // namespace

bool ReadPicasaAlbums(const wxXmlDocument& feed, std::vector<PicasaAlbum>& albums)
{
    wxXmlNode* total = FeedTotal(feed);
    const long count = total ? ElementNumber(total) : 0;
    // A missing total counts as 0, so an account without albums gives false, just like a reply
    // that is no feed.
    if (count == 0)
        return false;
    ForEachEntry(total, count, [&albums](wxXmlNode* entry) {
        PicasaAlbum album;
        for (wxXmlNode* child = FirstElement(entry); child; child = NextElement(child)) {
            if (child->GetName() == wxT("title"))
                album.name = ElementText(child);
            else if (child->GetName() == wxT("gphoto:id"))
                album.id = ElementText(child);
        }
        // Added even when the title or id is missing; that field is then empty.
        albums.push_back(album);
    });
    return true;
}

bool ReadPicasaPhotos(const wxXmlDocument& feed, std::vector<PicasaPhoto>& photos)
{
    // Tested apart from the total, because FeedTotal gives null in both cases: a feed without a
    // total is an empty album and succeeds.
    if (!RootIs(feed, wxT("feed")))
        return false;
    wxXmlNode* total = FeedTotal(feed);
    const long count = total ? ElementNumber(total) : 0;
    ForEachEntry(total, count, [&photos](wxXmlNode* entry) {
        PicasaPhoto photo;
        for (wxXmlNode* child = FirstElement(entry); child; child = NextElement(child)) {
            const wxString name = child->GetName();
            if (name == wxT("title"))
                photo.title = ElementText(child);
            else if (name == wxT("summary"))
                photo.description = ElementText(child);
            else if (name == wxT("content"))
                photo.image = child->GetAttribute(wxT("src"));
            else if (name == wxT("media:group"))
                photo.thumbnail = LastChildAttribute(child, wxT("media:thumbnail"), wxT("url"));
        }
        photos.push_back(photo);
    });
    return true;
}

bool ReadPicasaNewAlbum(const wxXmlDocument& reply, wxString& id)
{
    if (!RootIs(reply, wxT("entry")))
        return false;
    id = ElementText(ChildElementNamed(reply.GetRoot(), wxT("gphoto:id")));
    return true;
}

bool ReadPicasaUpload(const wxXmlDocument& reply, wxString& image, wxString& thumbnail)
{
    if (!RootIs(reply, wxT("entry")))
        return false;
    for (wxXmlNode* group = FirstElement(reply.GetRoot()); group; group = NextElement(group))
        if (group->GetName() == wxT("media:group")) {
            const wxString content = LastChildAttribute(group, wxT("media:content"), wxT("url"));
            const wxString small = LastChildAttribute(group, wxT("media:thumbnail"), wxT("url"));
            // Only a found address replaces the earlier one: if a second group has just a
            // thumbnail, the image of the first group stays.
            if (!content.empty())
                image = content;
            if (!small.empty())
                thumbnail = small;
        }
    // True even when no address was found; the caller's strings then keep what they held.
    return true;
}
