/*
 * Signs in to the gallery, keeps a directory of its albums, starts the background listing of
 * photos and uploads new ones. Apart from the upload, requests are built by PartnerDocument, sent
 * by PostPartnerRequest and decoded by the ReadKodak functions, with the session id that Login
 * stored. LoadPhotos shows the usual order: Login, then Refresh, which fills the album directory
 * before it starts the thread that reads it. The directory and the atomic scanThread pointer are
 * used from more than one thread.
 */
#include "sharing/kodak/NodeKodakGallery.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/xml/xml.h>

#include <climits>

#include "app/common/ServiceKeys.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/MediaMimeTypes.h"
#include "sharing/UploadFile.h"
#include "sharing/XmlReply.h"
#include "sharing/kodak/ScanKodakThread.h"

namespace {

// A path made of a number (an optional sign, then digits; empty counts) names a photo id.
bool IsPhotoId(const wxString& path)
{
    // For "-12" start is 1 and both digits pass; "img12" fails at its first letter and is then
    // used as a path unchanged.
    size_t start = !path.empty() && (path[0] == '+' || path[0] == '-') ? 1 : 0;
    for (size_t i = start; i < path.length(); ++i)
        if (path[i] < '0' || path[i] > '9')
            return false;
    return true;
}

}  // namespace

NodeKodakGallery::NodeKodakGallery()
{
    typeFlags |= NODE_KODAKGALLERY;
    iconFile = wxT("icon_kodak.png");
    secureServer = GetApiKey(wxT("KGSecureServer"));
    uploadServer = GetApiKey(wxT("KGUploadServer"));
    sourceId = GetApiKey(wxT("KGSourceID"));
    uploadSource = GetApiKey(wxT("KGUploadSource"));
}

NodeKodakGallery::~NodeKodakGallery()
{
    // A running listing thread holds raw pointers to this source and its photo list, so the
    // registry is asked to delete it while the members still exist. ScanEnded has set the pointer
    // to null if the thread ended earlier.
    if (ScanKodakThread* thread = scanThread.load())
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->DeleteThread(thread);
}

std::string NodeKodakGallery::PartnerDocument(
    const std::string& root, const std::string& action, const std::vector<std::pair<std::string, std::string>>& children)
{
    // Root, action and child names are inserted as they are, so they must be valid XML names and
    // text already; the children keep the order of the vector.
    std::string document = "<?xml version=\"1.0\" ?><" + root + " action=\"" + action + "\" version=\"3.0\">";
    for (const auto& child : children) {
        // A value of a date element is its already written inner elements.
        const bool nested = child.first == "album_date" || child.first == "collection_date";
        // Escaping keeps the document well formed for a title such as "A & B". Applied to a date,
        // it would turn the inner tags into plain text.
        document += "<" + child.first + ">" + (nested ? child.second : XmlEscape(child.second)) + "</" + child.first + ">";
    }
    return document + "</" + root + ">";
}

std::string NodeKodakGallery::TodayElements()
{
    const wxDateTime today = wxDateTime::Now();
    // wxDateTime numbers months from 0, hence the + 1: in March GetMonth() gives 2 and the element
    // reads 3.
    return "<month>" + std::to_string(today.GetMonth() + 1) + "</month><day>" + std::to_string(today.GetDay())
        + "</day><year>" + std::to_string(today.GetYear()) + "</year>";
}

bool NodeKodakGallery::PostPartnerRequest(
    const std::string& address, const std::string& document, wxXmlDocument& reply, WebSession* session)
{
    // The session id and the password never go without TLS.
    if (!IsHttpsAddress(address))
        return false;
    WebFormPart part;
    part.name = "ofoto_xml";
    part.value = document;
    // Code that runs on other threads passes a session of its own, as GetPhotoUrl and ScanAlbums
    // do, so that it does not share the connection behind Web().
    WebReply answer = (session ? *session : Web()).PostMultipart(address, {part});
    if (answer.result != CURLE_OK)
        return false;
    if (!ParseXmlReply(answer.body, reply)) {
        reply = wxXmlDocument();  // nothing of a malformed reply is read
        return false;
    }
    // A well-formed refusal also gives false, but its text can still be read from reply.
    // GetNumAlbums and LoadAlbumList ignore this result and judge by what the reply contains.
    return ReadKodakStatus(reply);
}

