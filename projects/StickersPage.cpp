/*
 * Edits one sticker design in a window and shows either the single label or the whole sheet of
 * labels. Photo position, items and sticker size are held in unscaled sticker pixels; the view
 * scale turns them into window pixels when painting, and mouse movement is divided by it on the
 * way back. Both views draw through RenderSticker, which can also render for the printer without
 * editing marks. Painting in edit mode stores where the sticker was centred, and mouse handling
 * relies on that origin. Edits go through the selection, mark the design as modified and ask for a
 * repaint. A stock has to be applied before there is a sticker size to fit, draw or drag within.
 */
#include "projects/StickersPage.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "app/common/BoundedXmlLoad.h"
#include "app/common/FileOperations.h"
#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SafeFileReplace.h"
#include "app/common/XmlUtilities.h"
#include "views/NearestRegionScale.h"

// One handler receives all mouse events, so OnMouse itself has to tell presses, movement and
// releases apart.
wxBEGIN_EVENT_TABLE(StickersPage, wxScrolledWindow)
    EVT_PAINT(StickersPage::OnPaint)
    EVT_SIZE(StickersPage::OnSize)
    EVT_MOUSE_EVENTS(StickersPage::OnMouse)
    EVT_ERASE_BACKGROUND(StickersPage::OnEraseBackground)
    EVT_CONTEXT_MENU(StickersPage::OnContextMenu)
wxEND_EVENT_TABLE()

