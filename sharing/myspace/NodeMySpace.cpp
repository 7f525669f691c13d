/*
 * Signs in to MySpace, reads its albums and photos into the source's lists, and creates albums,
 * deletes them and uploads photos. Login comes first: it trades a request token for an access
 * token inside the shared signer, then stores the user id that later addresses are built from.
 * RefreshAlbums follows the album pages into albums, and LoadAlbumPhotos follows each album's
 * photo pages into photoList. TransferItem runs on a worker with connections of its own and finds
 * album ids only in albums, so a listing or CreatePhotoAlbum has to have put them there.
 */
#include "sharing/myspace/NodeMySpace.h"

#include <wx/intl.h>
#include <wx/xml/xml.h>

#include "app/common/TextUtils.h"
#include "app/common/ServiceKeys.h"
#include "app/common/TextEncoders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/UploadFile.h"
#include "sharing/XmlReply.h"

namespace {

constexpr int kUploadTries = 5;
constexpr int kDeleteTries = 5;

std::string JsonEscape(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20) {
            escaped += "\\u00";
            escaped += hex[byte >> 4];
            escaped += hex[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The text of the first element of that name anywhere below node.
wxString FindElementText(const wxXmlNode* node, const wxString& name)
{
    for (const wxXmlNode* child = FirstElement(node); child; child = NextElement(child)) {
        if (child->GetName() == name)
            return ElementText(child);
        // Depth first: a child's whole subtree is searched before its next sibling. An empty
        // result from below counts as not found and the search goes on, while a direct match is
        // returned even when its text is empty.
        const wxString inner = FindElementText(child, name);
        if (!inner.empty())
            return inner;
    }
    return wxString();
}

// The transfer must have succeeded as well as the status; other 2xx codes, such as 204, count as
// failures.
bool Answered(const WebReply& reply) { return reply.result == CURLE_OK && (reply.status == 200 || reply.status == 201); }

}  // namespace

NodeMySpace::NodeMySpace()
{
    typeFlags |= NODE_MYSPACE;
    iconFile = wxT("icon_myspace.png");
    ReadSettings();
}

void NodeMySpace::ReadSettings()
{
    signer.consumerKey = GetApiKey(wxT("MySpaceConsumerKey"));
    signer.consumerSecret = GetApiKey(wxT("MySpaceConsumerSecret"));
    refreshUrl = GetApiKey(wxT("MySpaceRefreshURL"));
    // apiBase does double duty: REST addresses start with it, and NextRequest follows only links
    // that lie under it.
    apiBase = ServiceAddress(wxT("MySpaceApi"), "https://api.myspace.com", "");
    openSocialBase = ServiceAddress(wxT("MySpaceOpenSocial"), "https://opensocial.myspace.com", "");
}

bool NodeMySpace::SignedRequest(const std::string& method, const std::string& url,
    const std::vector<std::string>& parameters, std::string& reply, WebSession* session)
{
    // Tokens and signatures never travel without TLS.
    if (!IsHttpsAddress(url))
        return false;
    // The signature covers method, address and parameters, so exactly these must be sent; any
    // change to them has to happen before this line.
    const std::string query = signer.SignRequestParameters(method, url, parameters);
    const WebReply answer = (session ? *session : Web()).SendParameters(method, url, query);
    if (answer.result != CURLE_OK)
        return false;
    // Appended before the status is checked, so the body of an error reply stays with the caller.
    // Login clears the string between its steps for this reason.
    reply += answer.body;
    if (!Answered(answer))
        return false;
    // A reply with a good status can still carry an error text. It is emptied so that no caller
    // reads it as data.
    if (reply.find("Exception") != std::string::npos) {
        reply.clear();
        return false;
    }
    return true;
}

bool NodeMySpace::Login()
{
    if (BeginLogin())
        return true;
    // Keys and addresses changed while the program runs count from the next sign-in.
    ReadSettings();
    // The signer still holds the tokens of an earlier sign-in; the request token must be asked for
    // without them.
    signer.token.clear();
    signer.tokenSecret.clear();
    std::string reply;
    if (!SignedRequest("POST", apiBase + "/request_token", {}, reply)) {
        NotifyLoginFinished();
        return false;
    }
    wxString text = FromUtf8Text(reply);
    GetReplyParameter(text, wxT("oauth_token"), signer.token);
    GetReplyParameter(text, wxT("oauth_token_secret"), signer.tokenSecret);
    // The access token is requested as soon as this call returns, so it has to last until the user
    // is done with the page. Until then the signer holds the request token, which also signs the
    // exchange.
    ShowLoginPage(wxString::FromUTF8(apiBase + "/authorize?oauth_token=" + UrlEncode(signer.token)
        + "&oauth_callback=" + UrlEncode(refreshUrl)));

    reply.clear();
    if (!SignedRequest("POST", apiBase + "/access_token", {}, reply)) {
        NotifyLoginFinished();
        return false;
    }
    text = FromUtf8Text(reply);
    GetReplyParameter(text, wxT("oauth_token"), signer.token);
    GetReplyParameter(text, wxT("oauth_token_secret"), signer.tokenSecret);
    // Only provisional: the id from the user reply replaces this name below, and addresses are
    // built from that id.
    GetReplyParameter(text, wxT("username"), userId);
    std::string named;
    // The deletion host is taken only when it is a bare host (and port).
    if (GetReplyParameter(text, wxT("subdomain"), named))
        subdomain = IsPlainHostAndPort(named) ? named : std::string();

    reply.clear();
    // The result is not tested; ReadUserId decides from the reply alone whether the sign-in
    // succeeded.
    SignedRequest("POST", apiBase + "/v1/user", {}, reply);
    wxString id;
    if (!ReadUserId(reply, id)) {
        NotifyLoginFinished();
        return false;
    }
    userId = id.utf8_string();
    SetLoggedIn(true);
    NotifyLoginFinished();
    return true;
}

ContentItemList* NodeMySpace::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    mediaKind = 1;
    // The result is ignored: after a failure the list is returned with whatever was read until
    // then.
    RefreshAlbums(window, &photoList);
    return photoList;
}

ContentItemList* NodeMySpace::LoadVideos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    mediaKind = 2;
    RefreshAlbums(window, &videoList);
    return videoList;
}

