/*
 * Implements the frames of a movie project: photos, video clips, text slides and transitions. A
 * frame writes its settings as a small XML document and reads them back so that a missing or
 * unreadable number leaves the earlier value in place. Photo and video frames hold a media item,
 * found by its library id in the loaded list or the database, or made from a stored path for a
 * file outside the library. That path is part of the XML, so the settings are read before the
 * media item is resolved. Text slides are drawn into an image on demand and can be saved as a
 * temporary JPEG that lasts as long as the frame.
 */
#include "movie/MMContentItems.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "app/common/BoundedXmlLoad.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/DBVideoTable.h"
#include "library/MediaDatabase.h"
#include "library/NodeRegistry.h"
#include "library/VynNode.h"
#include "platform/module/ScratchFolder.h"

namespace {

// Text beyond this many lines is neither measured nor drawn.
constexpr int kMaxTextLines = 100;
// A slide larger than any offered movie size is not drawn (a damaged row could ask for gigabytes).
constexpr int kMaxSlideSide = 8192;
// Point sizes outside this range are refused: the toolkit rejects 0, and huge fonts stall drawing.
constexpr long kMaxFontSize = 1000;
// Seconds stored for In and Out must survive the conversion to milliseconds.
constexpr long kMaxClipSeconds = LONG_MAX / 1000;

// The returned node belongs to the document, so the caller must keep the document alive while it
// reads. Null stands for empty or unparsable text, and wxLogNull keeps the parser's messages from
// the user.
wxXmlNode* ParseRoot(wxXmlDocument& document, const wxString& xml)
{
    const wxScopedCharBuffer utf8 = xml.utf8_str();
    wxLogNull quiet;
    if (utf8.length() == 0 || !LoadXmlTextBounded(document, utf8.data(), utf8.length()))
        return nullptr;
    return document.GetRoot();
}

// The attribute as a base-10 number; false when it is missing or not a number.
bool ReadNumber(const wxXmlNode* node, const wxChar* name, long& value)
{
    wxString text;
    if (!node->GetAttribute(name, &text))
        return false;
    // The whole text has to be a number: "12px" fails just like a missing attribute.
    return text.ToLong(&value, 10);
}

// Leaves the field alone unless the number fits 32 bits. With a 64-bit long, 3000000000 parses but
// is above INT32_MAX, so the default set earlier stays instead of a wrapped negative value.
void ReadInt(const wxXmlNode* node, const wxChar* name, int32_t& field)
{
    long value = 0;
    if (ReadNumber(node, name, value) && value >= INT32_MIN && value <= INT32_MAX)
        field = static_cast<int32_t>(value);
}

// Any number but 0 counts as true, and a missing one keeps the default.
void ReadFlag(const wxXmlNode* node, const wxChar* name, bool& field)
{
    long value = 0;
    if (ReadNumber(node, name, value))
        field = value != 0;
}

void AddNumber(wxXmlNode* node, const wxChar* name, long value)
{
    // "%i" expects an int, so the long is narrowed first; the callers pass values that already
    // fit.
    node->AddAttribute(name, wxString::Format(wxT("%i"), static_cast<int>(value)));
}

// Takes over the root: the document owns it after SetRoot and deletes it on return, so callers
// must not use or free the node afterwards.
wxString WriteDocument(wxXmlNode* root)
{
    wxXmlDocument document;
    document.SetVersion(wxT("1.0"));
    document.SetFileEncoding(wxT("UTF-8"));
    document.SetRoot(root);
    wxMemoryOutputStream stream;
    document.Save(stream, 1);
    const size_t length = stream.GetLength();
    std::string bytes(length, '\0');
    stream.CopyTo(bytes.data(), length);
    // The buffer holds UTF-8, as set for the document, so it has to be decoded as such whatever
    // the system's locale is.
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

// Gives "#FF8000" for red 255, green 128, blue 0. Alpha is not stored.
wxString ColourText(const wxColour& colour)
{
    return wxString::Format(wxT("#%02X%02X%02X"), colour.Red(), colour.Green(), colour.Blue());
}

VynNode* DatabaseNode()
{
    NodeRegistry* registry = NodeRegistry::Current();
    return registry ? registry->FindDatabaseNode() : nullptr;
}

// The "Path" a frame of a file from outside the library keeps: it has no id to be found again by.
const wxChar* const kPathAttribute = wxT("Path");

bool IsLibraryItem(const ContentItem* item) { return item && item->databaseId > 0; }

void AddOutsidePath(wxXmlNode* root, const ContentItem* item)
{
    // A library item gets no path here, since the id saved beside the XML is enough to find it
    // again.
    if (item && !IsLibraryItem(item) && !item->path.empty())
        root->AddAttribute(kPathAttribute, item->path);
}

wxString ReadOutsidePath(const wxXmlNode* root)
{
    wxString path;
    root->GetAttribute(kPathAttribute, &path);
    return path;
}

// A copy of the library's item with that id, else one built from its row (empty when there is none).
CIPhoto* ResolvePhoto(int32_t id)
{
    VynNode* node = DatabaseNode();
    if (node) {
        if (ContentItemList* list = node->GetItemList(MEDIA_PHOTO))
            if (ContentItem* item = list->FindById(id))
                if (auto* photo = dynamic_cast<CIPhoto*>(item))
                    return static_cast<CIPhoto*>(photo->Clone());
    }
    PictureRecord record;
    if (MediaDatabase* database = MediaDatabase::Current()) {
        DBPictureTable pictures(database);
        if (!pictures.FindById(id, record) || record.missing)
            record = PictureRecord();
    }
    if (record.path.empty())
        return new CIPhoto(record.path);
    auto* photo = new CIPhoto(record.path, record.date);
    // The id must be carried over, because GetMediaItemId returns it and the next save stores it
    // as the frame's link to the library.
    photo->databaseId = record.id;
    photo->fileSize = record.fileSize;
    photo->title = record.title;
    photo->description = record.description;
    photo->ownerNode = node;
    return photo;
}

// Works like ResolvePhoto, except that the table fills the video object directly. The result is
// never null, and the owner is set only if a path was found.
CIVideo* ResolveVideo(int32_t id)
{
    VynNode* node = DatabaseNode();
    if (node) {
        if (ContentItemList* list = node->GetItemList(MEDIA_VIDEO))
            if (ContentItem* item = list->FindById(id))
                if (auto* video = dynamic_cast<CIVideo*>(item))
                    return static_cast<CIVideo*>(video->Clone());
    }
    auto* video = new CIVideo();
    if (MediaDatabase* database = MediaDatabase::Current()) {
        DBVideoTable videos(database);
        if (!videos.FindById(id, video, true))
            video->Reset();
    }
    if (!video->path.empty())
        video->ownerNode = node;
    return video;
}

// An empty line is as high as any other (the toolkit measures it as nothing).
wxSize LineExtent(wxDC& dc, const wxString& line)
{
    if (line.empty())
        return wxSize(0, dc.GetTextExtent(wxT(" ")).y);
    return dc.GetTextExtent(line);
}

}  // namespace

wxFont DefaultMovieFont()
{
    return wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                  wxFONTENCODING_DEFAULT);
}

