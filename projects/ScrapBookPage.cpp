/*
 * Shows one scrapbook page, lets the mouse select, move and resize its items, and turns the page
 * into XML and back. LoadPage or NewPage fills the state, edits change it and set modified, and
 * Render draws it into the bitmap target, which OnPaint, DrawOnDC and RenderBitmap then use. Item
 * boxes are kept in paper units; scale and the origin, refreshed by UpdateScale, convert between
 * those and window pixels. The page owns its items through raw pointers in drawing order, and
 * selection is null or points at one of them.
 */
#include "projects/ScrapBookPage.h"

#include <algorithm>
#include <cstring>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/XmlUtilities.h"
#include "views/NearestRegionScale.h"

namespace {

// Both are window pixels. OnLeftDown and HandleTest widen an item's box by the margin, and the
// band is measured inward from the widened edge, so a handle lies partly outside and partly inside
// the item.
const int HIT_MARGIN = 4;
const int HANDLE_BAND = 8;
// cairo's surfaces stop at 32767 pixels a side; the pixel count keeps a page bitmap below about 450 MB.
const int MAX_BITMAP_SIDE = 32000;
// Needed beside the side limit: 32000 by 32000 passes that one but holds 1024 million pixels.
const long long MAX_BITMAP_PIXELS = 150LL * 1000 * 1000;

wxImage ScaleNearest(const wxImage& picture, int width, int height)
{
    if (!picture.IsOk() || width < 1 || height < 1)
        return wxImage();
    return ScaleRegionNearest(picture, wxSize(width, height), wxRect(0, 0, width, height));
}

// A name from a file names an entry of its own folder only.
wxString PathInFolder(const wxString& folder, const wxString& name)
{
    if (!IsPlainFileName(name))
        return wxString();
    return wxFileName(folder, name).GetFullPath();
}

unsigned char Channel(const wxXmlNode* node, const wxChar* name)
{
    // Clamped before the cast, which would otherwise wrap: 300 becomes 255 here, not 44.
    return static_cast<unsigned char>(std::clamp(XmlGetIntProperty(node, name), 0L, 255L));
}

wxXmlNode* NewElement(const wxString& name) { return new wxXmlNode(wxXML_ELEMENT_NODE, name); }

void AddNumber(wxXmlNode* node, const wxString& name, long value)
{
    node->AddAttribute(name, wxString::Format(wxT("%ld"), value));
}

}  // namespace

wxBEGIN_EVENT_TABLE(ScrapBookPage, wxScrolledWindow) EVT_PAINT(ScrapBookPage::OnPaint)
    EVT_ERASE_BACKGROUND(ScrapBookPage::OnEraseBackground) EVT_CONTEXT_MENU(ScrapBookPage::OnContextMenu)
        EVT_SIZE(ScrapBookPage::OnSize)
    // Order matters: motion reaches the general handler only when the drag step lets it go on, a press
    // reaches it before the selection.
    EVT_MOTION(ScrapBookPage::OnMotion) EVT_MOUSE_EVENTS(ScrapBookPage::OnMouse)
        EVT_LEFT_DOWN(ScrapBookPage::OnLeftDown) wxEND_EVENT_TABLE()

            ScrapBookPage::ScrapBookPage(wxWindow* parent, wxWindowID id, const wxString& frames,
                const wxString& patterns, const wxString& clipart, const wxPoint& pos, const wxSize& size)
    : wxScrolledWindow(parent, id, pos, size, wxHSCROLL | wxVSCROLL, wxT("panel")), framesFolder(frames),
      patternsFolder(patterns), clipartFolder(clipart)
{
    // The system then leaves the window alone before a paint; OnPaint clears the area around the
    // page itself when clearBackground asks for it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
}

ScrapBookPage::~ScrapBookPage() { DeleteItems(); }

// Selection goes first because it points at one of the items deleted here.
void ScrapBookPage::DeleteItems()
{
    selection = nullptr;
    for (SBItem* item : items)
        delete item;
    items.clear();
}

// Returns -1 for a paper without size, so callers test for a scale above zero. FitSize works in
// whole pixels, which can make the two ratios differ slightly; the smaller one keeps both sides
// inside the fitted box.
float ScrapBookPage::ComputeScale(const wxSize& box) const
{
    if (paperWidth <= 0 || paperHeight <= 0)
        return -1.0f;
    const wxSize fitted = FitSize(paperWidth, paperHeight, box.x, box.y, true);
    const float sx = static_cast<float>(fitted.x) / static_cast<float>(paperWidth);
    const float sy = static_cast<float>(fitted.y) / static_cast<float>(paperHeight);
    return std::min(sx, sy);
}