namespace {

// The move mode is a whole value, not a set of edge bits: 22 contains the bits 2 and 4. Compare it
// for equality before testing edges, or a move would also resize. Edge combinations reach at most
// 15, so they cannot be mistaken for it.
constexpr int kMoveMode = 22;
constexpr int kLeftEdge = 1;
constexpr int kRightEdge = 2;
constexpr int kTopEdge = 4;
constexpr int kBottomEdge = 8;

// Drops the fraction and keeps the cast defined for values outside int. Too large gives INT_MAX,
// while too small or not a number gives 0, because the negated comparisons are also true for NaN.
int Truncated(double value)
{
    if (!(value > INT_MIN) || !(value < INT_MAX))
        return value > 0 ? INT_MAX : 0;
    return static_cast<int>(value);
}

// Thousandths of an inch in pixels at the resolution.
int ToPixels(int thousandths, int ppi)
{
    return Truncated(static_cast<double>(thousandths) / 1000.0 * ppi);
}

// Wraps a number from a file into 0 to 255. The second modulo is needed because % keeps the sign
// in C++: -1 gives -1, then 255, and 300 gives 44.
int ChannelModulo(long value)
{
    return static_cast<int>(((value % 256) + 256) % 256);
}

// Matters where long has 64 bits; a plain cast could turn a huge length into a negative one.
int32_t ClampedInt(long value)
{
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

StickersPage::StickersPage(wxWindow* parent, wxWindowID id, const wxString& clipartRoot,
                           const wxString& templateFolder, const wxPoint& position, const wxSize& size)
    : wxScrolledWindow(parent, id, position, size, wxHSCROLL | wxVSCROLL, wxT("panel")),
      clipartRoot(clipartRoot),
      templateFolder(templateFolder)
{
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
}

// The page owns its items through raw pointers, so an item taken out of the list must be deleted
// or put back.
StickersPage::~StickersPage()
{
    for (SBItem* item : items)
        delete item;
}

wxSize StickersPage::GetScreenPPI() const
{
    // wxClientDC wants a non-const window, hence the cast; nothing is drawn. A side reported as
    // zero or less falls back to 96, so sizes computed from it do not collapse to nothing.
    wxClientDC dc(const_cast<StickersPage*>(this));
    const wxSize ppi = dc.GetPPI();
    return wxSize(ppi.x > 0 ? ppi.x : 96, ppi.y > 0 ? ppi.y : 96);
}

// Empties the design but keeps the stock, sticker size, overlay and view scale, and does not touch
// the modified mark, which callers set themselves.
void StickersPage::Clear(bool repaint)
{
    // Dropped before the items are deleted, so it never points at a freed one.
    selection = nullptr;
    for (SBItem* item : items)
        delete item;
    items.clear();
    photo = wxImage();
    photoPath.clear();
    photoPosition = wxPoint(0, 0);
    zoom = 1.0f;
    stickerColour = *wxWHITE;
    dragMode = 0;
    if (repaint)
        Refresh();
}

// Makes a stock current and derives what depends on it: the full print range, the sticker size in
// screen pixels and the overlay picture. The view scale is not updated here, so callers follow
// with FitViewScale.
void StickersPage::ApplyTemplate(const StickerTemplate& newStock)
{
    stock = newStock;
    printFrom = 1;
    // Labels are numbered from 1, so a stock of 3 columns and 10 rows gets the range 1 to 30.
    printTo = stock.LabelCount();
    const wxSize ppi = GetScreenPPI();
    // A width of 2625 at 96 pixels per inch gives 2.625 x 96 = 252 pixels. Sizes that are not
    // positive become 0, which the fitting and preview code treats as no sticker.
    stickerWidth = stock.Width > 0 ? ToPixels(stock.Width, ppi.x) : 0;
    stickerHeight = stock.Height > 0 ? Truncated(ppi.y * (static_cast<double>(stock.Height) / 1000.0)) : 0;
    // Reset first, so a stock without a readable overlay does not keep the previous stock's
    // picture.
    overlay = wxImage();
    // The overlay is a file of the template folder, never elsewhere.
    if (IsPlainFileName(stock.Template)) {
        wxLogNull quiet;
        overlay.LoadFile(JoinPath(templateFolder, stock.Template), wxBITMAP_TYPE_ANY);
    }
}

// Derives the view scale from the area, leaving the old scale in place when the sticker or the
// fitted size is empty.
void StickersPage::FitViewScale(const wxSize& area, bool reduceOnly)
{
    if (stickerWidth <= 0 || stickerHeight <= 0)
        return;
    const wxSize fitted = FitSize(stickerWidth, stickerHeight, area.x, area.y, reduceOnly);
    if (fitted.x <= 0 || fitted.y <= 0)
        return;
    // The fitted sides are whole pixels, so their ratios can differ slightly. The smaller one
    // keeps both sides within the fitted size.
    viewScale = std::min(static_cast<float>(fitted.y) / static_cast<float>(stickerHeight),
                         static_cast<float>(fitted.x) / static_cast<float>(stickerWidth));
}

void StickersPage::NewProject(const StickerTemplate& newStock)
{
    Clear();
    unreadablePath.clear();
    ApplyTemplate(newStock);
    FitViewScale(GetClientSize(), true);
    // A new design counts as unsaved from the start.
    modified = true;
    Refresh();
}

// Replaces the design with the one in the file and returns whether the file could be parsed. On
// failure the design stays empty. A missing file returns false as well, but is not remembered as
// unreadable, so saving to that path remains possible.
bool StickersPage::LoadProject(const wxString& path)
{
    Clear();
    unreadablePath.clear();
    wxXmlDocument document;
    bool parsed = false;
    if (wxFileName::FileExists(path)) {
        wxLogNull quiet;
        parsed = LoadXmlFileBounded(document, path);
        if (!parsed)
            unreadablePath = path;
    }
    if (parsed) {
        // Elements are applied in file order. StickerSize has to come before the texts, because it
        // sets the view scale they are built with; SaveProject writes it first.
        for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
            if (child->GetType() != wxXML_ELEMENT_NODE)
                continue;
            const wxString name = child->GetName();
            if (name == wxT("StickerSize")) {
                StickerTemplate t;
                t.Width = ClampedInt(XmlGetIntProperty(child, wxT("Width")));
                t.Height = ClampedInt(XmlGetIntProperty(child, wxT("Height")));
                t.Columns = ClampedInt(XmlGetIntProperty(child, wxT("Columns")));
                t.Rows = ClampedInt(XmlGetIntProperty(child, wxT("Rows")));
                t.SpaceH = ClampedInt(XmlGetIntProperty(child, wxT("SpaceH")));
                t.SpaceV = ClampedInt(XmlGetIntProperty(child, wxT("SpaceV")));
                t.MarginLeft = ClampedInt(XmlGetIntProperty(child, wxT("MarginLeft")));
                t.MarginTop = ClampedInt(XmlGetIntProperty(child, wxT("MarginTop")));
                t.Template = child->GetAttribute(wxT("Template"), wxString());
                ApplyTemplate(t);
                FitViewScale(GetClientSize(), true);
            } else if (name == wxT("StickerColor")) {
                stickerColour = wxColour(ChannelModulo(XmlGetIntProperty(child, wxT("Red"))),
                                         ChannelModulo(XmlGetIntProperty(child, wxT("Green"))),
                                         ChannelModulo(XmlGetIntProperty(child, wxT("Blue"))));
            } else if (name == wxT("Image")) {
                photoPath = child->GetAttribute(wxT("Path"), wxString());
                {
                    wxLogNull quiet;
                    if (photoPath.empty() || !photo.LoadFile(photoPath, wxBITMAP_TYPE_ANY))
                        photo = wxImage();
                }
                // A zoom from the file stays in the slider's range: 0 would draw nothing and a huge one
                // would ask for a picture no memory holds.
                zoom = std::clamp(static_cast<float>(XmlGetFloatProperty(child, wxT("Zoom"))), kMinZoom, kMaxZoom);
                photoPosition = wxPoint(ClampedInt(XmlGetIntProperty(child, wxT("PosX"))),
                                        ClampedInt(XmlGetIntProperty(child, wxT("PosY"))));
            } else if (name == wxT("Text")) {
                auto* text = new SBText(child, viewScale > 0 ? viewScale : 1.0f);
                // The page takes ownership only of items that were read properly; others are
                // deleted at once and never reach the list.
                if (text->IsOk())
                    items.push_back(text);
                else
                    delete text;
            } else if (name == wxT("Clipart")) {
                auto* clipart = new SBImage(clipartRoot, child);
                if (clipart->IsOk())
                    items.push_back(clipart);
                else
                    delete clipart;
            }
        }
    }
    // Set last, so that loading itself does not count as a change.
    modified = false;
    Refresh();
    return parsed;
}

// Builds the XML tree in memory, then hands the writing to ReplaceFileSafely. Returns false when
// saving is refused or the write fails.
bool StickersPage::SaveProject(const wxString& path)
{
    // A file that could not be read is never replaced by the empty design that stands for it.
    if (!unreadablePath.empty() && wxFileName(unreadablePath).SameAs(wxFileName(path)))
        return false;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Stickers"));
    auto* size = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("StickerSize"));
    root->AddChild(size);
    XmlAddIntProperty(size, wxT("Width"), stock.Width);
    XmlAddIntProperty(size, wxT("Height"), stock.Height);
    XmlAddIntProperty(size, wxT("Columns"), stock.Columns);
    XmlAddIntProperty(size, wxT("Rows"), stock.Rows);
    XmlAddIntProperty(size, wxT("SpaceH"), stock.SpaceH);
    XmlAddIntProperty(size, wxT("SpaceV"), stock.SpaceV);
    XmlAddIntProperty(size, wxT("MarginLeft"), stock.MarginLeft);
    XmlAddIntProperty(size, wxT("MarginTop"), stock.MarginTop);
    size->AddAttribute(wxT("Template"), stock.Template);
    auto append = [root](wxXmlNode* node) { root->AddChild(node); };
    auto* colour = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("StickerColor"));
    XmlAddIntProperty(colour, wxT("Red"), stickerColour.Red());
    XmlAddIntProperty(colour, wxT("Green"), stickerColour.Green());
    XmlAddIntProperty(colour, wxT("Blue"), stickerColour.Blue());
    append(colour);
    if (photo.IsOk()) {
        auto* image = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Image"));
        image->AddAttribute(wxT("Path"), photoPath);
        XmlAddIntProperty(image, wxT("PosX"), photoPosition.x);
        XmlAddIntProperty(image, wxT("PosY"), photoPosition.y);
        XmlAddFloatProperty(image, wxT("Zoom"), zoom);
        append(image);
    }
    // List order is stacking order, bottom first, so writing in this order restores the same
    // overlaps on loading.
    for (const SBItem* item : items)
        append(item->ToXml());

    wxXmlDocument document;
    document.SetVersion(wxT("1.0"));
    document.SetFileEncoding(wxT("UTF-8"));
    // From here the document owns the root and with it every node added below, so none is deleted
    // by hand.
    document.SetRoot(root);
    const bool written =
        ReplaceFileSafely(path, [&document](wxOutputStream& stream) { return document.Save(stream, 1); });
    // A failed write leaves the modified mark alone, so the design still counts as unsaved.
    if (written) {
        modified = false;
        unreadablePath.clear();
    }
    return written;
}

