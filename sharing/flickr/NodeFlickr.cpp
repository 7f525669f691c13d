/*
 * Signs in to a Flickr account, lists its photos and videos, builds their image addresses and
 * uploads items. Login gets a frob, shows the permission page and trades the frob for authToken,
 * which CallMethod then adds to later requests. Loading fills photoSets first, then asks for the
 * items of each set and of none; photos also leave a record in photoRefs, from which OpenFile and
 * LoadImage build the full-size address. Requests share one path, SignedBody and PostSigned,
 * except the upload, which signs its own form fields. A transfer needs a finished login, since it
 * does not start one.
 */
#include "sharing/flickr/NodeFlickr.h"

#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cstdio>

#include "app/common/ServiceKeys.h"
#include "app/common/TextEncoders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/crypto/MD5Digest.h"
#include "sharing/flickr/FlickrReply.h"

namespace {

// Indexed by FlickrSizeCode, so the order must follow that enum. The texts are compared with the
// label attribute of the reply and must match it exactly.
const char* const kSizeLabels[] = {"Square", "Small",          "Thumbnail",  "Medium",   "Large",
                                   "Original", "Video Original", "Mobile MP4", "Site MP4", "Video Player"};
// Covers the codes 0 to 5 only; BuildPhotoUrl refuses higher ones before it indexes here. The
// medium size has no suffix.
const char* const kSizeSuffixes[] = {"_s", "_m", "_t", "", "_b", "_o"};

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// Reads the whole file; false when it cannot be opened or read to its end.
bool ReadableToTheEnd(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    char block[65536];
    long total = 0;
    size_t got;
    // fread returns 0 both at the end and on an error, so the loop's end proves nothing by itself;
    // the error flag and the byte count are compared afterwards.
    while (ok && (got = std::fread(block, 1, sizeof block, file)) > 0)
        total += static_cast<long>(got);
    ok = ok && !std::ferror(file) && total == size;
    std::fclose(file);
    return ok;
}

// A private temporary copy, removed when the upload is done.
struct TemporaryCopy {
    // Empty until a file exists, so an upload straight from disk removes nothing.
    std::string path;
    ~TemporaryCopy()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
};

}  // namespace

NodeFlickr::NodeFlickr()
{
    typeFlags |= NODE_FLICKR;
    iconFile = wxT("icon_flickr.png");
    apiKey = GetApiKey(wxT("FlickrApiKey"));
    secret = GetApiKey(wxT("FlickrSecret"));
}

NodeFlickr::~NodeFlickr()
{
    ClearPhotoSets();
}

std::string NodeFlickr::Address(const wxString& setting, const char* fallback, const char* path) const
{
    wxString base = wxString::FromUTF8(fallback);
    // Get(false) does not create a configuration object; without one the fallback address stands.
    if (wxConfigBase* config = wxConfigBase::Get(false))
        base = config->Read(wxT("/ServiceAddresses/") + setting, base);
    // The paths passed in begin with a slash, so a setting that ends in one would otherwise give a
    // double slash.
    while (base.EndsWith(wxT("/")))
        base.RemoveLast();
    return Utf8(base) + path;
}

std::string NodeFlickr::Sign(std::vector<std::string> parameters)
{
    // With the secret "k" and the parameters "method=m" and "api_key=a", the text hashed is
    // "kapi_keyamethodm".
    std::string text = secret + JoinRequestParameters(std::move(parameters), false, true);
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return MD5Digest().DigestString(text);
}

std::string NodeFlickr::SignedBody(std::vector<std::string> parameters)
{
    // The signature is computed before it joins the list, so it does not cover itself.
    parameters.push_back("api_sig=" + Sign(parameters));
    // Sorted by the raw strings, as signed; each value is then encoded so that it cannot add fields.
    std::stable_sort(parameters.begin(), parameters.end());
    for (auto& parameter : parameters) {
        // Only the first "=" parts name from value: "frob=a=b" keeps "frob=" and has "a=b"
        // encoded.
        const size_t equals = parameter.find('=');
        if (equals != std::string::npos)
            parameter = parameter.substr(0, equals + 1) + UrlEncode(parameter.substr(equals + 1));
    }
    return JoinRequestParameters(std::move(parameters), true, false);
}