void ScrapBookPage::UpdateScale()
{
    // The origin is worked out along with the scale, so mouse positions convert correctly even
    // before the next paint.
    scale = ComputeScale(GetClientSize());
    if (scale > 0.0f)
        UpdateOrigin(wxSize(static_cast<int>(static_cast<float>(paperWidth) * scale),
            static_cast<int>(static_cast<float>(paperHeight) * scale)));
}

// The flag applies to the next paint: without clear, OnPaint draws the page over the old one and
// leaves the surroundings untouched, which spares flicker during a drag.
void ScrapBookPage::Repaint(bool clear)
{
    if (clear)
        clearBackground = true;
    else
        clearBackground = false;
    Refresh(false);
}

// While LoadPage has refreshing switched off, a request to clear is remembered but no paint is
// asked for.
void ScrapBookPage::RepaintIfRefreshing(bool clear)
{
    if (refreshOnChange)
        Repaint(clear);
    else if (clear)
        clearBackground = true;
}

void ScrapBookPage::NewPage(const wxSize& paperSize)
{
    Reset();
    editable = true;
    // A size outside the limits is ignored and the previous paper size stays.
    if (paperSize.x > 0 && paperSize.y > 0 && paperSize.x <= MAX_PAPER_SIDE && paperSize.y <= MAX_PAPER_SIDE) {
        paperWidth = paperSize.x;
        paperHeight = paperSize.y;
    }
    UpdateScale();
    modified = true;
    Repaint(true);
}

void ScrapBookPage::Clear()
{
    Reset();
    Repaint(true);
}

// Paper size, modified and editable are left alone, so LoadPage and NewPage decide on them. A
// cache scale of -1 equals no scale Render accepts, which makes the tile and the frame pieces be
// built anew on next use.
void ScrapBookPage::Reset()
{
    DeleteItems();
    unshownImages.clear();
    framePicture = wxImage();
    frameName.clear();
    patternPicture = wxImage();
    patternName.clear();
    tileScale = -1.0f;
    frameScale = -1.0f;
    pageColour = *wxWHITE;
    dragMode = DRAG_NONE;
}

void ScrapBookPage::SetPageColour(const wxColour& colour)
{
    if (!editable)
        return;
    pageColour = colour;
    // A page has either a colour or a pattern, and SavePage prefers the pattern, so the pattern
    // must go for the colour to count.
    patternPicture = wxImage();
    patternName.clear();
    modified = true;
    clearBackground = true;
    RepaintIfRefreshing(true);
}

bool ScrapBookPage::SetPattern(const wxString& path)
{
    if (!editable)
        return false;
    // A picture that does not load also removes the current pattern, and the page falls back to
    // its colour.
    if (!LoadDecodablePicture(path, patternPicture)) {
        ClearPattern();
        return false;
    }
    // Just the file name is kept: it is what SavePage writes and what LoadPage looks up again in
    // the patterns folder.
    patternName = wxFileName(path).GetFullName();
    tileScale = -1.0f;
    modified = true;
    RepaintIfRefreshing(true);
    return true;
}

bool ScrapBookPage::SetFrame(const wxString& path)
{
    if (!editable)
        return false;
    if (!LoadDecodablePicture(path, framePicture)) {
        ClearFrame();
        return false;
    }
    frameName = wxFileName(path).GetFullName();
    // Without this DrawFrame would go on using the pieces cut from the previous picture, because
    // it compares nothing but the scale.
    frameScale = -1.0f;
    modified = true;
    RepaintIfRefreshing(true);
    return true;
}

void ScrapBookPage::ClearPattern()
{
    patternPicture = wxImage();
    patternName.clear();
    tileScale = -1.0f;
    modified = true;
    RepaintIfRefreshing(true);
}

void ScrapBookPage::ClearFrame()
{
    framePicture = wxImage();
    frameName.clear();
    frameScale = -1.0f;
    modified = true;
    RepaintIfRefreshing(true);
}

// Keeps the pointer and the items' selected flags in step, so one item at most is marked. Null
// clears the selection.
void ScrapBookPage::Select(SBItem* item)
{
    if (selection)
        selection->selected = false;
    selection = item;
    if (selection)
        selection->selected = true;
}