// Loads a photo, puts it at the sticker's corner and picks a starting zoom. Returns the zoom as a
// whole percentage, so 1.5 gives 150, or -1 when the picture cannot be loaded.
int StickersPage::SetImage(const wxString& path)
{
    wxImage loaded;
    {
        wxLogNull quiet;
        if (!loaded.LoadFile(path, wxBITMAP_TYPE_ANY) || !loaded.IsOk()) {
            // A failed load also takes away the photo shown before, and through RemoveImage marks
            // the design as modified.
            RemoveImage();
            return -1;
        }
    }
    photo = loaded;
    photoPath = path;
    photoPosition = wxPoint(0, 0);
    const int w = photo.GetWidth();
    const int h = photo.GetHeight();
    const wxSize fitted = (w < h || stickerWidth < stickerHeight)
                              ? FitSize(h, w, stickerWidth, stickerHeight, false)
                              : FitSize(w, h, stickerWidth, stickerHeight, false);
    zoom = std::clamp(static_cast<float>(fitted.x) / static_cast<float>(w), kMinZoom, kMaxZoom);
    modified = true;
    Refresh();
    return static_cast<int>(zoom * 100.0f);
}

void StickersPage::RemoveImage()
{
    photo = wxImage();
    photoPath.clear();
    Changed();
}