// True means that an answer came and parsed with the root "rsp", not that the service did what was
// asked. A reply with stat="fail" passes too, so callers must look at its content.
bool NodeFlickr::PostSigned(const std::string& url, std::vector<std::string> parameters, wxXmlDocument& reply)
{
    WebReply answer = Web().PostForm(url, SignedBody(std::move(parameters)));
    if (!answer.Ok())
        return false;
    return ParseXmlReply(answer.body, reply) && IsRestReply(reply);
}

bool NodeFlickr::CallMethod(const std::string& method, std::vector<std::string> parameters, wxXmlDocument& reply)
{
    parameters.push_back("api_key=" + apiKey);
    parameters.push_back("method=" + method);
    // Before sign-in there is no token, and the frob and token calls go out without one; the same
    // code then serves authenticated calls.
    if (!authToken.empty())
        parameters.push_back("auth_token=" + authToken);
    return PostSigned(Address(wxT("FlickrApi"), "https://api.flickr.com", "/services/rest/"), std::move(parameters),
                      reply);
}

bool NodeFlickr::GetFrob()
{
    wxXmlDocument reply;
    if (!CallMethod("flickr.auth.getFrob", {}, reply))
        return false;
    ReadFrob(reply, frob);
    return true;
}

bool NodeFlickr::GetToken()
{
    if (!authToken.empty())
        return true;
    wxXmlDocument reply;
    if (!CallMethod("flickr.auth.getToken", {"frob=" + frob}, reply))
        return false;
    std::string user;
    // ReadAuthToken empties authToken before it reads, so a refused exchange leaves the source
    // without a token.
    if (!ReadAuthToken(reply, authToken, user))
        return false;
    // A reply without a user keeps the user id already known.
    if (!user.empty())
        userId = user;
    // Only a token signs the source in: without one, every later call would fail at the service.
    return !authToken.empty();
}

bool NodeFlickr::Login()
{
    // When BeginLogin returns true, the call succeeds without NotifyLoginFinished; the exits below
    // all send it.
    if (BeginLogin())
        return true;
    if (!GetFrob()) {
        NotifyLoginFinished();
        return false;
    }
    std::vector<std::string> query = {"api_key=" + apiKey, "perms=write", "frob=" + frob};
    // The signature covers the raw values, so it is taken before the loop below encodes them.
    query.push_back("api_sig=" + Sign(query));
    for (auto& parameter : query) {
        // Each entry was written with "=" just above, so the search cannot fail.
        const size_t equals = parameter.find('=');
        parameter = parameter.substr(0, equals + 1) + UrlEncode(parameter.substr(equals + 1));
    }
    authorizationAddress = Address(wxT("FlickrAuth"), "https://www.flickr.com", "/services/auth/") + "?" +
                           JoinRequestParameters(query, true, true);
    ShowLoginPage(wxString::FromUTF8(authorizationAddress));
    // The frob is worth a token only after the user has granted access, so the exchange has to
    // follow the page.
    SetLoggedIn(GetToken());
    NotifyLoginFinished();
    return IsLoggedIn();
}

void NodeFlickr::ClearPhotoSets()
{
    photoSets.Clear();
}

bool NodeFlickr::LoadPhotoAlbums()
{
    // When Rewind succeeds, the sets already read are used again and no request goes out.
    if (photoSets.Rewind())
        return true;
    ClearPhotoSets();
    if (!Login())
        return false;
    NotifyItemsChanged();
    wxXmlDocument reply;
    // Read into a local vector first: a failed call or an unreadable reply does not touch
    // photoSets, which was cleared above.
    std::vector<FlickrPhotoSet> read;
    if (!CallMethod("flickr.photosets.getlist", {"user_id=" + userId}, reply) || !ReadPhotoSets(reply, read)) {
        NotifyLoginFinished();
        return false;
    }
    photoSets.Replace(std::move(read));
    NotifyLoginFinished();
    return true;
}

bool NodeFlickr::GetPhotoAlbumNames(wxString& name)
{
    return photoSets.NextName(name);
}

bool NodeFlickr::FindPhotoSetId(const wxString& title, wxString& id)
{
    FlickrPhotoSet set;
    id = photoSets.Find(title, set) ? set.id : wxString();
    // A set that is found but has an empty id counts as not found, since no request could name it.
    return !id.empty();
}