bool ScrapBookPage::AddImage(const wxString& path, int kind)
{
    if (!editable)
        return false;
    if (selection)
        selection->selected = false;
    // The box offered to the picture is a third of each paper side, rounded down: 333 by 233 on a
    // paper of 1000 by 700.
    auto* image = new SBImage(path, kind, paperWidth / 3, paperHeight / 3);
    // The old item has lost its mark already, so a picture that fails to load leaves nothing
    // selected.
    if (!image->IsOk()) {
        delete image;
        selection = nullptr;
        return false;
    }
    items.push_back(image);
    Select(image);
    modified = true;
    RepaintIfRefreshing(false);
    return true;
}

bool ScrapBookPage::AddText(
    const wxString& face, int size, bool bold, bool italic, bool underline, int alignment, const wxColour& colour)
{
    if (!editable)
        return false;
    if (selection)
        selection->selected = false;
    // Without a usable scale the text starts at 1.0; OnSize hands it the real one once there is
    // one.
    auto* text = new SBText(face, size, scale > 0 ? scale : 1.0f, bold, italic, underline, alignment, colour,
        paperWidth / 4, paperHeight / 4);
    items.push_back(text);
    Select(text);
    modified = true;
    RepaintIfRefreshing(false);
    return true;
}

SBText* ScrapBookPage::GetSelectedText() const
{
    return selection && selection->GetType() == SBTYPE_TEXT ? static_cast<SBText*>(selection) : nullptr;
}

// The common path of the text setters. With a picture or nothing selected they change nothing and
// leave modified as it was.
template <typename Edit> void ScrapBookPage::EditText(Edit edit)
{
    if (SBText* text = GetSelectedText()) {
        edit(*text);
        modified = true;
        RepaintIfRefreshing(false);
    }
}

void ScrapBookPage::SetText(const wxString& value)
{
    EditText([&](SBText& text) { text.SetString(value); });
}

void ScrapBookPage::SetFaceName(const wxString& face)
{
    EditText([&](SBText& text) { text.SetFaceName(face); });
}

void ScrapBookPage::SetFontSize(int size)
{
    EditText([&](SBText& text) { text.SetSize(size, scale > 0 ? scale : 1.0f); });
}

void ScrapBookPage::SetBold(bool on)
{
    EditText([&](SBText& text) { text.SetBold(on); });
}

void ScrapBookPage::SetItalic(bool on)
{
    EditText([&](SBText& text) { text.SetItalic(on); });
}

void ScrapBookPage::SetUnderline(bool on)
{
    EditText([&](SBText& text) { text.SetUnderline(on); });
}

void ScrapBookPage::SetAlignment(int alignment)
{
    EditText([&](SBText& text) { text.SetAlignment(alignment); });
}

void ScrapBookPage::SetTextColour(const wxColour& colour)
{
    EditText([&](SBText& text) { text.SetColour(colour); });
}

bool ScrapBookPage::BringToFront()
{
    if (!editable || !selection)
        return false;
    // Vector order is drawing order, so the last item lies on top. Erasing moves just the pointer
    // and the item lives on. The selection has to be in the vector, because erase cannot take the
    // end iterator that a failed find returns.
    items.erase(std::find(items.begin(), items.end(), selection));
    items.push_back(selection);
    modified = true;
    Repaint(false);
    return true;
}

bool ScrapBookPage::SendToBack()
{
    if (!editable || !selection)
        return false;
    items.erase(std::find(items.begin(), items.end(), selection));
    // First in the vector means drawn first, beneath the others, and found last by a click.
    items.insert(items.begin(), selection);
    modified = true;
    Repaint(false);
    return true;
}

bool ScrapBookPage::DeleteSelected()
{
    if (!editable || !selection)
        return false;
    // Taken out of the vector before it is deleted, so no dangling pointer is left for Render to
    // draw.
    items.erase(std::find(items.begin(), items.end(), selection));
    delete selection;
    selection = nullptr;
    modified = true;
    Repaint(true);
    return true;
}