// Bold is 1 and italic is 2, so bold italic gives 3. This number is what the XML stores as FStyle.
int FontStyleBits(const wxFont& font)
{
    int bits = 0;
    if (font.GetStyle() == wxFONTSTYLE_ITALIC)
        bits |= 2;
    if (font.GetWeight() == wxFONTWEIGHT_BOLD)
        bits |= 1;
    return bits;
}

// Sets both properties each time, so 0 turns bold and italic off, and bits other than these two
// are ignored.
void ApplyFontStyleBits(wxFont& font, int style)
{
    font.SetStyle((style & 2) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    font.SetWeight((style & 1) ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
}

// --- MMCIPhoto ---

MMCIPhoto::MMCIPhoto(CIPhoto* photo)
{
    SetDefaults();
    mediaItem = photo;
}

MMCIPhoto::MMCIPhoto(const wxString& xml, int32_t mediaItemId)
{
    SetDefaults();
    FromXml(xml);
    // The path counts only without a library id. With a positive id the library is asked, even if
    // the XML also has a path.
    if (mediaItemId <= 0 && !outsidePath.empty())
        mediaItem = new CIPhoto(outsidePath);
    else
        mediaItem = ResolvePhoto(mediaItemId);
}

MMCIPhoto::~MMCIPhoto() = default;

void MMCIPhoto::SetDefaults()
{
    type = MM_PHOTO;
    Duration = 5;
    Scale = 100;
    ScaleToFit = true;
    Effect = 0;
}

bool MMCIPhoto::Prepare() { return mediaItem && mediaItem->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE); }

wxImage* MMCIPhoto::GetDisplayImage() { return mediaItem ? mediaItem->ThumbnailForPaint() : nullptr; }

int32_t MMCIPhoto::GetMediaItemId() { return mediaItem ? mediaItem->databaseId : 0; }

wxString MMCIPhoto::GetFilePath() { return mediaItem ? mediaItem->path : wxString(); }

wxString MMCIPhoto::ToXml()
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("photo"));
    AddNumber(root, wxT("Effect"), Effect);
    AddNumber(root, wxT("Duration"), Duration);
    AddNumber(root, wxT("Scale"), Scale);
    AddNumber(root, wxT("ScaleToFit"), ScaleToFit ? 1 : 0);
    AddOutsidePath(root, mediaItem.get());
    return WriteDocument(root);
}

