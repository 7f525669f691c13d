/*
 * Serves the photo side of a Google account: listing albums and photos, creating albums and
 * uploading photos. NodeGoogle sends the authorized requests, the PicasaReply readers turn the XML
 * into plain structs, and those fill the album directory and the item lists. The directory is the
 * shared state: LoadPhotos has it filled, and browsing, uploading and copying then look up ids in
 * it by album name. An upload made while it holds no matching name goes to the default album.
 * TransferItem needs an earlier sign-in, which LoadPhotos asks for.
 */
#include "sharing/google/NodePicasa.h"

#include <wx/xml/xml.h>

#include <ctime>

#include "app/common/TextEncoders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/XmlReply.h"

NodePicasa::NodePicasa()
{
    typeFlags |= NODE_PICASA;
    iconFile = wxT("icon_picasa.png");
    // Index into GetServiceName's list, counted from 0.
    serviceIndex = 0;
    sendDeveloperKey = false;
    serviceDisplayName = wxT("Picasa");
}

NodePicasa::~NodePicasa()
{
    ClearAlbums();
}

std::string NodePicasa::FeedAddress(const std::string& rest) const
{
    // A rest of "/albumid/7" gives "/data/feed/api/user/default/albumid/7"; an empty one gives the
    // account's own feed, which lists the albums and also takes the entry for a new one.
    return ServiceAddress(wxT("PicasaData"), "https://picasaweb.google.com", "/data/feed/api/user/default" + rest);
}

void NodePicasa::ClearAlbums()
{
    albums.Clear();
}

std::vector<PicasaAlbum> NodePicasa::Albums()
{
    return albums.Copy();
}

wxString NodePicasa::FindAlbumId(const wxString& name)
{
    PicasaAlbum album;
    return albums.Find(name, album) ? album.id : wxString();
}

wxString NodePicasa::GetAlbumPostUrl(ContentItem* item)
{
    // The target album is looked up as a name here, while LoadPhotos stores an id in this source's
    // own photos. The two do not meet, because TransferItem refuses items this source owns.
    const wxString id = FindAlbumId(item->GetTargetAlbum());
    // An id comes from the service's reply: encoded, it stays one path segment.
    return wxString::FromUTF8(FeedAddress("/albumid/" + (id.empty() ? std::string("default") : UrlEncode(id.utf8_string()))));
}

bool NodePicasa::LoadPhotoAlbums()
{
    // When Rewind succeeds, the held directory is used again without a request, and
    // GetPhotoAlbumNames steps through it.
    if (albums.Rewind())
        return true;
    NotifyItemsChanged();
    ClearAlbums();
    wxXmlDocument feed;
    // The result is not looked at: a document without a feed root makes ReadPicasaAlbums return
    // false just below.
    AuthorizedGet(FeedAddress(""), &feed);
    std::vector<PicasaAlbum> read;
    if (!ReadPicasaAlbums(feed, read)) {
        NotifyLoginFinished();
        return false;
    }
    // Filled in one step from a local list, so a lookup on the worker thread does not meet a
    // half-read directory.
    albums.Replace(std::move(read));
    NotifyLoginFinished();
    return true;
}

bool NodePicasa::GetPhotoAlbumNames(wxString& name)
{
    return albums.NextName(name);
}

ContentItemList* NodePicasa::GetPhotoAlbumItems(const wxString& albumName)
{
    if (!photoList)
        return nullptr;
    const wxString id = FindAlbumId(albumName);
    if (id.empty())
        return nullptr;
    return GetAlbumView(albumName, id);
}

wxString NodePicasa::AlbumEntry(const wxString& name, long long t)
{
    wxString entry = wxT("<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/' "
                         "xmlns:gphoto='http://schemas.google.com/photos/2007'>");
    // The name is free text: an unescaped "Tom & Ann" would make the entry malformed XML.
    entry += wxT("<title type='text'>") + wxString::FromUTF8(XmlEscape(name.utf8_string())) + wxT("</title>");
    entry += wxT("<summary type='text'></summary>");
    entry += wxT("<gphoto:access>public</gphoto:access>");
    entry += wxT("<gphoto:commentingEnabled>true</gphoto:commentingEnabled>");
    entry += wxString::Format(wxT("<gphoto:timestamp>%d</gphoto:timestamp>"), static_cast<int32_t>(t));
    entry += wxT("<media:group><media:keywords>video</media:keywords></media:group>");
    entry += wxT("<category scheme='http://schemas.google.com/g/2005#kind' "
                 "term='http://schemas.google.com/photos/2007#album'></category>");
    entry += wxT("</entry>\r\n");
    return entry;
}

bool NodePicasa::CreatePhotoAlbum(const wxString& name)
{
    // Names are the lookup key, and FindAlbumId returns the first match, so a second album of the
    // same name could not be reached.
    if (albums.Contains(name))
        return false;
    wxXmlDocument reply;
    if (!AuthorizedPostAtom(FeedAddress(""), AlbumEntry(name, static_cast<long long>(std::time(nullptr))), &reply))
        return false;
    PicasaAlbum album;
    album.name = name;
    if (!ReadPicasaNewAlbum(reply, album.id))
        return false;
    // Added at once, so uploads can find the new album without reading the list again.
    albums.Add(album);
    return true;
}

ContentItemList* NodePicasa::LoadPhotos(wxEvtHandler* window)
{
    if (!Login())
        return nullptr;
    if (!PrepareItemList(photoList))
        return photoList;
    PrepareItemList(albumList);
    albumList->SetNotifyWindow(window);
    photoList->loaded = true;
    // A failure leaves the directory cleared, so the loop below has nothing to do and the list
    // stays empty.
    LoadPhotoAlbums();
    // Albums returns a copy, so a change to the directory during these requests does not disturb
    // the loop.
    for (const auto& album : Albums()) {
        wxXmlDocument feed;
        AuthorizedGet(FeedAddress("/albumid/" + UrlEncode(album.id.utf8_string())), &feed);
        std::vector<PicasaPhoto> listed;
        // An album without photos passes and adds nothing; a reply that is no feed ends the whole
        // load with null.
        if (!ReadPicasaPhotos(feed, listed))
            return nullptr;
        for (const PicasaPhoto& entry : listed) {
            auto* photo = new CIPhoto(entry.image);
            photo->targetAlbum = album.id;
            photo->title = entry.title;
            photo->description = entry.description;
            photo->localCopyPath = entry.thumbnail;
            // The list takes the photo over only when it accepts it; a refused duplicate is still
            // ours to delete.
            if (!photoList->AddUnique(photo, true))
                delete photo;
        }
    }
    photoList->StartLoadThread(320, 320, window);
    return photoList;
}

bool NodePicasa::TransferItem(ContentItem* item)
{
    // Never opens the sign-in dialog here: this runs on the transfer thread.
    if (!IsLoggedIn())
        return false;
    if (item->MediaType() != MEDIA_PHOTO || item->ownerNode == this)
        return false;
    wxXmlDocument reply;
    if (!UploadMediaOnly(item, reply, GetAlbumPostUrl(item)))
        return false;
    wxString image, thumbnail;
    if (!ReadPicasaUpload(reply, image, thumbnail))
        return false;
    item->localCopyPath = thumbnail;
    PrepareItemList(photoList);
    PrepareItemList(videoList);
    PrepareItemList(albumList);
    const wxString albumId = FindAlbumId(item->GetTargetAlbum());
    // The copy gets the album's id, as the photos read by LoadPhotos do; it is empty when the
    // album is unknown.
    AddPreparedCopy(item, image, [&albumId](ContentItem& copy) { copy.targetAlbum = albumId; });
    return true;
}
