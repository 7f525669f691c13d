/*
 * Signs in to Photobucket, lists the account's albums and media from a single reply, creates and
 * deletes albums, and uploads photos and videos. Login has to come first, since it fills the
 * signer's tokens, userName and subdomain, from which AlbumAddress builds the later addresses.
 * Requests other than the upload and the time query go through Retried to SignedRequest; the
 * upload signs its own form. Refresh replaces the names in albums and, given a slot, fills the
 * item list that LoadPhotos or LoadVideos returns.
 */
#include "sharing/photobucket/NodePhotoBucket.h"

#include <wx/xml/xml.h>

#include <cctype>

#include "app/common/TextUtils.h"
#include "app/common/ServiceKeys.h"
#include "app/common/TextEncoders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/UploadFile.h"
#include "sharing/XmlReply.h"
#include "sharing/photobucket/PhotoBucketReply.h"

namespace {

constexpr int kLoginTries = 3;
constexpr int kRequestTries = 5;

// Text of blanks alone must return early, as there is no start to count from. For " 42\n" the
// first kept position is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

}  // namespace

NodePhotoBucket::NodePhotoBucket()
{
    typeFlags |= NODE_PHOTOBUCKET;
    iconFile = wxT("icon_photobucket.png");
    // UploadItem parses its answer as XML; this parameter asks the service for that format.
    signer.extraParameter = "format=xml";
    // Signatures carry the service's clock, so a wrong local clock does not spoil them. The lambda
    // holds this: a copied or moved node would leave its signer pointing at the old one.
    signer.timestamp = [this] { return GetServerTime(); };
    ReadSettings();
}

void NodePhotoBucket::ReadSettings()
{
    signer.consumerKey = GetApiKey(wxT("PhotobucketConsumerKey"));
    signer.consumerSecret = GetApiKey(wxT("PhotobucketConsumerSecret"));
    apiBase = ServiceAddress(wxT("PhotobucketApi"), "https://api.photobucket.com", "");
    webBase = ServiceAddress(wxT("PhotobucketWeb"), "https://photobucket.com", "");
    // The base string names the API host whatever host the request goes to.
    signer.fixedApiBase = apiBase;
}

// Called while a request is being signed, which UploadItem also does on the transfer worker, so it
// stays off the source's shared connection. An empty text means that no usable time was received.
std::string NodePhotoBucket::GetServerTime()
{
    WebSession session;  // a connection of its own for every time request
    const WebReply reply = session.Get(apiBase + "/time");
    if (reply.result != CURLE_OK || reply.status < 200 || reply.status >= 300)
        return std::string();
    // The text goes into the query as it is: only a number is taken.
    const std::string time = Trimmed(reply.body);
    // Twenty digits are enough for any unsigned 64-bit number; longer text is refused.
    if (time.empty() || time.size() > 20)
        return std::string();
    // A reply such as "12:30" fails at the colon. The cast is needed because isdigit is undefined
    // for negative values other than EOF.
    for (char c : time)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::string();
    return time;
}

bool NodePhotoBucket::SignedRequest(const std::string& method, const std::string& address,
    const std::vector<std::string>& parameters, std::string& reply, WebSession* session)
{
    // Tokens and signatures never travel without TLS.
    if (!IsHttpsAddress(address))
        return false;
    const std::string query = signer.SignRequestParameters(method, address, parameters);
    const WebReply answer = (session ? *session : Web()).SendParameters(method, address, query);
    if (answer.result != CURLE_OK)
        return false;
    // Appended before the status is checked, so an error body remains in reply until the caller
    // clears it.
    reply += answer.body;
    // An error status is a failure even without the word in its text.
    if (answer.status < 200 || answer.status >= 300)
        return false;
    // Catches errors sent with a good status. The whole string is searched, including anything the
    // caller left in it.
    if (reply.find("Exception") != std::string::npos) {
        reply.clear();
        return false;
    }
    return true;
}

// Sends the request up to tries times without a pause, signing it anew each time. After the last
// failure reply may still hold that try's error body.
bool NodePhotoBucket::Retried(int tries, const std::string& method, const std::string& address,
    const std::vector<std::string>& parameters, std::string& reply)
{
    for (int i = 0; i < tries; ++i) {
        // SignedRequest appends and searches the whole string, so the rest of a failed try would
        // mix with the next answer.
        reply.clear();
        if (SignedRequest(method, address, parameters, reply))
            return true;
    }
    return false;
}