bool MMCIPhoto::FromXml(const wxString& xml)
{
    wxXmlDocument document;
    wxXmlNode* root = ParseRoot(document, xml);
    if (!root)
        return false;
    outsidePath = ReadOutsidePath(root);
    ReadInt(root, wxT("Effect"), Effect);
    ReadInt(root, wxT("Duration"), Duration);
    ReadInt(root, wxT("Scale"), Scale);
    ReadFlag(root, wxT("ScaleToFit"), ScaleToFit);
    return true;
}

// --- MMCIVideo ---

MMCIVideo::MMCIVideo(CIVideo* video)
{
    SetDefaults();
    mediaItem = video;
    In = 0;
    // The media item has to be set before this, as ClipLength asks it. Seconds are widened to 64
    // bits before they become milliseconds, so 12 gives 12000 and long clips do not overflow.
    Out = static_cast<int64_t>(ClipLength()) * 1000;
}

MMCIVideo::MMCIVideo(const wxString& xml, int32_t mediaItemId)
{
    SetDefaults();
    FromXml(xml);
    if (mediaItemId <= 0 && !outsidePath.empty())
        mediaItem = new CIVideo(outsidePath);
    else
        mediaItem = ResolveVideo(mediaItemId);
    // Comes last because it needs both the In and Out just read and the length of the media item
    // just resolved.
    FitToClip();
}

// Brings In and Out, in milliseconds, inside the clip. With a 20 second clip, 5000 to 30000
// becomes 5000 to 20000. A range of 25000 to 30000 lies wholly behind the end: Out drops to 20000,
// In is then larger, and the whole clip is used. A length of 0 makes both 0.
void MMCIVideo::FitToClip()
{
    const int64_t length = static_cast<int64_t>(ClipLength()) * 1000;
    if (Out > length)
        Out = length;
    if (In > Out) {
        In = 0;
        Out = length;
    }
    // A negative In or Out cannot come from the window; such a clip starts from its beginning.
    if (In < 0)
        In = 0;
    // Catches an Out that was negative as well: from In -3000 and Out -1000, In has just become 0,
    // so Out moves to the end of the clip.
    if (Out < In)
        Out = length;
}

MMCIVideo::~MMCIVideo() = default;