// Picks an album's items out of photoList without asking the service for photos, so an album is
// empty until LoadPhotos has run. Null means an empty name or an unknown title.
ContentItemList* NodeFlickr::GetPhotoAlbumItems(const wxString& albumName)
{
    if (albumName.empty())
        return nullptr;
    PrepareItemList(albumList);
    albumList->Clear();
    // The items belong to photoList and are only borrowed here; an owning list would delete them a
    // second time.
    albumList->SetOwnsItems(false);
    wxString id;
    if (!FindPhotoSetId(albumName, id))
        return nullptr;
    if (photoList)
        for (size_t i = 0; i < photoList->GetCount(); ++i) {
            ContentItem* item = photoList->GetItem(static_cast<long>(i));
            // AddListedPhotos stores the set's id as target album, hence the title is turned into
            // an id first. Photos in no set carry their own photo id there.
            if (item->GetTargetAlbum() == id)
                albumList->AddUnique(item, true);
        }
    albumList->name = albumName;
    return albumList;
}

bool NodeFlickr::AddListedItem(const FlickrPhotoRef& photo, const wxString& album, bool video, bool keepReference)
{
    // Kept even when the item is refused below as a duplicate; the lookups by id take the first
    // match.
    if (keepReference)
        photoRefs.push_back(photo);
    ContentItem* item;
    if (video)
        item = new CIVideo(GetSizeUrl(photo.id, FLICKR_VIDEO_PLAYER));
    else
        item = new CIPhoto(photo.id);
    item->targetAlbum = album;
    item->localCopyPath = BuildPhotoUrl(photo, FLICKR_SMALL);
    ContentItemList* list = video ? videoList : photoList;
    // A refused item was not taken over by the list, so it must be deleted here.
    if (!list->AddUnique(item, true)) {
        delete item;
        return false;
    }
    return true;
}

bool NodeFlickr::AddListedPhotos(wxXmlDocument& reply, const FlickrPhotoSet* set, bool videos, bool keepReference)
{
    std::vector<FlickrPhotoRef> listed;
    if (!ReadListedPhotos(reply, listed))
        return false;
    for (FlickrPhotoRef& ref : listed) {
        // A photo listed without a farm takes that of its set; without it the image host would
        // lack the number.
        if (set && ref.farm.empty())
            ref.farm = set->farm;
        AddListedItem(ref, set ? set->id : ref.id, videos, keepReference);
    }
    return true;
}

bool NodeFlickr::LoadPhotosOfSet(const FlickrPhotoSet& set, bool videos, wxXmlDocument& reply)
{
    return CallMethod("flickr.photosets.getPhotos",
                      {"photoset_id=" + Utf8(set.id), videos ? "media=videos" : "media=photos"}, reply)
        && AddListedPhotos(reply, &set, videos, !videos);
}

bool NodeFlickr::LoadPhotosNotInSet(wxXmlDocument& reply, bool videos)
{
    std::vector<std::string> parameters = {"api_key=" + apiKey, "method=flickr.photos.getNotInSet"};
    if (!authToken.empty())
        parameters.push_back("auth_token=" + authToken);
    if (videos)
        parameters.push_back("media=videos");
    // The reply is checked before the list is prepared, and the list is prepared before items are
    // added, because AddListedItem uses the list pointer without testing it.
    if (!PostSigned(Address(wxT("FlickrApi"), "https://api.flickr.com", "/services/rest/"), parameters, reply))
        return false;
    PrepareItemList(videos ? videoList : photoList);
    return AddListedPhotos(reply, nullptr, videos, !videos);
}

std::vector<FlickrPhotoSet> NodeFlickr::PhotoSets()
{
    return photoSets.Copy();
}

ContentItemList* NodeFlickr::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    // When PrepareItemList returns false, the present list is returned as it stands, with no new
    // requests.
    if (!PrepareItemList(photoList))
        return photoList;
    PrepareItemList(albumList);
    albumList->SetNotifyWindow(window);
    photoList->loaded = true;
    // The result is not tested: without sets the loop below has nothing to do, and the photos in
    // no set are still listed.
    LoadPhotoAlbums();
    wxXmlDocument reply;
    for (const FlickrPhotoSet& set : PhotoSets())
        if (!LoadPhotosOfSet(set, false, reply))
            return nullptr;
    if (!LoadPhotosNotInSet(reply, false))
        return nullptr;
    // Started last, after the listings have filled the list.
    photoList->StartLoadThread(320, 320, window);
    return photoList;
}