std::string NodeMySpace::AlbumId(const wxString& title)
{
    MySpaceAlbum album;
    return albums.Find(title, album) ? album.id.utf8_string() : std::string();
}

// Fills request and records the link in seen. request may already be overwritten when the answer
// is false because the page was seen, so callers must stop there and not send it.
bool NodeMySpace::NextRequest(const std::string& link, std::vector<std::string>& seen, MySpaceLink& request)
{
    // Another page must be of the API, and new: a link back to a page already read ends the paging.
    if (link.empty() || !SplitNextLink(link, apiBase, request))
        return false;
    for (const auto& page : seen)
        if (page == link)
            return false;
    seen.push_back(link);
    return true;
}

// With a slot, the caller's item list and albumList are prepared too; a null slot, as
// LoadPhotoAlbums passes, refreshes the albums and their photos without them.
bool NodeMySpace::RefreshAlbums(wxEvtHandler* window, ContentItemList** slot)
{
    if (slot) {
        // False from PrepareItemList ends the refresh as a success before anything is requested.
        if (!PrepareItemList(*slot))
            return true;
        PrepareItemList(albumList);
        albumList->SetNotifyWindow(window);
        (*slot)->loaded = true;
    }
    NotifyItemsChanged();
    albums.Clear();
    MySpaceLink request;
    request.url = apiBase + "/v1/users/" + UrlEncode(userId) + "/albums";
    // The first address counts as read, so a next link with the same text ends the paging instead
    // of starting over.
    std::vector<std::string> seen{request.url};
    for (;;) {
        std::string reply;
        if (!SignedRequest("GET", request.url, request.parameters, reply)) {
            NotifyLoginFinished();
            return false;
        }
        std::string next;
        std::vector<MySpaceAlbum> page;
        const AlbumPage read = ReadAlbumPage(reply, page, next);
        // Added before the outcome is checked, so albums read from a page that then fails are
        // kept.
        for (const MySpaceAlbum& album : page)
            albums.Add(album);
        if (read == AlbumPage::Empty)
            EnsureDefaultAlbum();
        // Only a Listed page goes on to the photos. Empty stops here after the default album has
        // been requested, Failed stops at once.
        if (read != AlbumPage::Listed) {
            NotifyLoginFinished();
            return false;
        }
        if (!NextRequest(next, seen, request))
            break;
    }
    EnsureDefaultAlbum();
    // Albums() returns a copy, so changes to the shared directory cannot disturb the loop. A
    // listing that fails for one album does not keep the others from loading.
    for (const MySpaceAlbum& album : Albums())
        LoadAlbumPhotos(album);
    // Started last, when the photo pages have been read.
    if (slot)
        (*slot)->StartLoadThread(320, 320, window);
    NotifyLoginFinished();
    return true;
}

