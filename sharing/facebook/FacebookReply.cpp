#include "sharing/facebook/FacebookReply.h"

#include <wx/xml/xml.h>

#include <cerrno>
#include <cstdlib>

#include "sharing/XmlReply.h"

namespace {

// Up to the end of year 9999: a later or negative time is no date (and its milliseconds would overflow).
constexpr long long kLastSecond = 253402300799LL;

FacebookPhoto ReadPhoto(const wxXmlNode* node)
{
    FacebookPhoto photo;
    photo.address = ElementText(ChildElementNamed(node, wxT("src_big")));
    if (wxXmlNode* aid = ChildElementNamed(node, wxT("aid")))
        photo.album = ElementText(aid);
    if (wxXmlNode* small = ChildElementNamed(node, wxT("src")))
        photo.thumbnail = ElementText(small);
    if (wxXmlNode* caption = ChildElementNamed(node, wxT("caption")))
        photo.caption = ElementText(caption);
    if (wxXmlNode* created = ChildElementNamed(node, wxT("created"))) {
        const std::string text = ElementText(created).utf8_string();
        errno = 0;
        const long long seconds = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == 0 && seconds >= 0 && seconds <= kLastSecond)
            photo.createdSeconds = seconds;
    }
    return photo;
}

}  // namespace

bool ReadFacebookSession(const wxXmlDocument& reply, FacebookSession& session)
{
    const wxXmlNode* root = reply.GetRoot();
    wxXmlNode* key = ChildElementNamed(root, wxT("session_key"));
    wxXmlNode* secret = ChildElementNamed(root, wxT("secret"));
    wxXmlNode* user = ChildElementNamed(root, wxT("uid"));
    if (!key || !secret || !user || ElementText(key).empty())
        return false;
    session.key = ElementText(key).utf8_string();
    session.secret = ElementText(secret).utf8_string();
    session.userId = ElementText(user).utf8_string();
    return true;
}

bool ReadFacebookPermission(const wxXmlDocument& reply)
{
    return std::strtol(ElementText(reply.GetRoot()).utf8_string().c_str(), nullptr, 10) == 1;
}

void ReadFacebookAlbums(const wxXmlDocument& reply, std::vector<FacebookAlbum>& albums)
{
    for (wxXmlNode* node = FirstElement(reply.GetRoot()); node; node = NextElement(node)) {
        wxXmlNode* aid = ChildElementNamed(node, wxT("aid"));
        wxXmlNode* name = ChildElementNamed(node, wxT("name"));
        if (node->GetName() == wxT("album") && aid && name)
            albums.push_back({ElementText(name), ElementText(aid)});
    }
}

void ReadFacebookPhotos(const wxXmlDocument& reply, std::vector<FacebookPhoto>& photos)
{
    for (wxXmlNode* node = FirstElement(reply.GetRoot()); node; node = NextElement(node))
        if (node->GetName() == wxT("photo") && ChildElementNamed(node, wxT("src_big")))
            photos.push_back(ReadPhoto(node));
}

bool ReadFacebookAlbumId(const wxXmlDocument& reply, wxString& id)
{
    id = ElementText(ChildElementNamed(reply.GetRoot(), wxT("aid")));
    return !id.empty();
}

bool ReadFacebookUpload(const wxXmlDocument& reply, FacebookPhoto& photo)
{
    const wxXmlNode* root = reply.GetRoot();
    if (!root || root->GetName() != wxT("photos_upload_response") || !ChildElementNamed(root, wxT("src_big")))
        return false;
    photo = ReadPhoto(root);
    return true;
}
