/*
 * Signs in to TinyPic with a signed request and keeps the session id from the reply, which then
 * goes into the message of each upload. A transfer runs from TransferItem through UploadPhoto,
 * which pairs the XML from UploadMessage with the picture file, and ends by adding a copy of the
 * item under the address in the reply. Login has to succeed first, because a transfer only checks
 * the signed-in state and never asks for it. Loading photos sends no listing request; it only sets
 * up the lists.
 */
#include "sharing/tinypic/NodeTinyPic.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/xml/xml.h>

#include "app/common/ServiceKeys.h"
#include "app/common/TextEncoders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/MediaMimeTypes.h"
#include "sharing/XmlReply.h"
#include "sharing/crypto/MD5Digest.h"
#include "sharing/kodak/KodakReply.h"
#include "sharing/tinypic/TinyPicReply.h"

NodeTinyPic::NodeTinyPic()
{
    typeFlags |= NODE_TINYPIC;
    iconFile = wxT("icon_tinypic.png");
    apiId = GetApiKey(wxT("TinyPicID"));
    apiSecret = GetApiKey(wxT("TinyPicSecret"));
    uploadServer = GetApiKey(wxT("KGUploadServer"));
    uploadSource = GetApiKey(wxT("KGUploadSource"));
}

std::string NodeTinyPic::MakeSignature(const std::string& action) const
{
    return MD5Digest().DigestString(action + apiId + apiSecret);
}

// A true from BeginLogin ends the call at once, with no prompt and no notification. The other
// paths notify before they return, a cancelled prompt and a failed request included.
bool NodeTinyPic::Login()
{
    if (BeginLogin())
        return true;
    LoginPrompt prompt;
    prompt.firstGroup = wxT("TinyPic");
    LoginAnswer answer = AskForLogin(prompt);
    if (!answer.confirmed) {
        NotifyLoginFinished();
        return false;
    }
    userName = answer.login.utf8_string();
    password = answer.password.utf8_string();
    // The values are encoded so that a "&" or "#" in a password cannot change the request; the address
    // carries the password and is never logged.
    const std::string address = ServiceAddress(wxT("TinyPicApi"), "https://api.tinypic.com", "/api.php")
        + "?responsetype=xml&action=userauth&tpid=" + UrlEncode(apiId) + "&sig=" + MakeSignature("userauth")
        + "&email=" + UrlEncode(userName) + "&pass=" + UrlEncode(password);
    WebReply reply;
    if (IsHttpsAddress(address))
        reply = Web().PostForm(address, std::string());
    // ReadTinyPicSession leaves its argument alone on failure, so an old id left here would make a
    // failed sign-in look like a success.
    sessionId.clear();
    wxXmlDocument document;
    if (reply.result == CURLE_OK && ParseXmlReply(reply.body, document))
        ReadTinyPicSession(document, sessionId);
    // Only a session id signs the source in: without one every upload would be refused.
    SetLoggedIn(!sessionId.empty());
    NotifyLoginFinished();
    return IsLoggedIn();
}

ContentItemList* NodeTinyPic::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    // When PrepareItemList answers false, the list is returned as it stands and the set-up and
    // notifications below are skipped.
    if (!PrepareItemList(photoList))
        return photoList;
    PrepareItemList(albumList);
    albumList->SetNotifyWindow(window);
    // The thumbnails of the photos uploaded later load when a view asks for them: the view hears of it.
    photoList->SetNotifyWindow(window);
    photoList->loaded = true;
    NotifyItemsChanged();
    NotifyLoginFinished();
    return photoList;
}

bool NodeTinyPic::LoadPhotoAlbums()
{
    NotifyItemsChanged();
    NotifyLoginFinished();
    return true;
}

std::string NodeTinyPic::UploadMessage(ContentItem* item, const std::string& contentType) const
{
    // The clock is read once, so month, day and year belong to the same date even around midnight.
    // wxDateTime counts months from 0, hence the + 1 below: May is 4 and is sent as 5.
    const wxDateTime today = wxDateTime::Now();
    return "<?xml version=\"1.0\" ?><partner_upload action=\"upload_photo\" version=\"3.0\"><sessionid>"
        + XmlEscape(sessionId) + "</sessionid><auto_submit>false</auto_submit><upload_source>" + XmlEscape(uploadSource)
        + "</upload_source><caption>" + XmlEscape(item->GetTitle().utf8_string())
        + "</caption><sequence>0</sequence><collectionid></collectionid><collection_name>"
        + XmlEscape(item->GetTargetAlbum().utf8_string()) + "</collection_name><collection_date><month>"
        + std::to_string(today.GetMonth() + 1) + "</month><day>" + std::to_string(today.GetDay()) + "</day><year>"
        + std::to_string(today.GetYear()) + "</year></collection_date><filetype>" + XmlEscape(contentType)
        + "</filetype></partner_upload>";
}

bool NodeTinyPic::UploadPhoto(ContentItem* item, KodakUpload& upload)
{
    const wxFileName file(item->path);
    const std::string contentType = MimeTypeForExtension(file.GetExt()).utf8_string();
    // The first part is the XML message, the second the file. Both state the same contentType, so
    // the two must be changed together.
    std::vector<WebFormPart> parts(2);
    parts[0].name = "ofoto_xml";
    parts[0].value = UploadMessage(item, contentType);
    parts[1].name = "image_file";
    parts[1].filePath = item->path.utf8_string();
    parts[1].fileName = file.GetFullName().utf8_string();
    parts[1].contentType = contentType;
    // The session id and the picture never go without TLS.
    if (!IsHttpsAddress(uploadServer))
        return false;
    WebSession session;  // every upload on a connection of its own
    WebReply answer = session.PostMultipart(uploadServer, parts);
    wxXmlDocument reply;
    if (answer.result != CURLE_OK || !ParseXmlReply(answer.body, reply))
        return false;
    // Only a refusal by the service is shown to the user; a failed connection or an unreadable
    // reply returns false silently.
    if (!ReadKodakStatus(reply)) {
        ShowServiceMessage(_("Message"), ReadKodakText(reply));
        return false;
    }
    return ReadKodakUpload(reply, upload);
}

bool NodeTinyPic::TransferItem(ContentItem* item)
{
    // Never opens the sign-in dialog here: this runs on the transfer thread.
    if (!IsLoggedIn() || item->ownerNode == this)
        return false;
    KodakUpload upload;
    // A reply that reports success but gives no address still counts as a failed transfer, since
    // the copy would have nothing to point to.
    if (!UploadPhoto(item, upload) || !upload.address)
        return false;
    if (upload.thumbnail)
        item->localCopyPath = *upload.thumbnail;
    // A transfer needs a sign-in but no earlier LoadPhotos, so the lists are prepared here before
    // the copy is added.
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    AddItemCopy(item, *upload.address);
    return true;
}
