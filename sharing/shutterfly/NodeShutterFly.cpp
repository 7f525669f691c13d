/*
 * Signs the user in, reads albums and photos, uploads photos and places print orders. Login opens
 * the service's page and OnReload picks the token out of the callback address; the token then goes
 * with each request and upload. The album walk fetches the list first and then one feed per album,
 * filling the photo list. BeginPrintOrder arms a count, TransferItem counts matching uploads on
 * the transfer worker and queues an event at the last one, and OrderPrints sends the collected or
 * selected addresses. The lock covers only the order's count, album and list.
 */
#include "sharing/shutterfly/NodeShutterFly.h"

#include <wx/app.h>
#include <wx/xml/xml.h>

#include "app/common/ProgramEvents.h"
#include "app/common/ServiceKeys.h"
#include "app/common/TextEncoders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/MediaMimeTypes.h"
#include "sharing/UploadFile.h"
#include "sharing/XmlReply.h"

namespace {

// Both delimiters must agree with the boundary in Upload's Content-Type header: two hyphens go
// before "DATA--BOUNDARY", and the closing one has two more behind it. The closing one also starts
// with the line break that ends the file's bytes.
const char kBoundaryLine[] = "--DATA--BOUNDARY\r\n";
const char kClosingBoundary[] = "\r\n--DATA--BOUNDARY--";

std::string UploadAddress(const std::string& appId)
{
    return NodeInternet::ServiceAddress(
        wxT("ShutterflyUpload"), "https://up3.shutterfly.com", "/images?oflyAppId=" + UrlEncode(appId));
}

std::string WebSite() { return NodeInternet::ServiceAddress(wxT("ShutterflyWeb"), "https://www.shutterfly.com", "/"); }

// The name of the file an item's path ends in (a web address loses its query first).
wxString ItemFileName(const ContentItem* item, const std::string& fallback)
{
    // "albums/cat.jpg?size=2" gives "cat.jpg"; a path that ends in a slash leaves nothing, and the
    // fallback is used.
    const wxString name = item->path.BeforeFirst(wxT('?')).AfterLast(wxT('/'));
    return name.empty() ? wxString::FromUTF8(fallback) : name;
}

// A file name for a quoted form header: quotes and line breaks percent-encoded as browsers do, other
// control characters dropped to "_".
std::string QuotedFormName(const std::string& name)
{
    std::string quoted;
    for (char c : name) {
        if (c == '"')
            quoted += "%22";
        else if (c == '\r')
            quoted += "%0D";
        else if (c == '\n')
            quoted += "%0A";
        else
            quoted += c;
    }
    // Runs last, so line breaks are already "%0D" and "%0A" by now and are not flattened with the
    // other control characters.
    return HeaderSafe(quoted);
}

}  // namespace

// The order list exists from here until the destructor deletes it, so the order methods use it
// without a null check.
NodeShutterFly::NodeShutterFly() : orderList(new ContentItemList())
{
    typeFlags |= NODE_SHUTTERFLY;
    iconFile = wxT("icon_shutterfly.png");
    applicationId = GetApiKey(wxT("SFAppID"));
    secret = GetApiKey(wxT("SFSecret"));
}

NodeShutterFly::~NodeShutterFly() { delete orderList; }

void NodeShutterFly::SetClock(std::function<time_t()> newClock) { clock = std::move(newClock); }

std::string NodeShutterFly::MakeTimestamp()
{
    timestamp = ShutterflyTimestampAt(clock ? clock() : std::time(nullptr));
    return timestamp;
}

// Signs with the timestamp stored last. MakeTimestamp must therefore run first, and the request
// must send that same timestamp, or the signature covers a different text from the one the service
// sees.
std::string NodeShutterFly::Sign(const std::string& path) const
{
    return ShutterflySignature(secret, path, applicationId, timestamp);
}

std::string NodeShutterFly::RestBase() const
{
    return ServiceAddress(wxT("ShutterflyRest"), "https://ws.shutterfly.com", "/");
}

wxString NodeShutterFly::CallbackPage() const
{
    return wxString::FromUTF8(
        ServiceAddress(wxT("ShutterflyCallback"), "https://www.vynmanager.com", "/callback/loginsuccessful.php"));
}

// The authority is compared whole, including a port or a user part, after SplitAddress has lowered
// its case. A host that merely begins or ends like the service's own does not match.
bool NodeShutterFly::IsServicePage(const std::string& address) const
{
    AddressParts page, site;
    return SplitAddress(address, page) && SplitAddress(WebSite(), site) && page.scheme == "https"
        && site.scheme == "https" && page.authority == site.authority;
}