void MMCIVideo::SetDefaults()
{
    type = MM_VIDEO;
    Effect = 0;
    Scale = 100;
    ScaleToFit = true;
    MVolume = 100;
    MKeepOriginal = true;
    In = 0;
    Out = 0;
}

// The length in seconds, where 0 means not known yet. Asking can therefore load the thumbnail and
// probe the file, so the first call may be slow; a clip without a path is not probed.
int32_t MMCIVideo::ClipLength()
{
    if (!mediaItem)
        return 0;
    if (mediaItem->duration == 0 && !mediaItem->path.empty()) {
        mediaItem->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
        // Without a source to ask, the clip is probed directly.
        if (mediaItem->duration == 0)
            mediaItem->LoadInfo();
    }
    return mediaItem->duration;
}

bool MMCIVideo::Prepare()
{
    if (mediaItem)
        mediaItem->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
    return false;
}

wxImage* MMCIVideo::GetDisplayImage() { return mediaItem ? mediaItem->ThumbnailForPaint() : nullptr; }

int32_t MMCIVideo::GetMediaItemId() { return mediaItem ? mediaItem->databaseId : 0; }

// Whole seconds, rounded down: 4500 to 12000 is 7500 milliseconds and gives 7.
int32_t MMCIVideo::GetDuration() { return static_cast<int32_t>((Out - In) / 1000); }

wxString MMCIVideo::GetFilePath() { return mediaItem ? mediaItem->path : wxString(); }

wxString MMCIVideo::ToXml()
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("video"));
    // The XML holds whole seconds, so an In of 12750 is stored as 12 and comes back as 12000.
    AddNumber(root, wxT("In"), static_cast<int32_t>(In / 1000));
    AddNumber(root, wxT("Out"), static_cast<int32_t>(Out / 1000));
    AddNumber(root, wxT("Effect"), Effect);
    AddNumber(root, wxT("Scale"), Scale);
    AddNumber(root, wxT("ScaleToFit"), ScaleToFit ? 1 : 0);
    AddNumber(root, wxT("MVolume"), MVolume);
    AddNumber(root, wxT("MKeepOriginal"), MKeepOriginal ? 1 : 0);
    AddOutsidePath(root, mediaItem.get());
    return WriteDocument(root);
}

bool MMCIVideo::FromXml(const wxString& xml)
{
    wxXmlDocument document;
    wxXmlNode* root = ParseRoot(document, xml);
    if (!root)
        return false;
    outsidePath = ReadOutsidePath(root);
    long value = 0;
    if (ReadNumber(root, wxT("In"), value) && value >= -kMaxClipSeconds && value <= kMaxClipSeconds)
        In = static_cast<int64_t>(value) * 1000;
    // Only the size of the number is checked here. Whether Out lies inside the clip is settled by
    // FitToClip, once the media item is known.
    if (ReadNumber(root, wxT("Out"), value) && value >= -kMaxClipSeconds && value <= kMaxClipSeconds)
        Out = static_cast<int64_t>(value) * 1000;
    ReadInt(root, wxT("Effect"), Effect);
    ReadInt(root, wxT("Scale"), Scale);
    ReadFlag(root, wxT("ScaleToFit"), ScaleToFit);
    if (ReadNumber(root, wxT("MVolume"), value) && value >= 0 && value <= 100)
        MVolume = static_cast<int32_t>(value);
    ReadFlag(root, wxT("MKeepOriginal"), MKeepOriginal);
    return true;
}

// --- MMCIText ---

MMCIText::MMCIText(int width, int height) : slideWidth(width), slideHeight(height) { SetDefaults(); }

MMCIText::MMCIText(int width, int height, const wxString& xml) : slideWidth(width), slideHeight(height)
{
    SetDefaults();
    // The result is not needed: if the XML cannot be parsed, the defaults stay, sample text
    // included.
    FromXml(xml);
    SetDirty();
}

MMCIText::~MMCIText()
{
    // The saved picture goes with the frame, so whoever reads that file must be done before the
    // frame is deleted.
    if (!fileName.empty())
        unlink(fileName.utf8_str());
}