// Only stores the zoom within its limits; unlike the other setters it neither marks the design as
// modified nor repaints.
void StickersPage::SetPhotoZoom(float value)
{
    zoom = std::clamp(value, kMinZoom, kMaxZoom);
}

void StickersPage::SetStickerColour(const wxColour& colour)
{
    stickerColour = colour;
    modified = true;
    Refresh();
}

// Common end of most edits. The background need not be erased because OnPaint clears the whole
// area itself.
void StickersPage::Changed()
{
    modified = true;
    Refresh(false);
}

// Keeps the item's own flag and the page's pointer in step, so at most one item is flagged.
// Passing null just deselects.
void StickersPage::Select(SBItem* item)
{
    if (selection)
        selection->selected = false;
    selection = item;
    if (selection)
        selection->selected = true;
}

bool StickersPage::AddText(const wxString& face, int size, bool bold, bool italic, bool underline, int align,
                           const wxColour& colour)
{
    // The view scale falls back to 1 while none is set. The text starts 10 sticker pixels from the
    // left and top, and being selected, it is what the text setters act on next.
    auto* text = new SBText(face, size, viewScale > 0 ? viewScale : 1.0f, bold, italic, underline, align, colour,
                            10, 10);
    items.push_back(text);
    Select(text);
    Changed();
    return true;
}

// Adds a picture on top of the others and selects it. If it does not load, nothing is added, but
// the former selection is gone all the same.
bool StickersPage::AddClipart(const wxString& path)
{
    if (selection)
        selection->selected = false;
    auto* clipart = new SBImage(path, SBTYPE_CLIPART, 10, 10);
    if (!clipart->IsOk()) {
        delete clipart;
        selection = nullptr;
        return false;
    }
    // The first size is bounded by a quarter of the sticker in each direction: 60 by 30 for a
    // sticker of 240 by 120. A sticker side below 4 pixels makes the quarter 0, and the picture
    // then keeps its own size.
    if (stickerWidth / 4 > 0 && stickerHeight / 4 > 0) {
        const wxSize fitted = FitSize(clipart->width, clipart->height, stickerWidth / 4, stickerHeight / 4, true);
        if (fitted.x > 0 && fitted.y > 0) {
            clipart->width = fitted.x;
            clipart->height = fitted.y;
        }
    }
    items.push_back(clipart);
    // The old item's flag was already cleared above, so Select has only the new one to mark.
    selection = nullptr;
    Select(clipart);
    Changed();
    return true;
}

bool StickersPage::DeleteSelected()
{
    if (!selection)
        return false;
    // Taken out of the list before it is deleted, so painting never meets a dangling pointer.
    items.erase(std::remove(items.begin(), items.end(), selection), items.end());
    delete selection;
    selection = nullptr;
    Changed();
    return true;
}