bool NodeKodakGallery::Login()
{
    // When BeginLogin returns false, each way out below calls NotifyLoginFinished once; a new exit
    // has to do the same.
    if (BeginLogin())
        return true;
    LoginPrompt prompt;
    prompt.firstGroup = wxT("Kodak Gallery");
    LoginAnswer answer = AskForLogin(prompt);
    if (!answer.confirmed) {
        NotifyLoginFinished();
        return false;
    }
    userId = answer.login.utf8_string();
    password = answer.password.utf8_string();
    wxXmlDocument reply;
    const bool ok = PostPartnerRequest(secureServer,
        PartnerDocument("partner_login", "ofoto_login", {{"sourceid", sourceId}, {"userid", userId}, {"password", password}}),
        reply);
    std::string session;
    if (!ok || !ReadKodakSession(reply, session)) {
        NotifyLoginFinished();
        return false;
    }
    // Replaced only after an accepted reply, so a failed sign-in keeps the previous id. It is set
    // before SetLoggedIn(true), which lets CreatePhotoAlbum and TransferItem go ahead and use it.
    sessionId = session;
    NotifyLoginFinished();
    SetLoggedIn(true);
    return true;
}

int NodeKodakGallery::GetNumAlbums()
{
    wxXmlDocument reply;
    PostPartnerRequest(secureServer, PartnerDocument("partner_query", "get_num_albums", {{"sessionid", sessionId}}),
        reply);
    return ReadKodakAlbumCount(reply);
}

std::vector<KodakAlbum> NodeKodakGallery::Albums()
{
    return albums.Copy();
}

bool NodeKodakGallery::LoadAlbumList()
{
    // Only a complete load sets this flag, so after a failure the next Refresh asks the service
    // again, and after a success it does not.
    if (albumsLoaded)
        return true;
    const int count = GetNumAlbums();
    // Covers both an empty reply, which counts as 0, and a missing count, which is -1.
    if (count <= 0)
        return false;
    wxXmlDocument reply;
    PostPartnerRequest(secureServer,
        PartnerDocument("partner_query", "get_albums",
            {{"sessionid", sessionId}, {"request_type", "0"}, {"include_empty", "true"}, {"max_thumb", "200"},
                {"start", "0"}, {"end", std::to_string(count)}}),
        reply);
    std::vector<KodakAlbum> listed;
    if (!ReadKodakAlbums(reply, count, listed))
        return false;
    // UploadPhoto files items without a target album under this same translated title, so the
    // album is created when the service lists none. A refused creation does not fail the load.
    const wxString myPhotos = _("My Photos");
    bool hasMyPhotos = false;
    for (const KodakAlbum& album : listed) {
        hasMyPhotos = hasMyPhotos || album.title == myPhotos;
        albums.Add(album);
    }
    if (!hasMyPhotos)
        CreatePhotoAlbum(myPhotos);
    albumsLoaded = true;
    return true;
}

bool NodeKodakGallery::CreatePhotoAlbum(const wxString& name)
{
    if (!IsLoggedIn())
        return false;
    wxXmlDocument reply;
    if (!PostPartnerRequest(secureServer,
            PartnerDocument("partner_query", "create_album",
                {{"sessionid", sessionId}, {"album_name", name.utf8_string()}, {"album_description", ""},
                    {"album_date", TodayElements()}}),
            reply))
        return false;
    // Recorded here so that an upload finds the collection id without loading the list again.
    // photoCount starts at 0, so a scan reads no photos of this album until uploads raise it.
    KodakAlbum album;
    album.collectionId = ReadKodakText(reply);
    album.title = name;
    albums.Add(album);
    return true;
}

