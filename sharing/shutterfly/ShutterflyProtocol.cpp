/*
 * Holds the service's wire format as functions without shared state: timestamps, signatures and
 * signed addresses on the way out, XML feeds and the callback address on the way in. Callers make
 * a timestamp, sign with it and send the same one. Signatures hash the raw text, while addresses
 * carry the timestamp percent-encoded. The feed readers fill the caller's records, and photo feeds
 * and upload replies share one rule for telling large images from small ones.
 */
#include "sharing/shutterfly/ShutterflyProtocol.h"

#include <wx/xml/xml.h>

#include <cstdlib>

#include "app/common/TextUtils.h"
#include "app/common/TextEncoders.h"
#include "sharing/OAuthSigner.h"
#include "sharing/XmlReply.h"

namespace {

// That is -25200 seconds, and it must agree with the "-0700" that ShutterflyTimestampAt writes.
constexpr long kServiceOffsetSeconds = -7 * 3600;

// A missing or non-numeric value counts as 0, so an image without dimensions is sorted as small.
// "120px" reads as 120.
long AttributeNumber(const wxXmlNode* node, const wxString& name)
{
    wxString value;
    if (!node->GetAttribute(name, &value))
        return 0;
    return std::strtol(value.utf8_string().c_str(), nullptr, 10);
}

// The address and type of each media:content of a media:group, sorted by size: both sides 100 or
// more is the large image, anything else the small one.
void ReadMediaGroup(const wxXmlNode* group, wxString& large, wxString& small, wxString& type)
{
    for (wxXmlNode* content = FirstElement(group); content; content = NextElement(content)) {
        if (content->GetName() != wxT("media:content"))
            continue;
        const long width = AttributeNumber(content, wxT("width"));
        const long height = AttributeNumber(content, wxT("height"));
        const wxString address = content->GetAttribute(wxT("url"), wxString());
        wxString contentType;
        // The type comes from the last content that names one, whether that image is large or
        // small.
        if (content->GetAttribute(wxT("type"), &contentType))
            type = contentType;
        // 600 by 450 is large; 150 by 99 is small, because one side is below 100. When several
        // images fall on the same side, the last one wins.
        if (width >= 100 && height >= 100)
            large = address;
        else
            small = address;
    }
}

// Changes ASCII letters only, so the result does not depend on the program's locale.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// The offset is added by hand and the result formatted as if it were UTC, so the machine's own
// time zone plays no part. 18:30:00 UTC becomes "11:30:00.000-0700" after the day. The answer is
// empty when the time cannot be converted.
std::string ShutterflyTimestampAt(time_t utcSeconds)
{
    const time_t shifted = utcSeconds + kServiceOffsetSeconds;
    struct tm fields = {};
    if (!gmtime_r(&shifted, &fields))
        return std::string();
    char text[64];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields) == 0)
        return std::string();
    return std::string(text) + ".000-0700";
}

// The hash covers this exact text, so the order of the parameters and the unencoded timestamp are
// part of the format. Changing either gives a different signature.
std::string ShutterflySignature(
    const std::string& secret, const std::string& path, const std::string& appId, const std::string& timestamp)
{
    const std::string text = secret + path + "?oflyAppId=" + appId + "&oflyHashMeth=SHA1&oflyTimestamp=" + timestamp;
    return Sha1Hex(text.data(), text.size());
}

std::string ShutterflyTokenPageAddress(
    const std::string& loginUrl, const std::string& appId, const std::string& signature, const std::string& timestamp)
{
    // The first parameter is attached without a separator, so loginUrl must already end in "?" or
    // "&". The timestamp is encoded here though it was signed raw.
    return loginUrl + "oflyAppId=" + appId + "&oflyApiSig=" + signature + "&oflyTimestamp=" + UrlEncode(timestamp)
        + "&oflyHashMeth=SHA1";
}

