/*
 * Turns parsed Flickr replies into plain strings and records for the source that made the call.
 * The readers of a payload start from RootChildNamed, so a reply counts by the first element under
 * its root, and anything placed before the payload makes it unreadable. No state is kept between
 * calls. False tells the caller that the reply is of no use, while a usable reply that lacks a
 * detail mostly gives true and an empty value.
 */
#include "sharing/flickr/FlickrReply.h"

#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <algorithm>

namespace {

// The first element child of the root when it has that name.
wxXmlNode* RootChildNamed(const wxXmlDocument& document, const wxString& name)
{
    wxXmlNode* first = FirstElement(document.GetRoot());
    return first && first->GetName() == name ? first : nullptr;
}

FlickrPhotoRef ReadPhotoRef(const wxXmlNode* photo)
{
    FlickrPhotoRef ref;
    ref.id = photo->GetAttribute(wxT("id"));
    ref.secret = photo->GetAttribute(wxT("secret"));
    ref.server = photo->GetAttribute(wxT("server"));
    ref.farm = photo->GetAttribute(wxT("farm"));
    return ref;
}

}  // namespace

bool IsRestReply(const wxXmlDocument& reply) { return reply.GetRoot() && reply.GetRoot()->GetName() == wxT("rsp"); }

bool ReplyStatOk(const wxXmlDocument& reply)
{
    // Just the first attribute is looked at: a root with another attribute ahead of stat counts as
    // not ok.
    wxXmlAttribute* first = reply.GetRoot() ? reply.GetRoot()->GetAttributes() : nullptr;
    return first && first->GetName() == wxT("stat") && first->GetValue() == wxT("ok");
}

bool ReadFrob(const wxXmlDocument& reply, std::string& frob)
{
    // Without a frob element the caller's string keeps its former value.
    wxXmlNode* node = RootChildNamed(reply, wxT("frob"));
    if (!node)
        return false;
    frob = ElementText(node).utf8_string();
    return true;
}

bool ReadAuthToken(const wxXmlDocument& reply, std::string& token, std::string& userId)
{
    // Both outputs are emptied first, so an auth element without a token gives true and an empty
    // token, which the caller has to test for itself.
    token.clear();
    userId.clear();
    wxXmlNode* auth = RootChildNamed(reply, wxT("auth"));
    if (!auth)
        return false;
    // token, perms, user: in that order.
    wxXmlNode* child = FirstElement(auth);
    if (child && child->GetName() == wxT("token"))
        token = ElementText(child).utf8_string();
    // Two steps on from the first child reach the third, where user stands. With fewer than three
    // children the pointer ends as null and userId stays empty.
    if (child && (child = NextElement(child)) && (child = NextElement(child))) {
        wxXmlAttribute* first = child->GetAttributes();
        if (child->GetName() == wxT("user") && first && first->GetName() == wxT("nsid"))
            userId = first->GetValue().utf8_string();
    }
    return true;
}

bool ReadPhotoSets(const wxXmlDocument& reply, std::vector<FlickrPhotoSet>& sets)
{
    sets.clear();
    wxXmlNode* list = RootChildNamed(reply, wxT("photosets"));
    if (!list)
        return false;
    for (wxXmlNode* node = FirstElement(list); node; node = NextElement(node)) {
        FlickrPhotoSet set;
        set.id = node->GetAttribute(wxT("id"));
        set.farm = node->GetAttribute(wxT("farm"));
        // A set whose first child is not its title is still listed, with an empty title.
        wxXmlNode* title = FirstElement(node);
        if (title && title->GetName() == wxT("title"))
            set.title = ElementText(title);
        sets.push_back(set);
    }
    return true;
}

bool ReadListedPhotos(const wxXmlDocument& reply, std::vector<FlickrPhotoRef>& photos)
{
    photos.clear();
    // The listing of one set has the root child photoset, the listing of photos in no set has
    // photos. Either one without photo children gives true and an empty vector.
    wxXmlNode* list = RootChildNamed(reply, wxT("photoset"));
    if (!list)
        list = RootChildNamed(reply, wxT("photos"));
    if (!list)
        return false;
    for (wxXmlNode* node = FirstElement(list); node; node = NextElement(node))
        if (node->GetName() == wxT("photo"))
            photos.push_back(ReadPhotoRef(node));
    return true;
}

bool ReadSizeSource(const wxXmlDocument& reply, const wxString& label, wxString& source)
{
    source.clear();
    wxXmlNode* sizes = RootChildNamed(reply, wxT("sizes"));
    wxXmlNode* first = sizes ? FirstElement(sizes) : nullptr;
    if (!ReplyStatOk(reply) || !first || first->GetName() != wxT("size"))
        return false;
    for (wxXmlNode* node = first; node; node = NextElement(node))
        if (node->GetName() == wxT("size") && node->GetAttribute(wxT("label")) == label) {
            source = node->GetAttribute(wxT("source"));
            break;
        }
    return true;
}

bool ReadOriginalSecret(const wxXmlDocument& reply, wxString& secret)
{
    wxXmlNode* node = RootChildNamed(reply, wxT("photo"));
    // Without a photo element the loop starts at null and ends at once. On false the caller's
    // secret is left as it was.
    for (wxXmlAttribute* attribute = node ? node->GetAttributes() : nullptr; attribute; attribute = attribute->GetNext())
        if (attribute->GetName() == wxT("originalsecret")) {
            secret = attribute->GetValue();
            return true;
        }
    return false;
}

bool ReadUploadedPhotoId(const wxXmlDocument& reply, wxString& photoId)
{
    photoId.clear();
    // The first child decides: err gives false, photoid gives true with its text, and another or
    // no child gives true with an empty id.
    if (RootChildNamed(reply, wxT("err")))
        return false;
    if (wxXmlNode* node = RootChildNamed(reply, wxT("photoid")))
        photoId = ElementText(node);
    return true;
}

// Values from replies go into an address: a farm is a number or nothing, the other fields are encoded,
// so that a reply cannot choose another host or path.
std::string FarmNumber(const wxString& farm)
{
    std::string text = farm.utf8_string();
    // Digits pass whole, so "66" stays "66", while "66.x" gives an empty string rather than its
    // leading digits.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ? text : std::string();
}