bool NodeKodakGallery::DeletePhotoAlbum(const wxString& name)
{
    KodakAlbum album;
    const bool found = albums.Find(name, album);
    wxXmlDocument reply;
    if (!PostPartnerRequest(secureServer,
            PartnerDocument("partner_query", "delete_album",
                {{"sessionid", sessionId}, {"collectionid", album.collectionId.utf8_string()}}),
            reply))
        return false;
    // The entry goes only after the service has agreed; a refused deletion leaves it and its
    // collection id in use.
    if (found)
        albums.Remove(name);
    return true;
}

bool NodeKodakGallery::LoadPhotoAlbums()
{
    // When Rewind returns false, Refresh runs without a window or slot: it loads the albums if
    // needed and may start a scan. GetPhotoAlbumNames then hands out the names one per call.
    if (!albums.Rewind())
        Refresh(nullptr, nullptr);
    return true;
}

bool NodeKodakGallery::GetPhotoAlbumNames(wxString& name)
{
    return albums.NextName(name);
}

wxString NodeKodakGallery::GetPhotoUrl(const wxString& photoId)
{
    WebSession session;  // any thread: never the source's own connection
    wxXmlDocument reply;
    // Failure is not reported separately: the caller gets whatever address the reply names, and
    // TransferItem gives up on an empty one.
    PostPartnerRequest(secureServer,
        PartnerDocument("partner_query", "get_photo",
            {{"sessionid", sessionId}, {"photoid", photoId.utf8_string()}, {"size", "MAX_IMAGE"}, {"height", "0"},
                {"width", "0"}, {"max_thumb", ""}}),
        reply, &session);
    return ReadKodakPhotoAddress(reply);
}

NodeFileHandle NodeKodakGallery::OpenFile(const wxString& path)
{
    // Items listed by the scan are made from a bare photo id, which costs a request here to become
    // an address. Copies of uploads are made with an address, which passes through unchanged.
    return NodeInternet::OpenFile(IsPhotoId(path) ? GetPhotoUrl(path) : path);
}

bool NodeKodakGallery::LoadImage(MarkedJpegImage& holder, const wxString& path, const wxString& mimeType)
{
    return NodeInternet::LoadImage(holder, IsPhotoId(path) ? GetPhotoUrl(path) : path, mimeType);
}

ContentItemList* NodeKodakGallery::PhotoList()
{
    PrepareItemList(photoList);
    return photoList;
}

void NodeKodakGallery::ScanEnded(ScanKodakThread* thread)
{
    // The pointer is cleared only if it still names this thread, so a late call cannot wipe out a
    // newer one. The exchange overwrites expected when it fails, which is why a copy is passed.
    ScanKodakThread* expected = thread;
    scanThread.compare_exchange_strong(expected, nullptr);
}

bool NodeKodakGallery::Refresh(wxEvtHandler* window, ContentItemList** slot)
{
    if (slot) {
        if (!PrepareItemList(*slot))
            return true;
        PrepareItemList(albumList);
        albumList->SetNotifyWindow(window);
        (*slot)->loaded = photoListState != 0;
    }
    NotifyItemsChanged();
    if (!LoadAlbumList()) {
        NotifyLoginFinished();
        return false;
    }
    // One scan at a time: while a thread is listed here, no second one is started and the call
    // counts as a success.
    if (scanThread.load()) {
        NotifyLoginFinished();
        return true;
    }
    auto* thread = new ScanKodakThread(this, PhotoList());
    // Stored before the thread runs, because a short scan may end at once and its ScanEnded must
    // find the pointer to clear. Stored afterwards, it could go on naming a detached thread that
    // has already deleted itself.
    scanThread = thread;
    if (!RunRegisteredThread(thread)) {
        // A failed start is undone here: the pointer goes first, so that IsScanning no longer
        // reports the thread, then the object.
        scanThread = nullptr;
        delete thread;
    }
    if (slot)
        (*slot)->StartLoadThread(320, 320, window);
    NotifyLoginFinished();
    return true;
}

ContentItemList* NodeKodakGallery::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    // Must come before Refresh, which derives the list's loaded flag from it.
    photoListState = 1;
    // The result is not used: the list is returned even when the albums could not be loaded, and
    // null is returned when Login fails.
    Refresh(window, &photoList);
    return photoList;
}