bool NodeMySpace::LoadAlbumPhotos(const MySpaceAlbum& album)
{
    NotifyItemsChanged();
    MySpaceLink request;
    std::vector<std::string> seen;
    // The photo listing is signed: it must be a page of the API like any next link.
    if (!NextRequest(album.photosUri.utf8_string(), seen, request)) {
        NotifyLoginFinished();
        return false;
    }
    // A refresh for videos or without a slot has not prepared photoList, and AddUnique below needs
    // it.
    PrepareItemList(photoList);
    for (;;) {
        std::string reply;
        if (!SignedRequest("GET", request.url, request.parameters, reply)) {
            NotifyLoginFinished();
            return false;
        }
        std::string next;
        std::vector<MySpacePhoto> photos;
        const bool read = ReadPhotoPage(reply, photos, next);
        for (const MySpacePhoto& photo : photos) {
            CIPhoto* item = new CIPhoto(photo.imageUri);
            item->localCopyPath = photo.thumbnailUri;
            item->targetAlbum = album.title;
            // The list owns the item only when AddUnique accepts it; a refused duplicate still
            // belongs to this loop.
            if (!photoList->AddUnique(item, true))
                delete item;
        }
        if (!read) {
            NotifyLoginFinished();
            return false;
        }
        if (!NextRequest(next, seen, request))
            break;
    }
    NotifyLoginFinished();
    return true;
}

// The title is the translated one, and UploadPhoto gives the same translation to items without an
// album; the two must stay equal or AlbumId finds nothing. If creation fails, such uploads are
// refused.
void NodeMySpace::EnsureDefaultAlbum()
{
    const wxString myPhotos = _("My Photos");
    if (!albums.Contains(myPhotos))
        CreatePhotoAlbum(myPhotos);
}

// Asks the service only while no album is known. Rewinding makes GetPhotoAlbumNames start again at
// the first name.
bool NodeMySpace::LoadPhotoAlbums()
{
    if (albums.Empty())
        RefreshAlbums(nullptr, nullptr);
    albums.Rewind();
    return true;
}

bool NodeMySpace::GetPhotoAlbumNames(wxString& name)
{
    return albums.NextName(name);
}

bool NodeMySpace::CreatePhotoAlbum(const wxString& title)
{
    const std::string url = openSocialBase + "/roa/09/albums/" + UrlEncode(userId) + "/@self";
    if (!IsHttpsAddress(url))
        return false;
    // The body is JSON, so the signing parameters travel in the address and the body is not among
    // the signed parameters.
    const std::string address = url + "?" + signer.SignRequestParameters("POST", url, {});
    WebBodyPiece body;
    body.bytes = "{ \"caption\":\"" + JsonEscape(title.utf8_string()) + "\",\"mediaItemCount\":0}";
    const WebReply answer = Web().PostBody(address, {}, {body});
    if (!Answered(answer) || answer.body.empty() || answer.body.find("Exception") != std::string::npos)
        return false;
    MySpaceAlbum album;
    album.title = title;
    // A reply ending in myspace.com.album.42"} gives 42: the text after the last dot, cut at the
    // quote.
    album.id = FromUtf8Text(IdAfterLastDot(answer.body));
    // Built under apiBase because LoadAlbumPhotos passes it through NextRequest, which refuses
    // other addresses.
    album.photosUri = wxString::FromUTF8(
        apiBase + "/v1/users/" + UrlEncode(userId) + "/albums/" + UrlEncode(album.id.utf8_string()) + "/photos");
    albums.Add(album);
    return true;
}