bool ScrapBookPage::SavePage(wxXmlNode* page)
{
    // RemoveChild merely detaches a node, so it has to be deleted as well. The attributes of the
    // page element itself are kept.
    while (wxXmlNode* child = page->GetChildren()) {
        page->RemoveChild(child);
        delete child;
    }
    wxXmlNode* last = nullptr;
    // Inserting after the last node saves AddChild's walk along the child list for each element.
    auto append = [page, &last](wxXmlNode* child) {
        if (last)
            page->InsertChildAfter(child, last);
        else
            page->AddChild(child);
        last = child;
    };
    // The paper goes first because LoadPage derives the scale from it and hands that scale to the
    // Text elements that follow.
    wxXmlNode* paper = NewElement(wxT("PaperSize"));
    AddNumber(paper, wxT("Width"), paperWidth);
    AddNumber(paper, wxT("Height"), paperHeight);
    append(paper);
    if (HasPattern()) {
        wxXmlNode* pattern = NewElement(wxT("PagePattern"));
        pattern->AddAttribute(wxT("Name"), patternName);
        append(pattern);
    } else {
        wxXmlNode* colour = NewElement(wxT("PageColor"));
        AddNumber(colour, wxT("Red"), pageColour.Red());
        AddNumber(colour, wxT("Green"), pageColour.Green());
        AddNumber(colour, wxT("Blue"), pageColour.Blue());
        append(colour);
    }
    if (HasFrame()) {
        wxXmlNode* frame = NewElement(wxT("PageFrame"));
        frame->AddAttribute(wxT("Name"), frameName);
        append(frame);
    }
    // Puts the pictures that could not be shown back between the items. The stored number tells
    // how many shown items came before: with two items and an entry at 1, the order is item 0, the
    // entry, item 1. The loop runs one past the last item so that an entry at 2 is written too.
    auto unshown = unshownImages.begin();
    for (size_t i = 0; i <= items.size(); ++i) {
        // The page tree takes ownership of what it is given, so it gets a copy and the next save
        // still has the node.
        for (; unshown != unshownImages.end() && unshown->first <= i; ++unshown)
            append(new wxXmlNode(*unshown->second));
        if (i < items.size())
            append(items[i]->ToXml());
    }
    return true;
}

// Replaces the page's content with that of the element; a null element gives an empty page. A null
// folder keeps the current images folder, and a page without a valid PaperSize keeps the previous
// paper.
bool ScrapBookPage::LoadPage(const wxXmlNode* page, const wxString* folder, bool makeEditable, bool repaint)
{
    if (folder)
        imagesFolder = *folder;
    // Open for editing during the load, whatever the caller asked for: SetPattern and SetFrame
    // refuse to work on a page that is not editable. The requested value is set at the end.
    editable = true;
    Reset();
    // The setters used below mark the page as modified; loading is no edit, so the old value is
    // put back afterwards.
    const bool wasModified = modified;
    refreshOnChange = false;
    for (const wxXmlNode* child = page ? page->GetChildren() : nullptr; child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = child->GetName();
        if (name == wxT("PaperSize")) {
            const long width = XmlGetIntProperty(child, wxT("Width"));
            const long height = XmlGetIntProperty(child, wxT("Height"));
            // A paper of no size would divide by zero; a huge one could not be drawn.
            if (width > 0 && height > 0 && width <= MAX_PAPER_SIDE && height <= MAX_PAPER_SIDE) {
                paperWidth = static_cast<int>(width);
                paperHeight = static_cast<int>(height);
            }
            // Done at once, since texts read after this element are built with the new scale.
            UpdateScale();
        } else if (name == wxT("PagePattern")) {
            const wxString path = PathInFolder(patternsFolder, child->GetAttribute(wxT("Name")));
            if (path.IsEmpty())
                ClearPattern();
            else
                SetPattern(path);
        } else if (name == wxT("PageColor")) {
            // Assigned directly because SetPageColour would drop a pattern read before it.
            pageColour
                = wxColour(Channel(child, wxT("Red")), Channel(child, wxT("Green")), Channel(child, wxT("Blue")));
        } else if (name == wxT("PageFrame")) {
            const wxString path = PathInFolder(framesFolder, child->GetAttribute(wxT("Name")));
            if (path.IsEmpty())
                ClearFrame();
            else
                SetFrame(path);
        } else if (name == wxT("Text")) {
            auto* text = new SBText(child, scale > 0 ? scale : 1.0f);
            if (text->IsOk())
                items.push_back(text);
            else
                delete text;
        } else if (name == wxT("Image") || name == wxT("Clipart")) {
            auto* image = new SBImage(name == wxT("Image") ? imagesFolder : clipartFolder, child);
            if (image->IsOk()) {
                items.push_back(image);
            } else {
                delete image;
                // Remembers the element with the number of items shown so far, so SavePage can
                // write it back in place and a missing picture file does not remove it from the
                // document. It is copied because the child belongs to the caller's tree.
                unshownImages.emplace_back(items.size(), std::make_unique<wxXmlNode>(*child));
            }
        }
    }
    modified = wasModified;
    clearBackground = true;
    if (repaint)
        Refresh(false);
    editable = makeEditable;
    refreshOnChange = true;
    return true;
}