void StickersPage::BringToFront()
{
    if (!selection)
        return;
    items.erase(std::remove(items.begin(), items.end(), selection), items.end());
    // The last item is painted last and searched first by the mouse, so the end of the list is the
    // front.
    items.push_back(selection);
    Changed();
}

void StickersPage::SendToBack()
{
    if (!selection)
        return;
    items.erase(std::remove(items.begin(), items.end(), selection), items.end());
    // The start of the list is painted first and so lies beneath the other items, though still
    // above the photo.
    items.insert(items.begin(), selection);
    Changed();
}

// Null unless a text is selected. The type check is what makes the cast valid, and the text
// setters rest on it: without a selected text they change nothing and leave the modified mark
// alone.
SBText* StickersPage::GetSelectedText() const
{
    return selection && selection->GetType() == SBTYPE_TEXT ? static_cast<SBText*>(selection) : nullptr;
}

void StickersPage::SetText(const wxString& value)
{
    if (SBText* text = GetSelectedText()) {
        text->SetString(value);
        Changed();
    }
}

void StickersPage::SetFontFace(const wxString& face)
{
    if (SBText* text = GetSelectedText()) {
        text->SetFaceName(face);
        Changed();
    }
}

void StickersPage::SetFontSize(int size)
{
    if (SBText* text = GetSelectedText()) {
        // The scale goes along with the size, just as OnSize reapplies it to the texts when the
        // window changes.
        text->SetSize(size, viewScale > 0 ? viewScale : 1.0f);
        Changed();
    }
}

void StickersPage::SetBold(bool on)
{
    if (SBText* text = GetSelectedText()) {
        text->SetBold(on);
        Changed();
    }
}

void StickersPage::SetItalic(bool on)
{
    if (SBText* text = GetSelectedText()) {
        text->SetItalic(on);
        Changed();
    }
}

void StickersPage::SetUnderline(bool on)
{
    if (SBText* text = GetSelectedText()) {
        text->SetUnderline(on);
        Changed();
    }
}

void StickersPage::SetAlignment(int align)
{
    if (SBText* text = GetSelectedText()) {
        text->SetAlignment(align);
        Changed();
    }
}

void StickersPage::SetTextColour(const wxColour& colour)
{
    if (SBText* text = GetSelectedText()) {
        text->SetColour(colour);
        Changed();
    }
}

// The range counts from 1 and includes both ends. It is stored unchecked, since DrawPreview limits
// it to the sheet, and it is not part of the saved design, so the modified mark stays.
void StickersPage::SetPrintRange(int from, int to)
{
    printFrom = from;
    printTo = to;
    Refresh();
}

// Paints the design from bottom to top: colour, photo, items, then overlay and selection frame
// when not printing. A scale of 0 stands for the view scale. An empty size or a scale that is not
// positive gives an invalid bitmap, which callers must check for.
wxBitmap StickersPage::RenderSticker(const wxSize& size, float scale, bool printing)
{
    const float s = scale == 0.0f ? viewScale : scale;
    if (size.x <= 0 || size.y <= 0 || !(s > 0.0f))
        return wxNullBitmap;
    wxBitmap bitmap(size.x, size.y, 24);
    if (!bitmap.IsOk())
        return wxNullBitmap;
    wxMemoryDC dc(bitmap);
    dc.SetBrush(wxBrush(stickerColour));
    // The outline is drawn with the pen, so it needs the sticker's colour too, or a border would
    // show.
    dc.SetPen(wxPen(stickerColour, 1));
    dc.DrawRectangle(0, 0, size.x, size.y);

    if (photo.IsOk()) {
        const wxSize scaled(Truncated(photo.GetWidth() * zoom * s), Truncated(photo.GetHeight() * zoom * s));
        const wxPoint at(Truncated(photoPosition.x * s), Truncated(photoPosition.y * s));
        // Only the part that lands on the sticker is scaled: the same pixels as scaling the whole photo.
        const wxRect part = wxRect(at, scaled).Intersect(wxRect(size));
        if (scaled.x > 0 && scaled.y > 0 && !part.IsEmpty()) {
            // The visible part is shifted into the scaled photo's own coordinates. With a photo
            // 200 wide placed at -30 on a sticker 100 wide, the part starts at 0 and the piece at
            // 30, 100 pixels wide.
            const wxImage piece = ScaleRegionNearest(photo, scaled, wxRect(part.GetPosition() - at, part.GetSize()));
            if (piece.IsOk())
                dc.DrawBitmap(wxBitmap(piece), part.x, part.y, false);
        }
    }
    for (SBItem* item : items)
        item->Draw(dc, s);
    // Drawn above the design, with transparency, to show the label's shape on screen. For printing
    // the shape is applied afterwards as blank paper instead.
    if (!printing && overlay.IsOk())
        dc.DrawBitmap(wxBitmap(overlay.Scale(size.x, size.y, wxIMAGE_QUALITY_NORMAL)), 0, 0, true);
    if (editMode && selection && !printing) {
        const wxRect r = selection->GetRect(s);
        DrawFrameRect(dc, r.x, r.y, r.width, r.height, selection->GetType() != SBTYPE_TEXT);
    }
    // The bitmap has to leave the device context before it is converted or handed out.
    dc.SelectObject(wxNullBitmap);
    if (printing && overlay.IsOk() && overlay.HasAlpha())
        return PaperOutsideTheLabel(bitmap);
    return bitmap;
}

