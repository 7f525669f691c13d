/*
 * Turns the service's XML replies into plain records. The listing reader parses the text, finds
 * the top album and sends it and then each album directly below it through the same media step,
 * which files every item under the album's name. The upload reader works on a document its caller
 * has parsed already. No state is kept between calls: results go into the caller's arguments.
 */
#include "sharing/photobucket/PhotoBucketReply.h"

#include <wx/xml/xml.h>

#include "sharing/XmlReply.h"

namespace {

bool AlbumName(const wxXmlNode* album, const wxString& userName, wxString& name)
{
    wxString attribute;
    return album->GetAttribute(wxT("name"), &attribute) && AlbumNameFromPath(attribute, userName, name);
}

// An album whose name cannot be worked out adds no media at all, because each record has to say
// where it belongs.
void AddAlbumMedia(const wxXmlNode* album, const wxString& userName, int mediaKind, PhotoBucketListing& listing)
{
    wxString name;
    if (!AlbumName(album, userName, name))
        return;
    for (const wxXmlNode* media = FirstElement(album); media; media = NextElement(media)) {
        wxString type;
        if (media->GetName() != wxT("media") || !media->GetAttribute(wxT("type"), &type))
            continue;
        if ((type == wxT("image") && mediaKind != 1) || (type == wxT("video") && mediaKind != 2))
            continue;
        PhotoBucketMedia item;
        bool hasUrl = false;
        for (const wxXmlNode* field = FirstElement(media); field; field = NextElement(field)) {
            const wxString fieldName = field->GetName();
            // The first url wins, while a repeated title, description or thumb replaces the one
            // before it.
            if (fieldName == wxT("url") && !hasUrl) {
                item.url = ElementText(field);
                hasUrl = true;
            } else if (fieldName == wxT("title")) {
                item.title = ElementText(field);
            } else if (fieldName == wxT("description")) {
                item.description = ElementText(field);
            } else if (fieldName == wxT("thumb")) {
                item.thumbnail = ElementText(field);
            }
        }
        if (!hasUrl)
            continue;
        item.album = name;
        listing.media.push_back(item);
    }
}

}  // namespace

bool AlbumNameFromPath(const wxString& attribute, const wxString& userName, wxString& name)
{
    if (userName.empty())
        return false;
    const size_t at = attribute.find(userName);
    if (at == wxString::npos)
        return false;
    // For user "ann", "ann/Trips" gives at 0 and start 4, so the name is "Trips". "ann" alone has
    // length 3, below start, and gives the empty name but still true.
    const size_t start = at + userName.length() + 1;
    name = start < attribute.length() ? attribute.substr(start) : wxString();
    return true;
}

bool ReadPhotoBucketListing(const std::string& reply, const wxString& userName, int mediaKind,
    PhotoBucketListing& listing)
{
    wxXmlDocument document;
    if (!ParseXmlReply(reply, document))
        return false;
    const wxXmlNode* top = ChildElementNamed(ChildElementNamed(document.GetRoot(), wxT("content")), wxT("album"));
    if (!top)
        return false;
    // The top album adds media but no entry to albumNames, which holds child albums only.
    AddAlbumMedia(top, userName, mediaKind, listing);
    for (const wxXmlNode* album = FirstElement(top); album; album = NextElement(album)) {
        if (album->GetName() != wxT("album"))
            continue;
        wxString name;
        if (AlbumName(album, userName, name))
            listing.albumNames.push_back(name);
        AddAlbumMedia(album, userName, mediaKind, listing);
    }
    return true;
}

bool ReadPhotoBucketUpload(const wxXmlDocument& reply, wxString& url, wxString& thumbnail)
{
    const wxXmlNode* content = ChildElementNamed(reply.GetRoot(), wxT("content"));
    const wxXmlNode* address = ChildElementNamed(content, wxT("url"));
    if (!address || ElementText(address).empty())
        return false;
    url = ElementText(address);
    // Without a thumb the caller's thumbnail keeps its value and the read still succeeds.
    if (const wxXmlNode* thumb = ChildElementNamed(content, wxT("thumb")))
        thumbnail = ElementText(thumb);
    return true;
}