void ScrapBookPage::ComposeBackground(wxImage& picture, float atScale)
{
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    unsigned char* out = picture.GetData();
    // Render fills a plain page itself, so this branch serves a coloured page with a frame. One
    // row is written pixel by pixel and then copied to the rows below.
    if (!HasPattern()) {
        const unsigned char rgb[3] = {pageColour.Red(), pageColour.Green(), pageColour.Blue()};
        for (int i = 0; i < width; ++i)
            std::memcpy(out + static_cast<size_t>(i) * 3, rgb, 3);
        for (int j = 1; j < height; ++j)
            std::memcpy(out + static_cast<size_t>(j) * width * 3, out, static_cast<size_t>(width) * 3);
        return;
    }
    // The tile is kept for as long as the scale stays the same. A new pattern does not show in
    // this test, which is why SetPattern sets tileScale to -1.
    if (tileScale != atScale || !tile.IsOk()) {
        // A tile that would come to 0 pixels is kept at one, so the page is still covered.
        const int tw = std::max(1, static_cast<int>(static_cast<float>(patternPicture.GetWidth()) * atScale));
        const int th = std::max(1, static_cast<int>(static_cast<float>(patternPicture.GetHeight()) * atScale));
        tile = ScaleNearest(patternPicture, tw, th);
        tileScale = atScale;
    }
    const int tw = tile.GetWidth();
    const int th = tile.GetHeight();
    const unsigned char* source = tile.GetData();
    // Rows from the page's top-left corner, each row made of whole tiles and a cut last one.
    for (int j = 0; j < height; ++j) {
        // Tile rows repeat down the page: with a tile 25 high, row 30 takes tile row 5. Across a
        // width of 120, a tile 50 wide is copied as 50, 50 and 20 pixels.
        const unsigned char* sourceRow = source + static_cast<size_t>(j % th) * tw * 3;
        unsigned char* row = out + static_cast<size_t>(j) * width * 3;
        for (int i = 0; i < width; i += tw)
            std::memcpy(row + static_cast<size_t>(i) * 3, sourceRow, static_cast<size_t>(std::min(tw, width - i)) * 3);
    }
}

// The frame picture holds a corner in its left half and a stretch of edge in its right half. Both
// are drawn for the top left and the top side; turning them gives the other three corners and
// sides.
void ScrapBookPage::DrawFrame(wxDC& dc, int width, int height, float atScale)
{
    if (!HasFrame())
        return;
    if (frameScale != atScale) {
        framePieces = BitmapFrame();
        // Set before the size test below, so a frame too small to draw is remembered as empty
        // pieces and not tried again at this scale.
        frameScale = atScale;
        // A picture of 400 by 200 at scale 0.5 comes to 200 by 100, halved to 100 by 50, which
        // gives a corner and an edge of 50 by 50 each. An odd width such as 75 is raised to 76 so
        // that both pieces are equally wide.
        int halfWidth = static_cast<int>(static_cast<float>(framePicture.GetWidth()) * atScale) / 2;
        if (halfWidth % 2)
            ++halfWidth;
        const int pieceHeight = static_cast<int>(static_cast<float>(framePicture.GetHeight()) * atScale) / 2;
        const int pieceWidth = halfWidth / 2;
        // Pieces of no pixels draw nothing rather than stall the edge loops.
        if (pieceWidth >= 1 && pieceHeight >= 1) {
            const wxImage both = ScaleNearest(framePicture, halfWidth, pieceHeight);
            const wxImage corner = both.GetSubImage(wxRect(0, 0, pieceWidth, pieceHeight));
            const wxImage edge = both.GetSubImage(wxRect(pieceWidth, 0, halfWidth - pieceWidth, pieceHeight));
            framePieces.pieces[BitmapFrame::LEFTTOP] = wxBitmap(corner);
            // Rotate90 with true turns clockwise, which takes the top left corner to the top
            // right; the other direction takes it to the bottom left.
            framePieces.pieces[BitmapFrame::RIGHTTOP] = wxBitmap(corner.Rotate90(true));
            framePieces.pieces[BitmapFrame::LEFTBOTTOM] = wxBitmap(corner.Rotate90(false));
            framePieces.pieces[BitmapFrame::RIGHTBOTTOM] = wxBitmap(corner.Rotate180());
            framePieces.pieces[BitmapFrame::TOP] = wxBitmap(edge);
            framePieces.pieces[BitmapFrame::RIGHT] = wxBitmap(edge.Rotate90(true));
            framePieces.pieces[BitmapFrame::LEFT] = wxBitmap(edge.Rotate90(false));
            framePieces.pieces[BitmapFrame::BOTTOM] = wxBitmap(edge.Rotate180());
        }
    }
    DrawBitmapFrame(dc, 0, 0, width, height, framePieces, wxNullColour);
}