wxBitmap StickersPage::PaperOutsideTheLabel(const wxBitmap& sticker) const
{
    // Where the sheet's picture covers the label (beyond a round or rounded label's edge) the printer leaves
    // the paper blank, as the window shows it.
    wxImage image = sticker.ConvertToImage();
    // Brought to the sticker's exact size, so that one index addresses the same pixel in both
    // pictures.
    const wxImage shape = overlay.Scale(image.GetWidth(), image.GetHeight(), wxIMAGE_QUALITY_NORMAL);
    if (!image.IsOk() || !shape.IsOk() || !shape.HasAlpha())
        return sticker;
    const unsigned char* alpha = shape.GetAlpha();
    unsigned char* rgb = image.GetData();
    // Widened before multiplying, since a large print bitmap could exceed int.
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    for (size_t i = 0; i < pixels; ++i)
        if (alpha[i] >= 128)
            rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = 255;
    return wxBitmap(image, 24);
}

void StickersPage::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    // The toolkit double-buffers every paint, so clearing first costs no flicker, and the area beside the
    // sticker never shows what the frame painted there before.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (!(viewScale > 0.0f))
        return;
    const wxSize client = GetClientSize();
    if (editMode) {
        const wxBitmap sticker = RenderSticker(
            wxSize(Truncated(stickerWidth * viewScale), Truncated(viewScale * stickerHeight)), viewScale, false);
        if (!sticker.IsOk())
            return;
        // Centres the sticker when the window has room, 240 pixels in 400 starting at 80, and
        // otherwise starts at 0. OnMouse subtracts this same origin, so it must match where the
        // bitmap is drawn.
        origin = wxPoint(sticker.GetWidth() < client.x ? (client.x - sticker.GetWidth()) / 2 : 0,
                         sticker.GetHeight() < client.y ? (client.y - sticker.GetHeight()) / 2 : 0);
        dc.DrawBitmap(sticker, origin.x, origin.y, false);
        return;
    }
    DrawPreview(dc, client);
}