bool NodePhotoBucket::Login()
{
    if (BeginLogin())
        return true;
    // Keys and addresses changed while the program runs count from the next sign-in.
    ReadSettings();
    // Tokens of an earlier sign-in must not take part in signing the request for a new one.
    signer.token.clear();
    signer.tokenSecret.clear();
    std::string reply;
    if (!Retried(kLoginTries, "POST", apiBase + "/login/request", {}, reply)) {
        NotifyLoginFinished();
        return false;
    }
    wxString text = FromUtf8Text(reply);
    GetReplyParameter(text, wxT("oauth_token"), signer.token);
    GetReplyParameter(text, wxT("oauth_token_secret"), signer.tokenSecret);
    // The exchange below follows as soon as this returns, so the call has to last until the user
    // has dealt with the page.
    ShowLoginPage(wxString::FromUTF8(webBase + "/apilogin/login?oauth_token=" + UrlEncode(signer.token)));

    const bool granted = Retried(kLoginTries, "POST", apiBase + "/login/access", {}, reply);
    // Placed before the test so that both outcomes are announced exactly once.
    NotifyLoginFinished();
    if (!granted)
        return false;
    text = FromUtf8Text(reply);
    // Signed in only with an access token and a host to use it on.
    std::string token, tokenSecret, user, host;
    // Collected in locals first, so an incomplete reply changes neither the signer nor the account
    // fields. The token secret must be present but may be empty; token and user name may not.
    if (!GetReplyParameter(text, wxT("oauth_token"), token) || token.empty()
        || !GetReplyParameter(text, wxT("oauth_token_secret"), tokenSecret)
        || !GetReplyParameter(text, wxT("username"), user) || user.empty()
        || !GetReplyParameter(text, wxT("subdomain"), host) || !IsPlainHostAndPort(host))
        return false;
    signer.token = token;
    signer.tokenSecret = tokenSecret;
    userName = user;
    subdomain = host;
    SetLoggedIn(true);
    return true;
}

// An empty album gives the user's top album, which Refresh lists from and CreatePhotoAlbum creates
// in. Meaningful only after Login has set subdomain and userName.
std::string NodePhotoBucket::AlbumAddress(const wxString& album) const
{
    std::string address = "https://" + subdomain + "/album/" + UrlEncode(userName);
    if (!album.empty())
        address += UrlEncode("/" + album.utf8_string());
    return address;
}

ContentItemList* NodePhotoBucket::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    // Set before Refresh, which hands it to the reply reader and picks the item class by it.
    mediaKind = 1;
    Refresh(window, &photoList);
    return photoList;
}

ContentItemList* NodePhotoBucket::LoadVideos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    mediaKind = 2;
    Refresh(window, &videoList);
    return videoList;
}

bool NodePhotoBucket::Refresh(wxEvtHandler* window, ContentItemList** slot)
{
    if (slot) {
        if (!PrepareItemList(*slot))
            return true;
        PrepareItemList(albumList);
        albumList->SetNotifyWindow(window);
        (*slot)->loaded = true;
    }
    NotifyItemsChanged();
    std::string reply;
    // Asks for the albums below the top one as well, flattened into one reply, so there are no
    // pages to follow.
    if (!Retried(kRequestTries, "GET", AlbumAddress(wxString()), {"recurse=true", "view=flat"}, reply)) {
        NotifyLoginFinished();
        return false;
    }
    PhotoBucketListing listing;
    if (!ReadPhotoBucketListing(reply, wxString::FromUTF8(userName), mediaKind, listing)) {
        NotifyLoginFinished();
        return false;
    }
    std::vector<PhotoBucketAlbum> listed;
    for (const wxString& name : listing.albumNames)
        listed.push_back({name});
    // Replaced only after the reply has been read, so a failed refresh keeps the names known
    // before.
    albums.Replace(std::move(listed));
    if (slot) {
        for (const PhotoBucketMedia& media : listing.media) {
            // The casts give both branches the common type that the conditional operator needs.
            ContentItem* item = mediaKind == 2 ? static_cast<ContentItem*>(new CIVideo(media.url))
                                               : static_cast<ContentItem*>(new CIPhoto(media.url));
            item->targetAlbum = media.album;
            item->title = media.title;
            item->description = media.description;
            item->localCopyPath = media.thumbnail;
            // A refused duplicate is still owned here and must be deleted; an accepted item
            // belongs to the list.
            if (!(*slot)->AddUnique(item, true))
                delete item;
        }
        (*slot)->StartLoadThread(320, 320, window);
    }
    NotifyLoginFinished();
    return true;
}