// The result shares its pixels with target. It is invalid when Render refuses the scale or a
// bitmap cannot be made, so callers have to test it.
wxBitmap ScrapBookPage::RenderBitmap(float atScale)
{
    if (!Render(atScale))
        return wxBitmap();
    return target;
}

bool ScrapBookPage::Render(float atScale)
{
    // Written as a negation so that a scale that is not a number is refused too.
    if (!(atScale > 0.0f))
        return false;
    // The limits are tested before the conversion to int, which has no defined result for a value
    // out of range. The product is taken in single precision as in UpdateScale, so both cut off to
    // the same pixel size.
    const double w = static_cast<double>(static_cast<float>(paperWidth) * atScale);
    const double h = static_cast<double>(static_cast<float>(paperHeight) * atScale);
    if (w < 1 || h < 1 || w > MAX_BITMAP_SIDE || h > MAX_BITMAP_SIDE || w * h > MAX_BITMAP_PIXELS)
        return false;
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    // A plain page is filled with its colour: writing it costs less than copying a bitmap of it.
    const bool plain = !HasPattern() && !HasFrame();
    const wxBitmap* backdrop = plain ? nullptr : &KeptBackground(width, height, atScale);
    if (backdrop && !backdrop->IsOk())
        return false;
    const int depth = backdrop ? backdrop->GetDepth() : 24;
    // The last page is drawn over whole, so it is drawn into again: a new bitmap would be cleared only to be
    // covered. One still held elsewhere is copied by the memory DC first, so the holder keeps its pixels.
    if (!target.IsOk() || target.GetSize() != wxSize(width, height) || target.GetDepth() != depth)
        target = wxBitmap(width, height, depth);
    if (!target.IsOk())
        return false;
    wxMemoryDC dc(target);
    if (backdrop) {
        dc.DrawBitmap(*backdrop, 0, 0, false);
    } else {
        dc.SetBackground(wxBrush(wxColour(pageColour.Red(), pageColour.Green(), pageColour.Blue())));
        dc.Clear();
    }
    // Vector order, so later items cover earlier ones.
    for (SBItem* item : items)
        item->Draw(dc, atScale);
    return true;
}

const wxBitmap& ScrapBookPage::KeptBackground(int width, int height, float atScale)
{
    // Held references to the pattern and frame pictures: a new picture is never the same object.
    if (background.bitmap.IsOk() && background.size == wxSize(width, height) && background.scale == atScale &&
        background.colour == pageColour && background.pattern.IsSameAs(patternPicture) &&
        background.frame.IsSameAs(framePicture))
        return background.bitmap;
    // Emptied first: when a step below fails, the caller gets an invalid bitmap, and Render
    // reports false instead of drawing an outdated background. The key fields are filled in after
    // success alone.
    background = KeptPageBackground();
    wxImage picture;
    if (!picture.Create(width, height, false))
        return background.bitmap;
    ComposeBackground(picture, atScale);
    wxBitmap bitmap(picture);
    if (!bitmap.IsOk())
        return background.bitmap;
    {
        // The block ends this DC before the bitmap is stored and drawn from.
        wxMemoryDC dc(bitmap);
        DrawFrame(dc, width, height, atScale);
    }
    background.bitmap = bitmap;
    background.size = wxSize(width, height);
    background.scale = atScale;
    background.colour = pageColour;
    background.pattern = patternPicture;
    background.frame = framePicture;
    return background.bitmap;
}

bool ScrapBookPage::DrawOnDC(wxDC& dc, float atScale)
{
    if (!Render(atScale))
        return false;
    dc.DrawBitmap(target, 0, 0, false);
    return true;
}