ContentItemList* NodeFlickr::LoadVideos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    if (!PrepareItemList(videoList))
        return videoList;
    videoList->loaded = true;
    LoadPhotoAlbums();
    wxXmlDocument reply;
    // Here the videos in no set come first, then those of each set; either request failing gives
    // null.
    if (!LoadPhotosNotInSet(reply, true))
        return nullptr;
    for (const FlickrPhotoSet& set : PhotoSets())
        if (!LoadPhotosOfSet(set, true, reply))
            return nullptr;
    videoList->StartLoadThread(320, 320, window);
    return videoList;
}

NodeFileHandle NodeFlickr::OpenFile(const wxString& path)
{
    // The path is the photo id that AddListedItem gave to CIPhoto. A photo that was not listed has
    // no reference, and the result is null. Finding the original's address costs a further request
    // for its secret.
    for (const auto& ref : photoRefs)
        if (ref.id == path)
            return NodeInternet::OpenFile(BuildPhotoUrl(ref, FLICKR_ORIGINAL));
    return nullptr;
}

bool NodeFlickr::LoadImage(MarkedJpegImage& holder, const wxString& path, const wxString& mimeType)
{
    for (const auto& ref : photoRefs)
        if (ref.id == path)
            return NodeInternet::LoadImage(holder, BuildPhotoUrl(ref, FLICKR_ORIGINAL), mimeType);
    return false;
}

wxString NodeFlickr::BuildPhotoUrl(const FlickrPhotoRef& photo, int sizeCode)
{
    if (sizeCode < 0 || sizeCode > FLICKR_ORIGINAL)
        return wxString();
    wxString photoSecret = photo.secret;
    // The original has a secret of its own, fetched with flickr.photos.getInfo. When the service
    // names none, the address of the large size, or of a smaller one, is returned instead.
    if (sizeCode == FLICKR_ORIGINAL && !GetFullSizeSecret(photo, photoSecret))
        return GetSizeUrl(photo.id, FLICKR_LARGE);
    std::string host = Address(wxT("FlickrImageHost"), "https://farm{farm}.staticflickr.com", "");
    // The host setting may do without "{farm}" and is then used unchanged. The 6 below is the
    // length of that placeholder: farm "66" turns "farm{farm}" into "farm66".
    const size_t at = host.find("{farm}");
    if (at != std::string::npos)
        host.replace(at, 6, FarmNumber(photo.farm));
    // Server "65", id "123", secret "ab" and the small size give the path "/65/123_ab_m.jpg".
    return wxString::FromUTF8(host + "/" + UrlEncode(Utf8(photo.server)) + "/" + UrlEncode(Utf8(photo.id)) + "_" +
                              UrlEncode(Utf8(photoSecret)) + kSizeSuffixes[sizeCode] + ".jpg");
}

// Walks down from the wanted size until the reply has an address for it: code 5 tries Original,
// Large, Medium, Thumbnail, Small and Square. Each step sends its own request. A failed request or
// an unusable reply ends the search with an empty result; only a missing label moves on to the
// next size. Codes above 9 start at 9, negative ones find nothing.
wxString NodeFlickr::GetSizeUrl(const wxString& photoId, int sizeCode)
{
    for (int code = std::min(sizeCode, static_cast<int>(FLICKR_VIDEO_PLAYER)); code >= 0; --code) {
        wxXmlDocument reply;
        wxString source;
        if (!CallMethod("flickr.photos.getSizes", {"photo_id=" + Utf8(photoId)}, reply) ||
            !ReadSizeSource(reply, wxString::FromUTF8(kSizeLabels[code]), source))
            return wxString();
        if (!source.empty())
            return source;
    }
    return wxString();
}

bool NodeFlickr::GetFullSizeSecret(const FlickrPhotoRef& photo, wxString& value)
{
    wxXmlDocument reply;
    if (!CallMethod("flickr.photos.getInfo", {"photo_id=" + Utf8(photo.id), "secret=" + Utf8(photo.secret)}, reply))
        return false;
    return ReadOriginalSecret(reply, value);
}

bool NodeFlickr::AddPhotoToSet(const wxString& albumTitle, const wxString& photoId)
{
    wxString setId;
    if (!FindPhotoSetId(albumTitle, setId))
        return false;
    wxXmlDocument reply;
    if (!PostSigned(Address(wxT("FlickrApi"), "https://api.flickr.com", "/services/rest/"),
                    {"photoset_id=" + Utf8(setId), "photo_id=" + Utf8(photoId), "method=flickr.photosets.addPhoto",
                     "api_key=" + apiKey, "auth_token=" + authToken},
                    reply))
        return false;
    // PostSigned also returns true for a refusal, so stat decides whether the photo joined the
    // set.
    return ReplyStatOk(reply);
}