void MMCIText::SetDefaults()
{
    type = MM_TEXT;
    text = wxT("Some text here");
    alignment = 0;
    font = DefaultMovieFont();
    colour = *wxWHITE;
    bgColour = *wxBLACK;
    Duration = 5;
    SetDirty();
}

bool MMCIText::Prepare()
{
    if (renderNeeded)
        RenderImage();
    return true;
}

wxImage* MMCIText::GetDisplayImage()
{
    if (renderNeeded)
        Prepare();
    // Null when nothing could be drawn, as with a slide size that RenderImage refuses. The image
    // stays the frame's own and changes with the next drawing.
    return image.IsOk() ? &image : nullptr;
}

void MMCIText::SetFontStyle(int style)
{
    ApplyFontStyleBits(font, style);
    SetDirty();
}

int MMCIText::GetFontStyle() const { return FontStyleBits(font); }

void MMCIText::SetColor(const wxColour& value)
{
    colour = value;
    SetDirty();
}

void MMCIText::SetBGColor(const wxColour& value)
{
    bgColour = value;
    SetDirty();
}

wxString MMCIText::ToXml()
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("text"));
    AddNumber(root, wxT("Aligment"), alignment);
    AddNumber(root, wxT("Duration"), Duration);
    root->AddAttribute(wxT("Color"), ColourText(colour));
    root->AddAttribute(wxT("BGColor"), ColourText(bgColour));
    root->AddAttribute(wxT("FName"), font.GetFaceName());
    AddNumber(root, wxT("FStyle"), GetFontStyle());
    AddNumber(root, wxT("FSize"), font.GetPointSize());
    // The slide text is a child node, not an attribute, and FromXml takes the first text or CDATA
    // child as the whole text.
    root->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxEmptyString, text));
    return WriteDocument(root);
}

bool MMCIText::FromXml(const wxString& xml)
{
    wxXmlDocument document;
    wxXmlNode* root = ParseRoot(document, xml);
    if (!root)
        return false;
    ReadInt(root, wxT("Aligment"), alignment);
    ReadInt(root, wxT("Duration"), Duration);
    wxString value;
    if (root->GetAttribute(wxT("Color"), &value)) {
        wxColour parsed(value);
        if (parsed.IsOk())
            colour = parsed;
    }
    if (root->GetAttribute(wxT("BGColor"), &value)) {
        wxColour parsed(value);
        if (parsed.IsOk())
            bgColour = parsed;
    }
    // An unknown face is not passed on, so the default font remains usable on a system that lacks
    // the saved one.
    if (root->GetAttribute(wxT("FName"), &value) && !value.empty() && wxFontEnumerator::IsValidFacename(value))
        font.SetFaceName(value);
    long number = 0;
    if (ReadNumber(root, wxT("FStyle"), number))
        ApplyFontStyleBits(font, static_cast<int>(number));
    if (ReadNumber(root, wxT("FSize"), number) && number > 0 && number <= kMaxFontSize)
        font.SetPointSize(static_cast<int>(number));
    // Removes the sample text, so a slide saved without text comes back empty.
    text.clear();
    for (wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() == wxXML_TEXT_NODE || child->GetType() == wxXML_CDATA_SECTION_NODE) {
            text = child->GetContent();
            break;
        }
    }
    SetDirty();
    return true;
}