bool NodeShutterFly::Request(const std::string& path, std::string& reply)
{
    const std::string address = RestBase() + path;
    // Checked before the header is built, so the token never goes out over plain HTTP.
    if (!IsHttpsAddress(address))
        return false;
    WebReply answer = Web().Get(address, {HeaderSafe("X-OPENFLY-Authorization: SFLY user-auth=" + userToken)});
    if (answer.result != CURLE_OK)
        return false;
    // Only the transfer has been judged at this point; callers find out whether the content is
    // usable by parsing it. On failure reply stays as it was.
    reply = std::move(answer.body);
    return true;
}

bool NodeShutterFly::Login()
{
    if (BeginLogin())
        return true;
    // The token page is where the user types the password: never over plain HTTP.
    const std::string loginUrl = GetApiKey(wxT("SFLoginURL"));
    if (IsHttpsAddress(loginUrl)) {
        MakeTimestamp();
        const std::string signature = Sign("/oflyuser/createToken.sfly");
        // This object is passed along to receive OnReload, which stores the token. The test below
        // reads userToken directly after this call, so the token has to be there by then.
        ShowLoginPage(
            wxString::FromUTF8(ShutterflyTokenPageAddress(loginUrl, applicationId, signature, timestamp)), this);
    }
    NotifyLoginFinished();
    if (userToken.empty())
        return false;
    // Needs the token just received, and supplies the user name that LoadAlbumList puts into its
    // path.
    LoadUserInfo();
    SetLoggedIn(true);
    return true;
}

// Pages other than the callback page leave the token alone. The callback page sets it, or empties
// it when the address carries none.
bool NodeShutterFly::OnReload(const wxString& address)
{
    ReadCallbackToken(address.utf8_string(), CallbackPage().utf8_string(), userToken);
    return true;
}

bool NodeShutterFly::LoadUserInfo()
{
    std::string text;
    wxXmlDocument reply;
    if (!Request("user", text) || !ParseXmlReply(text, reply))
        return false;
    return ReadShutterflyUser(reply, userName);
}

// Needs the user name from LoadUserInfo. The directory is replaced only after both the parse and
// the read succeed, so a failed request leaves the earlier albums in place.
bool NodeShutterFly::LoadAlbumList()
{
    std::string text;
    if (!Request("user/" + UrlEncode(userName.utf8_string()) + "/album", text))
        return false;
    wxXmlDocument reply;
    std::vector<ShutterflyAlbum> read;
    if (!ParseXmlReply(text, reply) || !ReadShutterflyAlbums(reply, read))
        return false;
    // Each walk lists the albums anew: appending would name every album once per walk.
    albums.Replace(std::move(read));
    return true;
}

bool NodeShutterFly::LoadAlbums(wxEvtHandler* window, ContentItemList** slot)
{
    ContentItemList* list = nullptr;
    if (slot) {
        // When PrepareItemList answers false the walk is skipped, and that counts as success.
        if (!PrepareItemList(*slot))
            return true;
        list = *slot;
        PrepareItemList(albumList);
        albumList->SetNotifyWindow(window);
        list->loaded = true;
    }
    // Photos go into photoList whichever slot was passed; with the video slot, list is a different
    // list to which this walk adds nothing.
    PrepareItemList(photoList);
    NotifyItemsChanged();
    bool ok = LoadAlbumList();
    const size_t baseLength = wxString::FromUTF8(RestBase()).length();
    // The loop runs over its own copy, so a change to the directory during the requests cannot
    // disturb it.
    const std::vector<ShutterflyAlbum> listed = albums.Copy();
    for (size_t i = 0; ok && i < listed.size(); ++i) {
        wxString path;
        // An album with an unusable id is passed over without failing the walk, whereas a failed
        // request or an unreadable feed ends it.
        if (!ShutterflyAlbumPath(listed[i].id, baseLength, path))
            continue;
        std::string text;
        wxXmlDocument reply;
        std::vector<ShutterflyPhoto> photos;
        ok = Request(path.utf8_string(), text) && ParseXmlReply(text, reply) && ReadShutterflyPhotos(reply, photos);
        if (!ok)
            break;
        for (const ShutterflyPhoto& read : photos) {
            auto* photo = new CIPhoto(read.largeAddress);
            photo->targetAlbum = listed[i].title;
            photo->mimeType = read.type;
            photo->title = read.title;
            photo->description = read.description;
            photo->localCopyPath = read.smallAddress;
            // AddUnique answers false when it does not take the photo, which then still belongs to
            // this loop and must be deleted.
            if (!photoList->AddUnique(photo, true))
                delete photo;
        }
    }
    // Photos read before a failure are shown with their thumbnails too.
    if (list && (ok || list->GetCount() > 0))
        list->StartLoadThread(320, 320, window);
    NotifyLoginFinished();
    return ok;
}