bool NodeFlickr::UploadItem(ContentItem* item, wxXmlDocument& reply)
{
    // The signature covers these two fields but not the photo, and the form below must send the
    // same raw values.
    std::vector<std::string> signedFields = {"api_key=" + apiKey, "auth_token=" + authToken};
    const std::string signature = Sign(signedFields);
    std::string localPath = Utf8(item->path);
    TemporaryCopy copy;
    // The form sends a file by its local path, so an item that does not come from a disk source is
    // copied to a temporary file first.
    if (!item->ownerNode || !(item->ownerNode->GetTypeFlags() & NODE_DISK)) {
        std::string folder = wxFileName::GetTempDir().utf8_string();
        std::string templ = folder + "/VQIXXXXXX";
        // mkstemp creates the file and writes the chosen name over the X characters, so it needs a
        // writable buffer.
        int fd = mkstemp(templ.data());
        if (fd < 0)
            return false;
        close(fd);
        // Set as soon as the file exists, so that each return from here on removes it.
        copy.path = templ;
        wxString target = wxString::FromUTF8(templ);
        if (!item->ownerNode || !CopyItemFile(item, target))
            return false;
        localPath = copy.path;
    }
    const bool video = item->MediaType() == MEDIA_VIDEO;
    // A video is read through once before anything is sent, so an unreadable one fails without a
    // request.
    if (video && !ReadableToTheEnd(localPath))
        return false;
    std::vector<WebFormPart> parts(4);
    parts[0].name = "api_key";
    parts[0].value = apiKey;
    parts[1].name = "auth_token";
    parts[1].value = authToken;
    parts[2].name = "api_sig";
    parts[2].value = signature;
    parts[3].name = "photo";
    parts[3].filePath = localPath;
    parts[3].fileName = wxFileName(wxString::FromUTF8(localPath)).GetFullName().utf8_string();
    parts[3].contentType = video ? "video/msvideo" : "image/jpg";
    WebReply answer =
        Web().PostMultipart(Address(wxT("FlickrUpload"), "https://up.flickr.com", "/services/upload/"), parts);
    wxString photoId;
    if (!answer.Ok() || !ParseXmlReply(answer.body, reply) || !IsRestReply(reply) ||
        !ReadUploadedPhotoId(reply, photoId))
        return false;
    const wxString album = item->GetTargetAlbum();
    // The photo is already uploaded here, so failing to put it into the set does not fail the
    // upload.
    if (!photoId.empty() && !album.empty())
        AddPhotoToSet(album, photoId);
    return true;
}

bool NodeFlickr::TransferItem(ContentItem* item)
{
    // Never signs in here: this runs on the transfer thread, and signing in opens windows.
    if (!IsLoggedIn())
        return false;
    if (item->MediaType() != MEDIA_PHOTO && item->MediaType() != MEDIA_VIDEO)
        return false;
    // An item of this source is already in the account.
    if (item->ownerNode == this)
        return false;
    wxXmlDocument reply;
    if (!UploadItem(item, reply)) {
        ShowServiceMessage(_("Message"), item->MediaType() == MEDIA_PHOTO ? _("Error uploading photo(s) to Flickr.")
                                                                          : _("Error uploading video(s) to Flickr."));
        return false;
    }
    const wxString album = item->GetTargetAlbum();
    wxString id;
    // UploadItem hands back just the reply, so the id is read from it again. Without an id the
    // transfer still succeeds, but no copy is added to the lists.
    if (ReadUploadedPhotoId(reply, id) && !id.empty()) {
        const wxString full = GetSizeUrl(id, FLICKR_ORIGINAL);
        const wxString small = GetSizeUrl(id, FLICKR_SMALL);
        item->localCopyPath = small;
        wxString setId;
        // Until now the target album was a title; the listed copy needs the set's id, which
        // GetPhotoAlbumItems compares. An unknown title leaves it empty.
        item->targetAlbum = !album.empty() && FindPhotoSetId(album, setId) ? setId : wxString();
        PrepareItemList(photoList);
        PrepareItemList(videoList);
        PrepareItemList(albumList);
        AddItemCopy(item, full);
    }
    return true;
}

