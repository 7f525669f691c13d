/*
 * Signs in to Facebook, lists albums and photos, and uploads pictures, all through signed REST
 * calls. Login obtains a token, shows the login page, and exchanges the token for a session whose
 * key and secret then sign the later calls. Most requests pass through CallMethod and a reader of
 * FacebookReply.h; UploadPhoto builds its own multipart request but shares Sign and the call
 * counter. The albums directory links the album names used by the program to the service's ids,
 * and loading, creating and uploading all rely on it.
 */
#include "sharing/facebook/NodeFacebook.h"

#include <wx/filename.h>

#include <cstdlib>

#include "app/common/TextUtils.h"
#include "app/common/ServiceKeys.h"
#include "app/common/TextEncoders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/UploadFile.h"
#include "sharing/crypto/MD5Digest.h"

namespace {

std::string LoginAddress(const std::string& path)
{
    return NodeInternet::ServiceAddress(wxT("FacebookLogin"), "https://www.facebook.com", path);
}

WebFormPart TextPart(const std::string& name, const std::string& value)
{
    WebFormPart part;
    part.name = name;
    part.value = value;
    return part;
}

}  // namespace

NodeFacebook::NodeFacebook()
{
    typeFlags |= NODE_FACEBOOK;
    iconFile = wxT("icon_facebook.png");
    applicationKey = GetApiKey(wxT("FBApiKey"));
    applicationSecret = GetApiKey(wxT("FBSecret"));
}

NodeFacebook::~NodeFacebook()
{
    ClearAlbums();
}

std::string NodeFacebook::RestAddress() const
{
    return ServiceAddress(wxT("FacebookRest"), "https://api.facebook.com", "/restserver.php");
}

// Takes raw name=value texts, without sig. For example "v=1.0" and "api_key=K" become
// "api_key=Kv=1.0", followed by the secret, and the MD5 of that is the signature. The secret
// switches as soon as sessionKey is set, so the token and session requests of a first sign-in use
// the application secret.
std::string NodeFacebook::Sign(std::vector<std::string> parameters)
{
    std::string text = JoinRequestParameters(std::move(parameters), false, true);
    text += sessionKey.empty() ? applicationSecret : sessionSecret;
    return MD5Digest().DigestString(text);
}

bool NodeFacebook::CallMethod(const std::string& method, std::vector<std::string> parameters, std::string* reply,
    WebSession* session)
{
    // fetch_add returns the number before the increment, so the first call is 0 and two threads
    // cannot draw the same one.
    const int32_t callId = callCounter.fetch_add(1);
    parameters.push_back("api_key=" + applicationKey);
    parameters.push_back("call_id=" + std::to_string(callId));
    parameters.push_back("method=" + method);
    parameters.push_back("v=1.0");
    if (!authToken.empty())
        parameters.push_back("auth_token=" + authToken);
    if (!sessionKey.empty())
        parameters.push_back("session_key=" + sessionKey);
    // Must follow every other parameter, since a field added later would be sent but not covered
    // by the signature. Sign works on a copy, so the list here keeps its order.
    parameters.push_back("sig=" + Sign(parameters));
    // Sorted by the raw texts, as signed; each value is then encoded so that it cannot add fields.
    std::stable_sort(parameters.begin(), parameters.end());
    for (auto& parameter : parameters) {
        // Only the first equals sign separates name from value: "name=a=b" keeps "name=" and
        // encodes "a=b" as the value.
        const size_t equals = parameter.find('=');
        if (equals != std::string::npos)
            parameter = parameter.substr(0, equals + 1) + UrlEncode(parameter.substr(equals + 1));
    }
    WebReply answer = (session ? *session : Web()).PostForm(RestAddress(), JoinRequestParameters(parameters, true, false));
    // Any non-empty body counts as an answer here, whatever it says; the readers reject one with
    // the wrong root.
    if (answer.result != CURLE_OK || answer.body.empty())
        return false;
    if (reply)
        *reply = std::move(answer.body);
    return true;
}

bool NodeFacebook::CreateToken()
{
    std::string reply;
    return CallMethod("facebook.auth.createToken", {}, &reply) && ReadFacebookToken(reply, authToken);
}