bool NodeKodakGallery::UploadPhoto(ContentItem* item, KodakUpload& upload)
{
    if (!IsHttpsAddress(uploadServer))
        return false;
    // Stays in scope until the post has finished, since the form part below carries only the
    // file's path.
    UploadFile file;
    if (!file.Prepare(item))
        return false;
    wxString type = item->GetMimeType();
    if (type.empty())
        type = MimeTypeForExtension(wxFileName(item->path).GetExt());
    if (item->GetTargetAlbum().empty())
        item->targetAlbum = _("My Photos");
    const wxString albumName = item->GetTargetAlbum();
    KodakAlbum album;
    // An album that is not in the directory is sent with an empty collectionid, leaving
    // collection_name to identify it.
    const wxString collectionId = albums.Find(albumName, album) ? album.collectionId : wxString();
    // TodayElements goes in unescaped because it is markup; the other inserted values are text and
    // are escaped.
    const std::string document = "<?xml version=\"1.0\" ?><partner_upload action=\"upload_photo\" version=\"3.0\">"
        "<sessionid>" + XmlEscape(sessionId) + "</sessionid><auto_submit>false</auto_submit><upload_source>"
        + XmlEscape(uploadSource) + "</upload_source><caption>" + XmlEscape(item->GetTitle().utf8_string())
        + "</caption><sequence>0</sequence><collectionid>" + XmlEscape(collectionId.utf8_string())
        + "</collectionid><collection_name>" + XmlEscape(albumName.utf8_string()) + "</collection_name><collection_date>"
        + TodayElements() + "</collection_date><filetype>" + XmlEscape(type.utf8_string()) + "</filetype></partner_upload>";
    std::vector<WebFormPart> parts(2);
    parts[0].name = "ofoto_xml";
    parts[0].value = document;
    parts[1].name = "image_file";
    parts[1].filePath = file.Path();
    parts[1].fileName = file.Name();
    parts[1].contentType = type.utf8_string();
    WebSession session;  // the transfer worker's own connection
    WebReply answer = session.PostMultipart(uploadServer, parts);
    wxXmlDocument reply;
    if (answer.result != CURLE_OK || !ParseXmlReply(answer.body, reply))
        return false;
    // Checked ahead of ReadKodakUpload so that a refusal can show the service's own text. A false
    // result further down then means that the photo id is missing.
    if (!ReadKodakStatus(reply)) {
        ShowServiceMessage(_("Message"), ReadKodakText(reply));
        return false;
    }
    if (!ReadKodakUpload(reply, upload))
        return false;
    // Counted once the photo is there: the count bounds the album's listing.
    albums.Update(albumName, [](KodakAlbum& counted) {
        // An album counted at 12 goes to 13, so a scan that copies the directory afterwards asks
        // up to 13 and reads the new photo's place too. The test avoids signed overflow, which is
        // undefined.
        if (counted.photoCount < INT_MAX)
            ++counted.photoCount;
    });
    return true;
}

bool NodeKodakGallery::TransferItem(ContentItem* item)
{
    // Never opens the login dialog here: this runs on the transfer thread.
    if (!IsLoggedIn() || item->ownerNode == this || item->MediaType() != MEDIA_PHOTO)
        return false;
    KodakUpload upload;
    if (!UploadPhoto(item, upload))
        return false;
    // One copy per upload: the photo's own address when the reply names it, else the looked-up one.
    const wxString address = upload.address ? *upload.address : GetPhotoUrl(upload.photoId);
    if (address.empty())
        return false;
    // The thumbnail is preferred and the image address stands in for it; the MIME type is derived
    // from whichever was chosen.
    item->localCopyPath = upload.thumbnail ? *upload.thumbnail : address;
    item->mimeType = KodakPhotoMimeType(item->localCopyPath);
    // The lists are prepared ahead of AddItemCopy, whose null result makes the transfer report
    // false.
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    return AddItemCopy(item, address) != nullptr;
}