// Shows the sheet scaled to the window, with the design repeated on the labels of the print range.
// It draws nothing while the stock or sticker size is empty.
void StickersPage::DrawPreview(wxDC& dc, const wxSize& client)
{
    const int columns = stock.Columns;
    const int rows = stock.Rows;
    if (columns <= 0 || rows <= 0 || stickerWidth <= 0 || stickerHeight <= 0)
        return;
    const int ppi = dc.GetPPI().x > 0 ? dc.GetPPI().x : GetScreenPPI().x;
    const double marginLeft = ToPixels(stock.MarginLeft, ppi);
    const double marginTop = ToPixels(stock.MarginTop, ppi);
    const double spaceH = ToPixels(stock.SpaceH, ppi);
    const double spaceV = ToPixels(stock.SpaceV, ppi);
    // Gaps lie only between labels and the margin counts on both sides: 3 columns of 240 with gaps
    // of 12 and a margin of 18 give 24 + 720 + 36 = 780. Using double avoids overflow with extreme
    // values until the range check below allows the casts.
    const double pageWidth = spaceH * (columns - 1) + static_cast<double>(columns) * stickerWidth + 2 * marginLeft;
    const double pageHeight = spaceV * (rows - 1) + static_cast<double>(rows) * stickerHeight + 2 * marginTop;
    if (!(pageWidth >= 1.0) || !(pageHeight >= 1.0) || pageWidth > INT_MAX || pageHeight > INT_MAX)
        return;
    const wxSize fitted = FitSize(static_cast<int>(pageWidth), static_cast<int>(pageHeight), client.x, client.y, true);
    if (fitted.x <= 0 || fitted.y <= 0)
        return;
    // For the sheet of 780 fitted to 390 this is 0.5. It is above 0 here, so RenderSticker does
    // not take it for the view scale.
    const float v = static_cast<float>(fitted.x) / static_cast<float>(static_cast<int>(pageWidth));
    const wxPoint page(fitted.x < client.x ? (client.x - fitted.x) / 2 : 0,
                       fitted.y < client.y ? (client.y - fitted.y) / 2 : 0);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(page.x, page.y, fitted.x, fitted.y);
    // Rendered once and copied to each label. Passing false for printing keeps the overlay
    // visible.
    const wxBitmap sticker = RenderSticker(wxSize(Truncated(v * stickerWidth), Truncated(stickerHeight * v)), v, false);
    if (!sticker.IsOk())
        return;
    // The step uses the bitmap's rounded width, so labels do not overlap through rounding: 120 + 6
    // = 126 at a scale of 0.5 in the example above.
    const int stepX = sticker.GetWidth() + Truncated(spaceH * v);
    const int stepY = sticker.GetHeight() + Truncated(spaceV * v);
    const int left = page.x + Truncated(marginLeft * v);
    const int top = page.y + Truncated(marginTop * v);
    // Labels are visible only while each is at least a pixel, so the walk stays within the window's pixels;
    // it starts at the range's first row and ends at its last label.
    const long long from = std::max(1, printFrom);
    const long long to = std::min<long long>(printTo, static_cast<long long>(columns) * rows);
    for (long long n = from; n <= to; ++n) {
        // Row and column count from 0 while labels count from 1: with 3 columns, label 5 gives row
        // 4 / 3 = 1 and column 4 % 3 = 1.
        const long long r = (n - 1) / columns;
        const long long c = (n - 1) % columns;
        const long long x = left + c * stepX;
        const long long y = top + r * stepY;
        // Labels run row by row, so the walk ends once a row starts below the window. A label too
        // far right is only skipped, because the next row begins at the left again.
        if (y > client.y)
            break;
        if (x > client.x)
            continue;
        dc.DrawBitmap(sticker, static_cast<int>(x), static_cast<int>(y), false);
    }
}

void StickersPage::OnSize(wxSizeEvent& event)
{
    if (stickerWidth > 0 && stickerHeight > 0) {
        // Here the sticker may also grow beyond its own size to fill the window, unlike after
        // creating or loading a design.
        FitViewScale(event.GetSize(), false);
        // Texts carry the scale they were prepared for, so each one needs the new value; pictures
        // get theirs while drawing.
        for (SBItem* item : items)
            if (item->GetType() == SBTYPE_TEXT)
                static_cast<SBText*>(item)->ApplyScale(viewScale);
    }
    Layout();
    Refresh();
}

// The item's rectangle in view pixels, grown by 4 on each side so that its edges can also be
// caught from just outside. It is relative to the sticker's corner, so the origin has to be
// subtracted from the pointer before comparing.
wxRect StickersPage::WindowRect(const SBItem* item) const
{
    return item->GetRect(viewScale).Inflate(4);
}

void StickersPage::Post(wxEventType type)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    // wxQueueEvent takes ownership, so the event must be on the heap. It is handled later from the
    // event loop, after the current mouse handler has returned.
    auto* event = new wxCommandEvent(type, 0);
    event->SetEventObject(this);
    wxQueueEvent(parent->GetEventHandler(), event);
}

