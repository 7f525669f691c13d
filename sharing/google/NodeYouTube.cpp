/*
 * Lists the account's uploaded videos and sends new ones, leaving sign-in and requests to
 * NodeGoogle and the XML reading to YouTubeReply. LoadVideos walks the upload feed page by page
 * into videoList. TransferItem posts a file with its Atom entry, takes the new video's address
 * from the reply, then searches the first page of the same feed for its thumbnail. LoadVideos
 * signs in when called, whereas an upload fails unless the token is already there.
 */
#include "sharing/google/NodeYouTube.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/xml/xml.h>

#include "app/common/ServiceKeys.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/XmlReply.h"
#include "sharing/google/YouTubeReply.h"

namespace {

// wxTRANSLATE only marks the text for the message catalog; GetUploadTerms translates it when
// asked. The trailing space separates it from the address appended there.
const char kTermsText[] = wxTRANSLATE(
    "By clicking 'upload,' you certify that you own all rights\nto the content or that you are authorized by the owner "
    "to\nmake the content publicly available on YouTube, and that\nit otherwise complies with the YouTube Terms of "
    "Service\nlocated at ");

// How many leading characters of a listed address must begin an uploaded one.
constexpr size_t kComparedLength = 36;

}  // namespace

NodeYouTube::NodeYouTube()
{
    typeFlags |= NODE_YOUTUBE;
    iconFile = wxT("icon_youtube.png");
    // "youtube" in GetServiceName's list, counted from 0.
    serviceIndex = 5;
    developerKey = wxString::FromUTF8(GetApiKey(wxT("YouTubeDeveloperKey")));
    clientId = wxString::FromUTF8(GetApiKey(wxT("YouTubeClientID")));
    sendDeveloperKey = true;
    serviceDisplayName = wxT("YouTube");
}

wxString NodeYouTube::GetUploadTerms()
{
    return wxGetTranslation(wxString::FromUTF8(kTermsText)) + wxT("[https://www.youtube.com/t/terms].");
}

std::string NodeYouTube::UploadListAddress(long startIndex) const
{
    std::string path = "/feeds/api/users/default/uploads";
    // A startIndex of 26 gives "?start-index=26"; 0 leaves the query out.
    if (startIndex > 0)
        path += "?start-index=" + std::to_string(startIndex);
    return ServiceAddress(wxT("YouTubeData"), "https://gdata.youtube.com", path);
}

wxString NodeYouTube::BuildUploadEntry(const wxString& title, const wxString& description, const wxString& keywords)
{
    // TransferItem passes a file name as title and description, and a name such as "a&b.avi" would
    // otherwise break the XML.
    auto escaped = [](const wxString& text) { return wxString::FromUTF8(XmlEscape(text.utf8_string())); };
    wxString entry = wxT("<?xml version=\"1.0\"?>");
    entry += wxT("<entry xmlns=\"http://www.w3.org/2005/Atom\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
                 "xmlns:yt=\"http://gdata.youtube.com/schemas/2007\">");
    entry += wxT("<media:group>");
    entry += wxT("<media:title type=\"plain\">") + escaped(title) + wxT("</media:title>");
    entry += wxT("<media:description type=\"plain\">") + escaped(description) + wxT("</media:description>");
    entry += wxT("<media:category scheme=\"http://gdata.youtube.com/schemas/2007/categories.cat\">People"
                 "</media:category>");
    entry += wxT("<media:keywords>") + escaped(keywords) + wxT("</media:keywords>\r\n");
    entry += wxT("</media:group>");
    entry += wxT("</entry>");
    return entry;
}

ContentItemList* NodeYouTube::LoadVideos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    if (!PrepareItemList(videoList))
        return videoList;
    videoList->loaded = true;
    NotifyItemsChanged();
    // How many feed entries the pages read so far cover, counted from 0.
    long index = 0;
    bool more = true;
    while (more) {
        wxXmlDocument feed;
        // The feed counts from 1, hence the added one: with 25 entries a page, the requests carry
        // no query, then 26, then 51.
        AuthorizedGet(UploadListAddress(index > 0 ? index + 1 : 0), &feed);
        YouTubePage page;
        if (!ReadYouTubePage(feed, page)) {
            NotifyLoginFinished();
            return nullptr;
        }
        // With a total of 60 and 25 a page, the test sees 60, 35 and 10 entries left, so the third
        // page is the last. It must run before index moves on, as it compares what is left
        // including this page.
        const long perPage = page.perPage;
        // A page size of 0 or less, or a page without entries, would ask for the same page forever.
        more = page.total - index > perPage && perPage > 0 && page.hasEntries;
        for (const YouTubeVideo& listed : page.videos) {
            // Entries of another type are left out of the list but still count towards the
            // position in the feed.
            if (listed.type != wxT("application/x-shockwave-flash"))
                continue;
            auto* video = new CIVideo(listed.address);
            video->title = listed.title;
            video->description = listed.description;
            video->localCopyPath = listed.thumbnail;
            // A refused duplicate stays ours to delete; an accepted one belongs to the list.
            if (!videoList->AddUnique(video, true))
                delete video;
        }
        // Advances by the page size, not by the videos kept, so skipped entries do not shift the
        // next page.
        index += perPage;
    }
    videoList->StartLoadThread(320, 320, window);
    NotifyLoginFinished();
    return videoList;
}

wxString NodeYouTube::FindUploadedThumbnail(const wxString& videoAddress)
{
    if (!IsLoggedIn())
        return wxString();
    WebSession session;  // runs on the transfer thread: never the source's own connection
    wxXmlDocument feed;
    // Only the first page is read; a video not listed there gets no thumbnail.
    AuthorizedGet(UploadListAddress(0), &feed, &session);
    std::vector<YouTubeVideo> listed;
    if (!ReadYouTubeUploads(feed, listed))
        return wxString();
    for (const YouTubeVideo& video : listed) {
        // An entry without an address names no video: it must not match every upload.
        if (video.address.empty())
            continue;
        // Only the listed address is cut: one of 50 characters matches on its first 36, whatever
        // follows, while a shorter one must match in full. The first match wins.
        if (videoAddress.StartsWith(video.address.Left(kComparedLength)))
            return video.thumbnail;
    }
    return wxString();
}

bool NodeYouTube::TransferItem(ContentItem* item)
{
    // Never opens the sign-in dialog here: this runs on the transfer thread.
    if (!IsLoggedIn())
        return false;
    // Videos this source already owns are not uploaded to it again.
    if (item->MediaType() != MEDIA_VIDEO || item->ownerNode == this)
        return false;
    const wxString name = wxFileName(item->path).GetFullName();
    wxXmlDocument reply;
    const wxString upload = wxString::FromUTF8(
        ServiceAddress(wxT("YouTubeUpload"), "https://uploads.gdata.youtube.com", "/feeds/api/users/default/uploads"));
    if (!UploadMediaWithEntry(item, reply, upload, BuildUploadEntry(name, name, wxT("video, uploaded"))))
        return false;
    wxString address;
    // The file has been sent by now; without an address there is nothing to point a copy at, so
    // the transfer counts as failed.
    if (!ReadYouTubeUploadAddress(reply, address))
        return false;
    // May be empty when the feed does not list the video; the upload still succeeds.
    item->localCopyPath = FindUploadedThumbnail(address);
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    AddItemCopy(item, address);
    return true;
}