ContentItemList* NodeShutterFly::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    LoadAlbums(window, &photoList);
    // The list is returned even when the walk broke off, so that photos read before the failure
    // can be shown.
    return photoList;
}

ContentItemList* NodeShutterFly::LoadVideos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    LoadAlbums(window, &videoList);
    return videoList;
}

bool NodeShutterFly::LoadPhotoAlbums()
{
    // Signed out there is no token to read with; the wizards sign in before they ask.
    if (!albums.Rewind() && IsLoggedIn())
        LoadAlbums(nullptr, nullptr);
    // GetPhotoAlbumNames hands out one name per call from the current position. Starting over here
    // makes each round of calls begin at the first album, after a fresh load as well.
    albums.Rewind();
    return true;
}

bool NodeShutterFly::GetPhotoAlbumNames(wxString& name)
{
    return albums.NextName(name);
}

ContentItemList* NodeShutterFly::GetPhotoAlbumItems(const wxString& albumName)
{
    return GetAlbumView(albumName, albumName);
}

bool NodeShutterFly::Upload(ContentItem* item, wxXmlDocument& reply)
{
    const std::string address = UploadAddress(applicationId);
    if (!IsHttpsAddress(address))
        return false;
    UploadFile file;
    if (!file.Prepare(item) || file.Size() < 0)
        return false;
    const wxString name = ItemFileName(item, file.Name());
    wxString type = item->GetMimeType();
    // Only an item without a type of its own gets one from its name: "cat.jpg" is looked up as
    // "jpg". A name without a dot leaves the type empty.
    if (type.empty() && name.Contains(wxT(".")))
        type = MimeTypeForExtension(name.AfterLast(wxT('.')));
    // The worker keeps its timestamp to itself: the GUI thread may sign at the same moment.
    const std::string stamp = ShutterflyTimestampAt(clock ? clock() : std::time(nullptr));
    const std::string signature = ShutterflySignature(secret, "/images", applicationId, stamp);
    const std::vector<std::string> headers = {"Content-Type: multipart/form-data; boundary=\"DATA--BOUNDARY\"",
        "oflyApiSig: " + signature, "oflyTimestamp: " + stamp, "oflyHashMeth: SHA1"};
    // Each part is a boundary line, its headers, a blank line and the value; the file part comes
    // last, so its bytes can follow this text directly. Values pass through HeaderSafe because a
    // line break inside one could end its field early and start another.
    const std::string opening = std::string(kBoundaryLine)
        + "Content-Disposition: form-data; name=\"AuthenticationID\"\r\n\r\n" + HeaderSafe(userToken) + "\r\n"
        + kBoundaryLine + "Content-Disposition: form-data; name=\"Image.AlbumName\"\r\n\r\n"
        + HeaderSafe(item->GetTargetAlbum().utf8_string()) + "\r\n" + kBoundaryLine
        + "Content-Disposition: form-data; name=\"Image.Data\"; filename=\"" + QuotedFormName(name.utf8_string())
        + "\"\r\n" + "Content-Type: " + HeaderSafe(type.utf8_string()) + "\r\n\r\n";
    WebSession session;  // the transfer worker's own connection
    // The body is sent in three pieces, text, file and text. A piece holds either text or a path,
    // so the picture is not copied into a string here.
    WebReply answer = session.PostBody(address, headers,
        {WebBodyPiece {opening, std::string()}, WebBodyPiece {std::string(), file.Path()},
            WebBodyPiece {kClosingBoundary, std::string()}});
    return answer.result == CURLE_OK && ParseXmlReply(answer.body, reply);
}