// Needs the token of CreateToken, which CallMethod adds by itself. An existing session is kept
// without a request, and key, secret and user id are stored together only after the whole reply
// was read.
bool NodeFacebook::GetSession()
{
    if (!sessionKey.empty())
        return true;
    std::string reply;
    FacebookSession session;
    if (!CallMethod("facebook.auth.getSession", {}, &reply) || !ReadFacebookSession(reply, session))
        return false;
    sessionKey = session.key;
    sessionSecret = session.secret;
    userId = session.userId;
    return true;
}

bool NodeFacebook::CheckUploadPermission()
{
    std::string reply;
    bool granted = false;
    if (!CallMethod("facebook.users.hasapppermission", {"ext_perm=photo_upload"}, &reply) ||
        !ReadFacebookPermission(reply, granted))
        return false;
    if (granted)
        return true;
    // Opening the authorization page does not make this call succeed: false is returned even if
    // the user grants the permission there, and a later call finds it granted.
    ShowLoginPage(wxString::FromUTF8(
        LoginAddress("/authorize.php") + "?api_key=" + UrlEncode(applicationKey) + "&v=1.0&ext_perm=photo_upload"));
    return false;
}

bool NodeFacebook::Login()
{
    if (BeginLogin())
        return true;
    // From here on both ways out call NotifyLoginFinished; a new early return has to do the same.
    if (!CreateToken()) {
        NotifyLoginFinished();
        return false;
    }
    const std::string query = JoinRequestParameters(
        {"api_key=" + UrlEncode(applicationKey), "auth_token=" + UrlEncode(authToken), "v=1.0"}, true, true);
    // The login page is given the token that GetSession then exchanges, so the page has to come
    // first.
    ShowLoginPage(wxString::FromUTF8(LoginAddress("/login.php") + "?" + query));
    SetLoggedIn(GetSession());
    // The result is not used: being logged in depends on the session alone, and a missing upload
    // permission does not undo it.
    CheckUploadPermission();
    NotifyLoginFinished();
    return IsLoggedIn();
}

void NodeFacebook::ClearAlbums()
{
    albums.Clear();
}

// An unknown name empties id, so callers can test id itself afterwards, as UploadPhoto does.
bool NodeFacebook::FindAlbumId(const wxString& name, wxString& id)
{
    FacebookAlbum album;
    id = albums.Find(name, album) ? album.id : wxString();
    return !id.empty();
}

bool NodeFacebook::LoadPhotoAlbums()
{
    // Rewinding comes before every return, so GetPhotoAlbumNames starts at the first name even
    // when the albums are already held and no request is made.
    albums.Rewind();
    if (!Login())
        return false;
    if (!albums.Empty())
        return true;
    NotifyItemsChanged();
    ClearAlbums();
    std::string reply;
    std::vector<FacebookAlbum> read;
    // The uid comes from the session, so this must follow Login. Albums are read into a local list
    // and handed over only when complete; after a failure the directory stays empty and the next
    // call asks again.
    const bool ok = CallMethod("facebook.photos.getalbums", {"uid=" + userId}, &reply) && ReadFacebookAlbums(reply, read);
    if (ok)
        albums.Replace(std::move(read));
    NotifyLoginFinished();
    return ok;
}

bool NodeFacebook::GetPhotoAlbumNames(wxString& name)
{
    return albums.NextName(name);
}

ContentItemList* NodeFacebook::GetPhotoAlbumItems(const wxString& albumName)
{
    wxString id;
    if (!photoList || !FindAlbumId(albumName, id))
        return nullptr;
    return GetAlbumView(albumName, id);
}

bool NodeFacebook::CreatePhotoAlbum(const wxString& albumName)
{
    std::string reply;
    wxString id;
    // Without an id the service did not make the album: uploads into it would go elsewhere.
    if (!CallMethod("facebook.photos.createalbum", {"name=" + albumName.utf8_string()}, &reply) ||
        !ReadFacebookAlbumId(reply, id))
        return false;
    // Adding the album here lets UploadPhoto find its id by name without loading the list again.
    albums.Add({albumName, id});
    return true;
}