// On failure parts is left untouched. Scheme and authority are lowered for comparison, while path
// and query keep their case.
bool SplitAddress(const std::string& address, AddressParts& parts)
{
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return false;
    for (size_t i = 0; i < schemeEnd; ++i) {
        const char c = address[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // A scheme starts with a letter and may go on with digits, plus, minus or dot: "h2" passes
        // and "2h" does not.
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    const size_t hostStart = schemeEnd + 3;
    // The authority runs to the first slash, question mark or hash, so a port or user part stays
    // in it and counts in comparisons.
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    const std::string authority
        = address.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (authority.empty())
        return false;
    parts = AddressParts();
    parts.scheme = Lower(address.substr(0, schemeEnd));
    parts.authority = Lower(authority);
    const std::string rest = hostEnd == std::string::npos ? std::string() : address.substr(hostEnd);
    // The fragment is cut first, so a question mark behind a hash does not start a query.
    const std::string beforeFragment = rest.substr(0, rest.find('#'));
    const size_t question = beforeFragment.find('?');
    parts.path = beforeFragment.substr(0, question);
    if (parts.path.empty())
        parts.path = "/";
    if (question != std::string::npos) {
        // Tells an address ending in a bare "?" from one without any query, as both have an empty
        // query text.
        parts.hasQuery = true;
        parts.query = beforeFragment.substr(question + 1);
    }
    return true;
}

bool ReadCallbackToken(const std::string& address, const std::string& callbackPage, std::string& token)
{
    AddressParts seen, expected;
    if (!SplitAddress(address, seen) || !SplitAddress(callbackPage, expected))
        return false;
    // The whole address apart from its query must match, so a token parameter on some other page
    // is ignored and the token stays unchanged.
    if (seen.scheme != expected.scheme || seen.authority != expected.authority || seen.path != expected.path)
        return false;
    std::string value;
    // The callback page without the parameter empties the token, and the answer is still true: it
    // says that the page was reached, not that a token came.
    token = GetReplyParameter(FromUtf8Text(seen.query), wxT("oflyUserAuthToken"), value) ? UrlDecode(value)
                                                                                               : std::string();
    return true;
}

bool ShutterflyAlbumPath(const wxString& id, size_t restBaseLength, wxString& path)
{
    // An id shorter than the base names nothing below it.
    if (restBaseLength < 2 || id.length() < restBaseLength)
        return false;
    // Drops the first restBaseLength - 2 characters: with a base of 26 and an id of 60, the last
    // 36 remain. Only lengths are used; the id's beginning is not compared with the base.
    path = id.Right(id.length() + 2 - restBaseLength);
    return true;
}

bool ReadShutterflyUser(const wxXmlDocument& reply, wxString& name)
{
    const wxXmlNode* root = reply.GetRoot();
    if (!root || root->GetName() != wxT("feed"))
        return false;
    wxString title, userId;
    for (wxXmlNode* entry = FirstElement(root); entry; entry = NextElement(entry)) {
        if (entry->GetName() != wxT("entry"))
            continue;
        if (wxXmlNode* node = ChildElementNamed(entry, wxT("title")))
            title = ElementText(node);
        if (wxXmlNode* node = ChildElementNamed(entry, wxT("openfly:userid")))
            userId = ElementText(node);
    }
    // Either field is enough to recognise a user. With only an id, name becomes empty and the read
    // succeeds.
    if (title.empty() && userId.empty())
        return false;
    name = title;
    return true;
}

bool ReadShutterflyAlbums(const wxXmlDocument& reply, std::vector<ShutterflyAlbum>& albums)
{
    const wxXmlNode* root = reply.GetRoot();
    if (!root)
        return false;
    for (wxXmlNode* entry = FirstElement(root); entry; entry = NextElement(entry)) {
        if (entry->GetName() != wxT("entry"))
            continue;
        ShutterflyAlbum album;
        for (wxXmlNode* child = FirstElement(entry); child; child = NextElement(child)) {
            if (child->GetName() == wxT("title"))
                album.title = ElementText(child);
            else if (child->GetName() == wxT("id"))
                album.id = ElementText(child);
        }
        // An entry without a title or id is kept with that field empty; ShutterflyAlbumPath later
        // turns down an empty id.
        albums.push_back(album);
    }
    return true;
}

bool ReadShutterflyPhotos(const wxXmlDocument& reply, std::vector<ShutterflyPhoto>& photos)
{
    const wxXmlNode* root = reply.GetRoot();
    if (!root)
        return false;
    ShutterflyPhoto current;
    for (wxXmlNode* entry = FirstElement(root); entry; entry = NextElement(entry)) {
        if (entry->GetName() != wxT("entry") || !FirstElement(entry))
            continue;
        for (wxXmlNode* child = FirstElement(entry); child; child = NextElement(child)) {
            const wxString& name = child->GetName();
            if (name == wxT("title")) {
                current.title = ElementText(child);
            } else if (name == wxT("summary")) {
                current.description = ElementText(child);
            } else if (name == wxT("media:group")) {
                // ReadMediaGroup overwrites only what it finds, so without clearing, a group
                // lacking a large image would keep the address from the group before.
                current.largeAddress.clear();
                current.smallAddress.clear();
                current.type.clear();
                ReadMediaGroup(child, current.largeAddress, current.smallAddress, current.type);
            }
        }
        // Without a large image there is nothing to show or order.
        if (!current.largeAddress.empty())
            photos.push_back(current);
    }
    return true;
}

// Nothing is cleared or reported here: the caller passes empty strings and takes one that stays
// empty as a sign that the image is missing.
void ReadShutterflyUpload(const wxXmlDocument& reply, wxString& large, wxString& small, wxString& type)
{
    const wxXmlNode* root = reply.GetRoot();
    for (wxXmlNode* entry = FirstElement(root); entry; entry = NextElement(entry)) {
        if (entry->GetName() != wxT("entry"))
            continue;
        for (wxXmlNode* group = FirstElement(entry); group; group = NextElement(group))
            if (group->GetName() == wxT("media:group"))
                ReadMediaGroup(group, large, small, type);
    }
}

bool ReadShutterflyOrderLink(const wxXmlDocument& reply, wxString& href)
{
    const wxXmlNode* root = reply.GetRoot();
    if (!root || root->GetName() != wxT("entry"))
        return false;
    wxString found;
    for (wxXmlNode* link = FirstElement(root); link; link = NextElement(link)) {
        if (link->GetName() != wxT("link"))
            continue;
        bool alternate = false;
        for (wxXmlAttribute* attribute = link->GetAttributes(); attribute; attribute = attribute->GetNext()) {
            if (attribute->GetName() == wxT("rel") && attribute->GetValue() == wxT("alternate"))
                alternate = true;
            else if (attribute->GetName() == wxT("href"))
                found = attribute->GetValue();
        }
        // Decided after all attributes have been seen, since rel and href may come in either
        // order.
        if (alternate) {
            href = found;
            return true;
        }
    }
    return false;
}

std::string ShutterflyOrderEntry(const std::vector<std::string>& photoAddresses)
{
    std::string entry = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                        "<entry xmlns=\"http://www.w3.org/2005/Atom\" "
                        "xmlns:go2ue=\"http://openfly.shutterfly.com/v1.0\">\r\n"
                        "<category term=\"go2ue\" scheme=\"http://openfly.shutterfly.com/v1.0\" />\r\n"
                        "<go2ue:target>OP</go2ue:target>\r\n"
                        "<go2ue:resources>\r\n";
    // An address may contain "&" or quotes, which would break the attribute, so each one is
    // escaped.
    for (const std::string& address : photoAddresses)
        entry += "<go2ue:resource category-term=\"image\" href=\"" + XmlEscape(address) + "\" />\r\n";
    entry += "</go2ue:resources>\r\n</entry>\r\n\r\n";
    return entry;
}

std::string ShutterflyStartPageAddress(const std::string& startPage, const std::string& secret,
    const std::string& appId, const std::string& userToken, const std::string& timestamp)
{
    const size_t question = startPage.find('?');
    const std::string base = startPage.substr(0, question);
    const std::string query = question == std::string::npos ? std::string() : startPage.substr(question + 1);
    // The signed text uses a fixed path and the raw token, space and equals sign; the address
    // below carries the same values encoded, "SFLY user-auth=" as "SFLY+user-auth%3D". The start
    // page's own query stands unchanged in both, and the two must be edited together.
    const std::string signedText = secret + "/go2ue/start.sfly?X-OPENFLY-Authorization=SFLY user-auth=" + userToken
        + "&" + query + "&oflyAppId=" + appId + "&oflyHashMeth=SHA1&oflyTimestamp=" + timestamp;
    const std::string signature = Sha1Hex(signedText.data(), signedText.size());
    return base + "?X-OPENFLY-Authorization=SFLY+user-auth%3D" + UrlEncode(userToken) + "&" + query + "&oflyAppId="
        + appId + "&oflyApiSig=" + signature + "&oflyHashMeth=SHA1&oflyTimestamp=" + UrlEncode(timestamp);
}