// A press selects, and movement with the button held drags the selection or, without one, the
// photo. The drag mode is chosen on the first movement and kept until the button is up.
void StickersPage::OnMouse(wxMouseEvent& event)
{
    if (!editMode || !(viewScale > 0.0f))
        return;
    const wxPoint pointer = event.GetPosition();
    if (!event.LeftIsDown() && !event.LeftDown()) {
        dragMode = 0;
        SetCursor(wxNullCursor);
        return;
    }
    if (event.LeftDown()) {
        lastMouse = pointer;
        const wxPoint p = pointer - origin;
        SBItem* hit = nullptr;
        // Searched from the end of the list, so the topmost of overlapping items is hit.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (WindowRect(*it).Contains(p)) {
                hit = *it;
                break;
            }
        if (hit) {
            // Pressing the selected item again changes nothing; the movement that follows drags
            // it.
            if (hit == selection)
                return;
            Select(hit);
            Refresh(false);
            Post(hit->GetType() == SBTYPE_TEXT ? EVT_PROJECT_PAGE_CHANGED : EVT_PROJECT_ITEM_CHANGED);
            return;
        }
        // Queued rather than run at once, so the parent handles it after the selection has been
        // cleared below.
        Post(EVT_PROJECT_ITEM_CHANGED);
        for (SBItem* item : items)
            item->selected = false;
        selection = nullptr;
        Refresh();
        return;
    }
    // Other events with the button held, such as a double click, only record the pointer so the
    // next movement is measured from there.
    if (event.GetEventType() != wxEVT_MOTION) {
        lastMouse = pointer;
        return;
    }
    if (dragMode == 0 && selection) {
        const wxPoint p = pointer - origin;
        // Texts can only be moved; their size is not changed by dragging.
        if (selection->GetType() == SBTYPE_TEXT) {
            dragMode = kMoveMode;
        } else {
            const wxRect r = WindowRect(selection);
            // The rectangle is already grown by 4, so this reaches from outside the edge to 4
            // pixels inside. For an item drawn at 100 it starts at 96, and pointers up to 104 take
            // the left edge. Near a corner two bits combine, such as left and top to 5.
            if (p.x - r.x <= 8)
                dragMode |= kLeftEdge;
            if (r.x + r.width - 1 - p.x <= 8)
                dragMode |= kRightEdge;
            if (p.y - r.y <= 8)
                dragMode |= kTopEdge;
            if (r.y + r.height - 1 - p.y <= 8)
                dragMode |= kBottomEdge;
            if (dragMode == 0)
                dragMode = kMoveMode;
        }
        if (dragMode == kMoveMode)
            SetCursor(wxCursor(wxCURSOR_CROSS));
    }
    // Window pixels become sticker pixels: 10 pixels at a scale of 0.5 move the item by 20.
    const int dx = static_cast<int>((pointer.x - lastMouse.x) / viewScale);
    const int dy = static_cast<int>((pointer.y - lastMouse.y) / viewScale);
    lastMouse = pointer;
    if (!selection) {
        if (!photo.IsOk())
            return;
        // The photo has no bounds and may hang over the sticker; RenderSticker draws just the part
        // that lands on it.
        photoPosition += wxPoint(dx, dy);
        Changed();
        return;
    }
    int x = selection->x;
    int y = selection->y;
    int w = selection->width;
    int h = selection->height;
    if (dragMode == kMoveMode) {
        x += dx;
        y += dy;
    } else {
        // Position and width change by opposite amounts, so the right side stays put: x 50 and
        // width 100 dragged by 10 become 60 and 90, still ending at 150. The top edge works the
        // same way.
        if (dragMode & kLeftEdge) {
            x += dx;
            w -= dx;
        }
        if (dragMode & kRightEdge)
            w += dx;
        if (dragMode & kTopEdge) {
            y += dy;
            h -= dy;
        }
        if (dragMode & kBottomEdge)
            h += dy;
    }
    // Ten window pixels expressed in sticker pixels, 20 at a scale of 0.5, so an item stays large
    // enough to grab in the current view.
    const float smallest = 10.0f / viewScale;
    // The new geometry is worked out in local copies and a step that breaks a limit is dropped
    // whole, so the item keeps its last valid position and size.
    if (x < 0 || y < 0 || x + w - 1 > stickerWidth || y + h - 1 > stickerHeight || w < smallest || h < smallest)
        return;
    selection->x = x;
    selection->y = y;
    selection->width = w;
    selection->height = h;
    Changed();
}