bool NodeMySpace::DeletePhotoAlbum(const wxString& title)
{
    // The host comes from the service's reply: without a usable one nothing is sent.
    if (!IsPlainHostAndPort(subdomain))
        return false;
    const std::string url
        = "https://" + subdomain + "/album/" + UrlEncode(userId) + UrlEncode("/" + title.utf8_string());
    std::string reply;
    bool deleted = false;
    // Each try is signed anew inside SignedRequest; the first success ends the loop.
    for (int i = 0; i < kDeleteTries && !deleted; ++i)
        deleted = SignedRequest("DELETE", url, {}, reply);
    return deleted;
}

bool NodeMySpace::UploadPhoto(ContentItem* item, std::string& reply)
{
    reply.clear();
    // Written into the item itself, because TransferItem looks up the album id by the same title
    // after the upload.
    if (item->GetTargetAlbum().empty())
        item->targetAlbum = _("My Photos");
    const std::string albumId = AlbumId(item->GetTargetAlbum());
    if (albumId.empty())
        return false;
    wxString caption = item->GetDescription();
    if (caption.empty())
        caption = item->GetTitle();
    if (caption.empty())
        caption = wxT("Uploaded photo");
    const std::string url
        = openSocialBase + "/roa/09/mediaitems/" + UrlEncode(userId) + "/@self/" + UrlEncode(albumId);
    if (!IsHttpsAddress(url))
        return false;
    // Must outlive the post below: the body holds only the path, not the bytes.
    UploadFile file;
    if (!file.Prepare(item))
        return false;
    // The body is the bare image, so caption and type go into the address, signed with the rest.
    const std::string address = url + "?"
        + signer.SignRequestParameters("POST", url, {"caption=" + UrlEncode(caption.utf8_string()), "type=image"});
    WebBodyPiece body;
    body.filePath = file.Path();
    WebSession session;  // the transfer worker's own connection
    const WebReply answer = session.PostBody(address, {"Content-Type: image/jpeg"}, {body});
    reply = answer.body;
    return Answered(answer);
}

bool NodeMySpace::GetMediaItemUrls(
    const std::string& mediaId, const std::string& albumId, wxString& url, wxString& thumbnail)
{
    const std::string domain = Domain();
    // Album 7 and media item 42 are named myspace.com.album.7 and myspace.com.mediaItem.image.42,
    // the form whose last part IdAfterLastDot cuts off.
    const std::string address = openSocialBase + "/roa/09/mediaItems/@me/@self/" + UrlEncode(domain + ".album." + albumId)
        + "/" + UrlEncode(domain + ".mediaItem.image." + mediaId);
    WebSession session;  // never the source's connection, which serves the GUI thread
    std::string reply;
    if (!SignedRequest("GET", address, {"format=xml"}, reply, &session))
        return false;
    wxXmlDocument document;
    // A reply that does not parse leaves both texts untouched and still returns true; TransferItem
    // passes empty ones and so sees a photo without an address.
    if (ParseXmlReply(reply, document)) {
        url = FindElementText(document.GetRoot(), wxT("url"));
        thumbnail = FindElementText(document.GetRoot(), wxT("thumbnailUrl"));
    }
    return true;
}

bool NodeMySpace::TransferItem(ContentItem* item)
{
    // The worker never signs in: the upload window did that on the GUI thread.
    if (!IsLoggedIn() || !item || item->ownerNode == this || item->MediaType() != MEDIA_PHOTO)
        return false;
    std::string reply;
    bool sent = false;
    // Stops at the first accepted upload, whose reply then names the new media item.
    for (int i = 0; i < kUploadTries && !sent; ++i)
        sent = UploadPhoto(item, reply);
    if (!sent)
        return false;
    const std::string albumId = AlbumId(item->GetTargetAlbum());
    if (albumId.empty())
        return false;
    wxString url, thumbnail;
    if (!GetMediaItemUrls(IdAfterLastDot(reply), albumId, url, thumbnail))
        return false;
    // Uploaded either way; only a photo with an address joins the source's list.
    if (url.empty())
        return true;
    item->localCopyPath = thumbnail;
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    return AddItemCopy(item, url) != nullptr;
}