wxSize MMCIText::DrawTextLines(wxDC& dc, const wxString& text, int x, int y, int boxWidth, int boxHeight,
                               bool measureOnly, int alignment)
{
    wxArrayString lines;
    size_t start = 0;
    // Empty lines in the middle are kept, but a line break at the very end adds none: "a", two
    // breaks and "b" give three lines, while "a" and one break give one. Empty text gives no
    // lines.
    while (start < text.length() && lines.size() < kMaxTextLines) {
        size_t end = text.find(wxT('\n'), start);
        if (end == wxString::npos)
            end = text.length();
        lines.Add(text.Mid(start, end - start));
        start = end + 1;
    }
    int blockWidth = 0;
    int blockHeight = 0;
    for (const wxString& line : lines) {
        const wxSize extent = LineExtent(dc, line);
        blockWidth = std::max(blockWidth, extent.x);
        blockHeight += extent.y;
    }
    // Measuring returns the size of the text block, while drawing returns the box it was given.
    if (measureOnly)
        return wxSize(blockWidth, blockHeight);
    int top = y + (boxHeight - blockHeight - y) / 2;
    for (const wxString& line : lines) {
        const wxSize extent = LineExtent(dc, line);
        int left = x;
        if (alignment == 2)
            left = x + (boxWidth - extent.x);
        else if (alignment == 1)
            left = x + (boxWidth - extent.x) / 2;
        dc.DrawText(line, left, top);
        top += extent.y;
    }
    return wxSize(boxWidth, boxHeight);
}

void MMCIText::RenderImage()
{
    // renderNeeded stays set here, so the next request tries again.
    if (slideWidth <= 0 || slideHeight <= 0 || slideWidth > kMaxSlideSide || slideHeight > kMaxSlideSide)
        return;
    wxBitmap bitmap(slideWidth, slideHeight);
    {
        // The inner block ends the memory DC's life before the conversion, because the bitmap must
        // no longer be selected into a DC when its pixels are read.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(bgColour, wxBRUSHSTYLE_SOLID));
        dc.SetTextForeground(colour);
        dc.SetFont(font);
        dc.Clear();
        // Leaves 10 pixels free on each side: a 640 by 480 slide gets a box of 620 by 460.
        DrawTextLines(dc, text, 10, 10, slideWidth - 20, slideHeight - 20, false, alignment);
    }
    image = bitmap.ConvertToImage();
    renderNeeded = false;
}

bool MMCIText::SaveImageFile()
{
    RenderImage();
    // The name is made once and kept, so later saves overwrite the same file and the destructor
    // has a single file to remove.
    if (fileName.empty()) {
        // Made in the user's private folder with a name nobody can take first.
        const std::string folder = QnScratchFolder();
        if (folder.empty())
            return false;
        std::string pattern = folder + "MM_XXXXXX.jpg";
        // The 4 is the length of ".jpg", which must follow the six X characters directly. The call
        // creates the file and fills in the name; only the name is needed, so the descriptor is
        // closed and SaveFile opens the file again.
        const int descriptor = mkstemps(pattern.data(), 4);
        if (descriptor < 0)
            return false;
        close(descriptor);
        fileName = wxString::FromUTF8(pattern.c_str());
    }
    if (!image.IsOk())
        return false;
    image.SetOption(wxT("quality"), 100);
    bool saved;
    {
        wxLogNull quiet;
        saved = image.SaveFile(fileName, wxBITMAP_TYPE_JPEG);
    }
    saveNeeded = false;
    return saved;
}

// --- MMCITransition ---

MMCITransition::MMCITransition() { type = MM_TRANSITION; }

MMCITransition::MMCITransition(const wxString& xml)
{
    type = MM_TRANSITION;
    // The type is set outside the XML, so a frame whose XML cannot be parsed is still a transition
    // and keeps the values its members started with.
    FromXml(xml);
}

wxImage* MMCITransition::GetDisplayImage()
{
    auto* image = new wxImage(50, 50);
    image->Clear(0);
    return image;
}

wxString MMCITransition::ToXml()
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("transition"));
    AddNumber(root, wxT("Duration"), Duration);
    AddNumber(root, wxT("TType"), TType);
    return WriteDocument(root);
}

bool MMCITransition::FromXml(const wxString& xml)
{
    wxXmlDocument document;
    wxXmlNode* root = ParseRoot(document, xml);
    if (!root)
        return false;
    // The two values are read independently, so an unusable one does not stop the other from being
    // taken.
    ReadInt(root, wxT("Duration"), Duration);
    ReadInt(root, wxT("TType"), TType);
    return true;
}