bool ScrapBookPage::SaveImage(const wxString& path)
{
    // At scale 1 a paper unit is a pixel. The page is rendered afresh, so a selection frame that
    // OnPaint drew into target does not reach the file.
    const wxBitmap bitmap = RenderBitmap(1.0f);
    if (!bitmap.IsOk())
        return false;
    wxLogNull quiet;
    // The image format follows from the extension of the path.
    return bitmap.ConvertToImage().SaveFile(path);
}

void ScrapBookPage::UpdateOrigin(const wxSize& picture)
{
    const wxSize client = GetClientSize();
    // A picture 600 wide in a client area of 800 starts at 100; one that is as wide or wider
    // starts at 0.
    originX = client.x > picture.x ? (client.x - picture.x) / 2 : 0;
    originY = client.y > picture.y ? (client.y - picture.y) / 2 : 0;
}

void ScrapBookPage::OnPaint(wxPaintEvent&)
{
    // Created even when nothing gets drawn, because a paint handler without a paint DC can be
    // called again and again on some platforms.
    wxPaintDC dc(this);
    if (!(scale > 0.0f))
        return;
    if (!Render(scale))
        return;
    if (selection) {
        // The frame goes straight into target, which the next Render draws over whole.
        wxMemoryDC memory(target);
        const wxRect rect = selection->GetRect(scale);
        DrawFrameRect(memory, rect.x, rect.y, rect.width, rect.height, selection->GetType() != SBTYPE_TEXT);
    }
    UpdateOrigin(target.GetSize());
    if (clearBackground) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
    }
    dc.DrawBitmap(target, originX, originY, false);
    // Back to the default, so a paint the system asks for, after the window was uncovered for
    // instance, clears the surroundings too.
    clearBackground = true;
}

void ScrapBookPage::OnEraseBackground(wxEraseEvent&) { }

// Handled without Skip, so the event does not travel on to the parent window.
void ScrapBookPage::OnContextMenu(wxContextMenuEvent&) { }

void ScrapBookPage::OnSize(wxSizeEvent&)
{
    UpdateScale();
    if (scale > 0.0f) {
        // Texts are told the new scale here; the other items get it when they are drawn.
        for (SBItem* item : items)
            if (item->GetType() == SBTYPE_TEXT)
                static_cast<SBText*>(item)->ApplyScale(scale);
    }
    Repaint(true);
}

void ScrapBookPage::OnMouse(wxMouseEvent& event)
{
    if (event.LeftIsDown()) {
        // The press is the point from which the first drag step is measured.
        anchorX = event.GetX();
        anchorY = event.GetY();
    } else {
        dragMode = DRAG_NONE;
        SetCursor(wxCursor(wxCURSOR_ARROW));
    }
    // Without this the press would not reach OnLeftDown, which follows in the event table.
    event.Skip();
}

void ScrapBookPage::OnLeftDown(wxMouseEvent& event)
{
    if (!editable) {
        event.Skip();
        return;
    }
    if (!(scale > 0.0f))
        return;
    const wxPoint point(event.GetX() - originX, event.GetY() - originY);
    // Searched from the end, so of overlapping items the topmost one is taken.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        wxRect rect = (*it)->GetRect(scale);
        rect.Inflate(HIT_MARGIN);
        if (!rect.Contains(point))
            continue;
        // A press on the item already selected tells the parent nothing; it may be the start of a
        // drag.
        if (*it == selection)
            return;
        Select(*it);
        Repaint(false);
        // A text is announced with a different event from the other items. Posting queues a copy,
        // so the parent handles it after this method has finished.
        wxCommandEvent changed(
            selection->GetType() == SBTYPE_TEXT ? EVT_PROJECT_PAGE_CHANGED : EVT_PROJECT_ITEM_CHANGED, 0);
        if (GetParent())
            wxPostEvent(GetParent(), changed);
        return;
    }
    // The press hit no item. The event is queued, so by the time the parent sees it the selection
    // below has been cleared.
    wxCommandEvent changed(EVT_PROJECT_ITEM_CHANGED, 0);
    if (GetParent())
        wxPostEvent(GetParent(), changed);
    for (SBItem* item : items)
        item->selected = false;
    selection = nullptr;
    Repaint(true);
}