bool NodeShutterFly::TransferItem(ContentItem* item)
{
    // Runs on the transfer worker, which never opens the login browser.
    if (!IsLoggedIn() || !item || item->ownerNode == this || item->MediaType() != MEDIA_PHOTO)
        return false;
    wxXmlDocument reply;
    if (!Upload(item, reply))
        return false;
    wxString large, small, type;
    ReadShutterflyUpload(reply, large, small, type);
    // Without the large image the copy would point back at the local file.
    if (small.empty() || large.empty()) {
        ShowServiceMessage(wxT("Message"), wxT("Error uploading photo. Please try again."));
        return false;
    }
    item->localCopyPath = small;
    item->mimeType = type;
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    if (!AddItemCopy(item, large))
        return false;

    bool complete = false;
    {
        // Held only while counting. The GUI thread may arm a new order at any moment, so the
        // count, the album and the list have to be seen together.
        std::lock_guard<std::mutex> guard(orderLock);
        // Only uploads into the order's own album belong to it.
        if (armedOrderCount > 0 && item->GetTargetAlbum() == orderAlbum) {
            ++uploadedOrderCount;
            auto* ordered = new CIPhoto(large);
            ordered->targetAlbum = item->GetTargetAlbum();
            if (!orderList->AddUnique(ordered, false))
                delete ordered;
            // With 3 armed, the third matching upload makes this true; a fourth makes 4 against 3,
            // so the event is not queued twice. An address the list refuses as a duplicate is
            // counted all the same, or the order would never fill up.
            complete = uploadedOrderCount == armedOrderCount;
        }
    }
    if (complete) {
        wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        if (wxWindow* top = app ? app->GetTopWindow() : nullptr) {
            // This runs on the worker, so the window is reached through the event queue and its
            // handler runs on the GUI thread. wxQueueEvent takes ownership of the event. The
            // client data is a bare pointer, so this source must still exist when the event is
            // handled.
            auto* event = new wxCommandEvent(EVT_SHUTTERFLY_CONTINUE);
            event->SetClientData(this);
            wxQueueEvent(top, event);
        }
    }
    return true;
}

// Everything is reset under one lock, so photos collected for an earlier unfinished order cannot
// slip into this one. A count of 0 leaves no order armed.
void NodeShutterFly::BeginPrintOrder(int count, const wxString& album)
{
    std::lock_guard<std::mutex> guard(orderLock);
    armedOrderCount = count;
    uploadedOrderCount = 0;
    orderAlbum = album;
    orderList->Clear();
}

int NodeShutterFly::GetUploadedOrderCount() const
{
    std::lock_guard<std::mutex> guard(orderLock);
    return uploadedOrderCount;
}

int NodeShutterFly::CountSelectedPhotos() const
{
    return photoList ? static_cast<int>(photoList->CountSelectedPhotos()) : 0;
}

std::vector<std::string> NodeShutterFly::OrderedAddresses(bool fromUpload) const
{
    std::vector<std::string> addresses;
    if (fromUpload) {
        // The worker may be adding to this list, so the addresses are copied out under the lock
        // and the caller works without it.
        std::lock_guard<std::mutex> guard(orderLock);
        for (size_t i = 0; i < orderList->GetCount(); ++i)
            addresses.push_back(orderList->GetItem(static_cast<long>(i))->path.utf8_string());
        return addresses;
    }
    if (!photoList)
        return addresses;
    // A null item marks the end of the list, so no count is needed.
    for (long i = 0;; ++i) {
        ContentItem* item = photoList->GetItem(i);
        if (!item)
            break;
        if (item->selected)
            addresses.push_back(item->path.utf8_string());
    }
    return addresses;
}

bool NodeShutterFly::OrderPrints(bool fromUpload)
{
    const std::vector<std::string> addresses = OrderedAddresses(fromUpload);
    if (addresses.empty()) {
        ShowServiceMessage(wxT("Message"),
            wxT("To order prints you have to select at least one photo. Please select photos you want to order."));
        return false;
    }
    const std::string address = RestBase() + "go2ue?oflyAppId=" + UrlEncode(applicationId);
    if (!IsHttpsAddress(address))
        return false;
    // The timestamp comes before the signature, and the signed path "/go2ue" must stay the same
    // resource as the one in the address above. The headers below send exactly the timestamp that
    // was signed.
    MakeTimestamp();
    const std::string signature = Sign("/go2ue");
    WebReply answer = Web().PostBody(address,
        {"Content-Type: text/xml", "oflyApiSig: " + signature, "oflyTimestamp: " + timestamp, "oflyHashMeth: SHA1",
            HeaderSafe("X-OPENFLY-Authorization: SFLY user-auth=" + userToken)},
        {WebBodyPiece {ShutterflyOrderEntry(addresses), std::string()}});
    if (answer.result != CURLE_OK)
        return false;
    wxXmlDocument reply;
    wxString startPage;
    if (!ParseXmlReply(answer.body, reply) || !ReadShutterflyOrderLink(reply, startPage))
        return false;
    // The page gets the user's token and a signature: only the service's own site may have them.
    if (!IsServicePage(startPage.utf8_string()))
        return false;
    // The start page is signed separately, over its own path and query, so it gets a new timestamp
    // instead of the one sent with the order.
    MakeTimestamp();
    ShowLoginPage(wxString::FromUTF8(
                      ShutterflyStartPageAddress(startPage.utf8_string(), secret, applicationId, userToken, timestamp)),
        this);
    return true;
}