ContentItemList* NodeFacebook::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    if (!PrepareItemList(photoList))
        return photoList;
    PrepareItemList(albumList);
    albumList->SetNotifyWindow(window);
    photoList->loaded = true;
    LoadPhotoAlbums();
    // The loop walks a copy, so changes to the directory while the requests run do not disturb it.
    for (const auto& album : albums.Copy()) {
        std::string reply;
        std::vector<FacebookPhoto> listed;
        if (!CallMethod("facebook.photos.get", {"aid=" + album.id.utf8_string()}, &reply) ||
            !ReadFacebookPhotos(reply, listed))
            return nullptr;
        for (const FacebookPhoto& entry : listed) {
            CIPhoto* photo = NewListedPhoto(entry);
            // A photo that AddUnique turns down still belongs to this loop and is deleted here.
            if (!photoList->AddUnique(photo, true))
                delete photo;
        }
    }
    // The load thread starts only after the photos of every album have been added.
    photoList->StartLoadThread(320, 320, window);
    return photoList;
}

CIPhoto* NodeFacebook::NewListedPhoto(const FacebookPhoto& entry)
{
    // Today stands in only for a photo without a creation time (it costs two zone look-ups per photo).
    const wxString address = FromUtf8Text(entry.address);
    // wxDateTime takes milliseconds here: 1300000000 seconds become 1300000000000. Zero is a valid
    // time, and only the negative marker means that none was given.
    auto* photo = entry.createdSeconds >= 0 ? new CIPhoto(address, wxDateTime(wxLongLong(entry.createdSeconds * 1000LL)))
                                            : new CIPhoto(address);
    photo->targetAlbum = FromUtf8Text(entry.album);
    photo->localCopyPath = FromUtf8Text(entry.thumbnail);
    photo->title = FromUtf8Text(entry.caption);
    return photo;
}

bool NodeFacebook::UploadPhoto(ContentItem* item, std::string& reply)
{
    UploadFile file;
    if (!file.Prepare(item))
        return false;
    // The number is drawn once and used in both the signed list and the form, because the two must
    // agree.
    const std::string callId = std::to_string(callCounter.fetch_add(1));
    std::vector<std::string> signedList = {"api_key=" + applicationKey, "call_id=" + callId,
        "method=facebook.photos.upload", "session_key=" + sessionKey, "v=1.0"};
    wxString albumId;
    // An album name that is not in the directory leaves albumId empty; the photo is then sent
    // without an aid instead of failing.
    if (!item->GetTargetAlbum().empty() && FindAlbumId(item->GetTargetAlbum(), albumId))
        signedList.push_back("aid=" + albumId.utf8_string());
    const std::string signature = Sign(signedList);
    // Every text part must repeat a signed parameter with the same value, so a field added to one
    // list belongs in the other too. The sig and the picture are sent but not signed.
    std::vector<WebFormPart> parts = {TextPart("method", "facebook.photos.upload"), TextPart("api_key", applicationKey),
        TextPart("call_id", callId), TextPart("session_key", sessionKey), TextPart("v", "1.0")};
    if (!albumId.empty())
        parts.push_back(TextPart("aid", albumId.utf8_string()));
    parts.push_back(TextPart("sig", signature));
    WebFormPart picture;
    picture.name = "filename";
    picture.filePath = file.Path();
    picture.fileName = file.Name();
    picture.contentType = "image/jpg";
    parts.push_back(picture);
    WebSession session;  // the upload runs on the transfer worker: a connection of its own
    WebReply answer = session.PostMultipart(RestAddress(), parts);
    // An empty body passes here, unlike in CallMethod; ReadFacebookUpload then rejects it.
    if (answer.result != CURLE_OK)
        return false;
    reply = std::move(answer.body);
    return true;
}

bool NodeFacebook::TransferItem(ContentItem* item)
{
    // Never opens the sign-in page here: this runs on the transfer thread.
    if (!IsLoggedIn())
        return false;
    // Only photos are sent, and an item that already belongs to this node is not uploaded again.
    if (item->MediaType() != MEDIA_PHOTO || item->ownerNode == this)
        return false;
    std::string reply;
    FacebookPhoto uploaded;
    if (!UploadPhoto(item, reply) || !ReadFacebookUpload(reply, uploaded))
        return false;
    // Until now targetAlbum was looked up as an album name; from here it holds the aid the service
    // returned, as it does for listed photos.
    if (!uploaded.album.empty())
        item->targetAlbum = FromUtf8Text(uploaded.album);
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    AddItemCopy(item, FromUtf8Text(uploaded.address));
    return true;
}