// Tells what a drag from this page point does: one or two edge bits, or a move. The point is not
// tested against the box; OnLeftDown has already dropped the selection when a press missed the
// items.
int ScrapBookPage::HandleTest(const wxPoint& point)
{
    if (!selection || !(scale > 0.0f))
        return DRAG_NONE;
    wxRect rect = selection->GetRect(scale);
    rect.Inflate(HIT_MARGIN);
    int mode = 0;
    if (selection->GetType() != SBTYPE_TEXT) {
        // For a box at 50 that is 100 wide, the widened one starts at 46 with width 108: from 145
        // on the right edge is grabbed, up to 54 the left one. Texts have no handles and can just
        // be moved.
        if (rect.x + rect.width - 1 - point.x <= HANDLE_BAND)
            mode |= DRAG_RIGHT;
        if (point.x - rect.x <= HANDLE_BAND)
            mode |= DRAG_LEFT;
        if (rect.y + rect.height - 1 - point.y <= HANDLE_BAND)
            mode |= DRAG_BOTTOM;
        if (point.y - rect.y <= HANDLE_BAND)
            mode |= DRAG_TOP;
    }
    if (mode == 0) {
        mode = DRAG_MOVE;
        SetCursor(wxCursor(wxCURSOR_CROSS));
    }
    return mode;
}

void ScrapBookPage::OnMotion(wxMouseEvent& event)
{
    if (!editable || !event.LeftIsDown()) {
        // A released button or a page closed for editing ends the drag, so the next one chooses
        // its handle anew.
        dragMode = DRAG_NONE;
        event.Skip();
        return;
    }
    DragStep(event.GetPosition());
}

void ScrapBookPage::DragStep(const wxPoint& position)
{
    if (dragMode == DRAG_NONE) {
        // The handle is chosen at the first step and kept, so an edge passing under the pointer
        // does not change the kind of drag.
        dragMode = HandleTest(wxPoint(position.x - originX, position.y - originY));
        if (dragMode == DRAG_NONE) {
            anchorX = position.x;
            anchorY = position.y;
            return;
        }
    }
    if (!selection || !(scale > 0.0f))
        return;
    // Window pixels become paper units: 30 pixels at scale 0.5 are 60 units.
    const int dx = static_cast<int>(static_cast<float>(position.x - anchorX) / scale);
    const int dy = static_cast<int>(static_cast<float>(position.y - anchorY) / scale);
    // The anchor advances even when the step is refused below, so the next step measures its own
    // motion alone.
    anchorX = position.x;
    anchorY = position.y;
    // Worked on as copies, so a refused step leaves the item as it was.
    int x = selection->x;
    int y = selection->y;
    int width = selection->width;
    int height = selection->height;
    if (dragMode == DRAG_MOVE) {
        x += dx;
        y += dy;
    } else {
        if (dragMode & DRAG_LEFT) {
            // Position and size change by opposite amounts to hold the right edge: x 100 with
            // width 200 and dx 20 becomes 120 and 180, still ending at 300.
            x += dx;
            width -= dx;
        }
        if (dragMode & DRAG_RIGHT)
            width += dx;
        if (dragMode & DRAG_TOP) {
            y += dy;
            height -= dy;
        }
        if (dragMode & DRAG_BOTTOM)
            height += dy;
    }
    // Ten window pixels expressed in paper units, 20 at scale 0.5, so that an item stays large
    // enough to grab.
    const float minimum = 10.0f / scale;
    auto fits = [&] {
        return x >= 0 && y >= 0 && x + width - 1 <= paperWidth && y + height - 1 <= paperHeight
            && static_cast<float>(width) >= minimum && static_cast<float>(height) >= minimum;
    };
    if (!fits())
        return;
    const SBItem& old = *selection;
    // Just this type keeps its proportions; the other resizable items can be stretched freely.
    if (dragMode != DRAG_MOVE && selection->GetType() == SBTYPE_IMAGE && old.width > 0 && old.height > 0) {
        // The ratio is single precision, the division double: 400 by 300 widened to 440 gives 329.
        const double ratio = static_cast<float>(old.width) / static_cast<float>(old.height);
        // The opposite edge stays where it was, and the corrected size must still fit the paper.
        if (width != old.width) {
            height = static_cast<int>(width / ratio);
            // With old.y 100 and height 300, a new height of 329 puts y at 71 and the bottom stays
            // at 400.
            if (dragMode & DRAG_TOP)
                y = old.y + old.height - height;
        } else if (height != old.height) {
            width = static_cast<int>(height * ratio);
            if (dragMode & DRAG_LEFT)
                x = old.x + old.width - width;
        }
        // Tested again because the derived side may now cross the paper's edge or fall below the
        // minimum.
        if (!fits())
            return;
    }
    selection->x = x;
    selection->y = y;
    selection->width = width;
    selection->height = height;
    modified = true;
    Repaint(false);
}