// Sends a request only while no names are known, and rewinds so that GetPhotoAlbumNames begins
// with the first.
bool NodePhotoBucket::LoadPhotoAlbums()
{
    if (albums.Empty())
        Refresh(nullptr, nullptr);
    albums.Rewind();
    return true;
}

bool NodePhotoBucket::GetPhotoAlbumNames(wxString& name)
{
    return albums.NextName(name);
}

bool NodePhotoBucket::CreatePhotoAlbum(const wxString& name)
{
    std::string reply;
    if (!Retried(kRequestTries, "POST", AlbumAddress(wxString()), {"name=" + UrlEncode(name.utf8_string())}, reply))
        return false;
    // Added locally once the service has accepted it, which spares a new listing.
    albums.Add({name});
    return true;
}

// The name must not be empty: AlbumAddress would then give the user's top album.
bool NodePhotoBucket::DeletePhotoAlbum(const wxString& name)
{
    std::string reply;
    return Retried(kRequestTries, "DELETE", AlbumAddress(name), {}, reply);
}

bool NodePhotoBucket::UploadItem(ContentItem* item, wxXmlDocument& reply)
{
    const std::string address = AlbumAddress(item->GetTargetAlbum()) + "/upload";
    if (!IsHttpsAddress(address))
        return false;
    // Kept alive until the post is over, because the form refers to the file by its path.
    UploadFile file;
    if (!file.Prepare(item))
        return false;
    const std::string type = item->MediaType() == MEDIA_VIDEO ? "type=video" : "type=image";
    const std::string query = signer.SignRequestParameters("POST", address, {type});
    std::vector<WebFormPart> parts;
    size_t start = 0;
    // Turns the signed query into form fields. "type=image&oauth_signature=a%2Bb" is cut at
    // position 10, giving type with image; the second round starts at 11 and gives oauth_signature
    // with a+b. The last piece sets start past the end, which stops the loop.
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        const size_t equals = piece.find('=');
        WebFormPart part;
        part.name = piece.substr(0, equals);
        // A piece without "=" becomes a field with an empty value, its name being the whole piece.
        part.value = equals == std::string::npos ? std::string() : piece.substr(equals + 1);
        // Multipart values are not percent-decoded by the receiver, so the signature has to go out
        // in its raw form.
        if (part.name == "oauth_signature")
            part.value = UrlDecode(part.value);
        parts.push_back(part);
        start = end + 1;
    }
    WebFormPart upload;
    upload.name = "uploadfile";
    upload.filePath = file.Path();
    // The name ends up in a header of the form part, so it must not carry characters that would
    // break that header.
    upload.fileName = HeaderSafe(file.Name());
    upload.contentType = "image/jpg";
    parts.push_back(upload);
    WebSession session;  // the transfer worker's own connection
    const WebReply answer = session.PostMultipart(address, parts);
    if (answer.result != CURLE_OK)
        return false;
    // The status is not looked at here; TransferItem judges the upload by what
    // ReadPhotoBucketUpload finds in the document.
    return ParseXmlReply(answer.body, reply);
}

bool NodePhotoBucket::TransferItem(ContentItem* item)
{
    // The worker never signs in: the upload window did that on the GUI thread.
    if (!IsLoggedIn() || !item || item->ownerNode == this)
        return false;
    if (item->MediaType() != MEDIA_PHOTO && item->MediaType() != MEDIA_VIDEO)
        return false;
    wxXmlDocument reply;
    if (!UploadItem(item, reply))
        return false;
    wxString url, thumbnail;
    if (!ReadPhotoBucketUpload(reply, url, thumbnail))
        return false;
    // Without a thumbnail in the reply the item keeps its former path.
    if (!thumbnail.empty())
        item->localCopyPath = thumbnail;
    // An upload can come before any listing, so the lists are prepared before the copy is added.
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    return AddItemCopy(item, url) != nullptr;
}
