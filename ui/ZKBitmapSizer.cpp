/*
 * Extends a box sizer with a skinned frame and background painted on the owner window.
 * LoadGraphics reads the pieces and margins from a skin section, CalcMin and RepositionChildren
 * reserve the margins around the items, and Paint draws the background and then the frame. Nothing
 * is painted until Attach binds the owner's paint and size events, which AttachBitmapSizers does
 * for a whole window tree. DrawBitmapFrame can also be used on its own with pieces from
 * LoadBitmapFrame.
 */
#include "ui/ZKBitmapSizer.h"

#include <algorithm>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/window.h>

#include "ui/OpaqueWindow.h"
#include "ui/SkinBitmap.h"

namespace {

int Width(const wxBitmap& bitmap)
{
    // A missing piece counts as zero, so margins and size sums can include it without a separate
    // check.
    return bitmap.IsOk() ? bitmap.GetWidth() : 0;
}

int Height(const wxBitmap& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetHeight() : 0;
}

void Draw(wxDC& dc, const wxBitmap& bitmap, int x, int y)
{
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, x, y, false);
}

void Fill(wxDC& dc, int x, int y, int width, int height, const wxColour& colour)
{
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    // The outline is drawn with the pen, so it needs the fill colour too, or a border in another
    // colour would remain.
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(x, y, width, height);
}

void LoadPiece(const wxString& name, wxBitmap& bitmap)
{
    // An empty name leaves the bitmap as it was.
    if (!name.empty())
        LoadSkinBitmap(FindSkinGraphic(name), bitmap);
}

void AttachInSizer(wxSizer* sizer)
{
    // Inner sizers attach before the one that holds them. wxWidgets calls the handler bound last
    // first, so on a shared owner the outer frame is painted before the inner ones and does not
    // cover them.
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (wxSizer* inner = item->GetSizer())
            AttachInSizer(inner);
    }
    if (ZKBitmapSizer* framed = dynamic_cast<ZKBitmapSizer*>(sizer))
        framed->Attach();
}

}  // namespace

void LoadBitmapFrame(const wxString* names, BitmapFrame& frame)
{
    if (!names)
        return;
    for (int slot = 0; slot < BitmapFrame::COUNT; ++slot)
        LoadPiece(names[slot], frame.pieces[slot]);
}

void DrawBitmapFrame(wxDC& dc, int x, int y, int w, int h, const BitmapFrame& frame,
                     const wxColour& colour)
{
    const wxBitmap& leftEdge = frame.pieces[BitmapFrame::LEFT];
    const wxBitmap& rightEdge = frame.pieces[BitmapFrame::RIGHT];
    const wxBitmap& topEdge = frame.pieces[BitmapFrame::TOP];
    const wxBitmap& bottomEdge = frame.pieces[BitmapFrame::BOTTOM];
    const wxBitmap& leftTop = frame.pieces[BitmapFrame::LEFTTOP];
    const wxBitmap& leftBottom = frame.pieces[BitmapFrame::LEFTBOTTOM];
    const wxBitmap& rightTop = frame.pieces[BitmapFrame::RIGHTTOP];
    const wxBitmap& rightBottom = frame.pieces[BitmapFrame::RIGHTBOTTOM];

    if (colour.IsOk())
        Fill(dc, x, y, w, h, colour);
    // Edge tiles taller or wider than the corners would otherwise reach past the area.
    wxDCClipper clip(dc, wxRect(x, y, w, h));
    // Without a corner piece, an edge runs up to the last pixel of the area.
    const int rightEnd = x + w - 1;
    const int bottomEnd = y + h - 1;
    int topStart = x;
    int leftStart = y;

    // The top and left edges start after this corner; without it they start at the area's own
    // corner.
    if (leftTop.IsOk()) {
        Draw(dc, leftTop, x, y);
        topStart += leftTop.GetWidth();
        leftStart += leftTop.GetHeight();
    }
    // Every loop below advances by a piece at least one pixel wide or high.
    if (Width(topEdge) > 0) {
        const int end = rightTop.IsOk() ? x + w - rightTop.GetWidth() : rightEnd;
        // With w 100, corners of 10 and tiles of 30, tiles land at 10, 40 and 70. The last one
        // reaches to 100 and runs under the right corner, which is why each loop is followed later
        // by the corner at its far end.
        for (int tx = topStart; tx <= end; tx += topEdge.GetWidth())
            Draw(dc, topEdge, tx, y);
    }
    if (rightTop.IsOk())
        Draw(dc, rightTop, x + w - rightTop.GetWidth(), y);
    if (Height(leftEdge) > 0) {
        const int end = leftBottom.IsOk() ? y + h - leftBottom.GetHeight() : bottomEnd;
        for (int ty = leftStart; ty <= end; ty += leftEdge.GetHeight())
            Draw(dc, leftEdge, x, ty);
    }
    if (leftBottom.IsOk())
        Draw(dc, leftBottom, x, y + h - leftBottom.GetHeight());
    if (Height(rightEdge) > 0) {
        const int start = rightTop.IsOk() ? y + rightTop.GetHeight() : y;
        const int end = rightBottom.IsOk() ? y + h - rightBottom.GetHeight() : bottomEnd;
        for (int ty = start; ty <= end; ty += rightEdge.GetHeight())
            Draw(dc, rightEdge, x + w - rightEdge.GetWidth(), ty);
    }
    if (Width(bottomEdge) > 0) {
        const int start = leftBottom.IsOk() ? x + leftBottom.GetWidth() : x;
        const int end = rightBottom.IsOk() ? x + w - rightBottom.GetWidth() : rightEnd;
        for (int tx = start; tx <= end; tx += bottomEdge.GetWidth())
            Draw(dc, bottomEdge, tx, y + h - bottomEdge.GetHeight());
    }
    // Comes last because both the right and the bottom edge can run into this corner.
    if (rightBottom.IsOk())
        Draw(dc, rightBottom, x + w - rightBottom.GetWidth(), y + h - rightBottom.GetHeight());
}

ZKBitmapSizer::ZKBitmapSizer(int orientation, wxWindow* ownerWindow, const wxString& skinSection)
    : wxBoxSizer(orientation),
      tileBackground(true),
      top(0),
      left(0),
      bottom(0),
      right(0),
      owner(ownerWindow),
      section(skinSection),
      backgroundColour(255, 255, 255),
      backgroundOrientation(-1),
      attached(false)
{
    // OnPaintBackground draws the background, so the system must not erase it first.
    if (owner)
        owner->SetBackgroundStyle(wxBG_STYLE_PAINT);
    LoadGraphics();
}

ZKBitmapSizer::~ZKBitmapSizer()
{
    // The bindings hold a pointer to this sizer, so they have to go before it does.
    if (attached && owner) {
        owner->Unbind(wxEVT_PAINT, &ZKBitmapSizer::OnPaintBackground, this);
        owner->Unbind(wxEVT_SIZE, &ZKBitmapSizer::OnSize, this);
    }
}

void ZKBitmapSizer::LoadGraphics()
{
    wxString names[GRAPHIC_SET_SIZE];
    // -1 marks a side without a margin of its own.
    GraphicSetMargins margins;
    margins.top = margins.left = margins.bottom = margins.right = -1;
    // Without a skin the names stay empty and the margins stay -1, so no pieces are loaded.
    if (const SkinDocument* skin = GetSkinDocument())
        skin->ReadGraphicSet(section, wxT("BitmapFrame"), names, &margins, GS_BACKGROUND + 1);

    LoadPiece(names[GS_LEFT], leftEdge);
    LoadPiece(names[GS_RIGHT], rightEdge);
    LoadPiece(names[GS_TOP], topEdge);
    LoadPiece(names[GS_BOTTOM], bottomEdge);
    LoadPiece(names[GS_LEFTTOP], leftTop);
    LoadPiece(names[GS_LEFTBOTTOM], leftBottom);
    LoadPiece(names[GS_RIGHTTOP], rightTop);
    LoadPiece(names[GS_RIGHTBOTTOM], rightBottom);
    LoadPiece(names[GS_BACKGROUND], background);
    // The kept drawing may show the previous pieces, so it must not be reused.
    kept.Forget();

    // 1 means a picture taller than wide, repeated from left to right; 0 means one repeated from
    // top to bottom. A picture of 20 by 400 gives 1, and a square one gives 0.
    if (background.IsOk())
        backgroundOrientation = background.GetWidth() < background.GetHeight() ? 1 : 0;

    const SkinDocument* skin = GetSkinDocument();
    backgroundColour = skin ? skin->GetColour(section, wxT("BackgroundColor"))
                            : wxColour(255, 255, 255);

    // A margin from the skin wins, even one of 0; otherwise the thickness of the edge piece is
    // used.
    top = margins.top != -1 ? margins.top : Height(topEdge);
    bottom = margins.bottom != -1 ? margins.bottom : Height(bottomEdge);
    left = margins.left != -1 ? margins.left : Width(leftEdge);
    right = margins.right != -1 ? margins.right : Width(rightEdge);

    wxSize frameSize;
    // Across the direction of repetition the background sets the minimum; along it, the corner and
    // edge pieces do.
    if (background.IsOk() && backgroundOrientation == 0)
        frameSize = wxSize(background.GetWidth(),
                           Height(leftTop) + Height(leftEdge) + Height(leftBottom));
    else if (background.IsOk() && backgroundOrientation == 1)
        frameSize = wxSize(Width(leftTop) + Width(topEdge) + Width(rightTop),
                           background.GetHeight());
    else
        frameSize = wxSize(Width(leftEdge) + Width(rightEdge), Height(topEdge) + Height(bottomEdge));
    const wxSize previous = m_minSize;
    // Taking the larger value keeps a minimum set earlier, so loading again can raise it but not
    // lower it.
    SetMinSize(wxSize(std::max(frameSize.x, previous.x), std::max(frameSize.y, previous.y)));
}

wxSize ZKBitmapSizer::CalcMin()
{
    const wxSize items = wxBoxSizer::CalcMin();
    // With left 8 and top 5, items of 100 by 40 ask for 116 by 50. RepositionChildren subtracts
    // the same amounts, so the two must change together.
    return wxSize(items.x + 2 * left, items.y + 2 * top);
}

void ZKBitmapSizer::RepositionChildren(const wxSize& minSize)
{
    const wxPoint position = m_position;
    const wxSize size = m_size;
    // The base class places the items inside m_position and m_size, so both are narrowed to the
    // inner area for the call. They are restored afterwards because painting uses the full area.
    m_position = wxPoint(position.x + left, position.y + top);
    // An area smaller than the margins gives 0 instead of a negative size.
    m_size = wxSize(std::max(0, size.x - left - right), std::max(0, size.y - top - bottom));
    wxBoxSizer::RepositionChildren(wxSize(minSize.x - 2 * left, minSize.y - 2 * top));
    m_position = position;
    m_size = size;
}

BitmapFrame ZKBitmapSizer::Pieces() const
{
    BitmapFrame frame;
    frame.pieces[BitmapFrame::LEFT] = leftEdge;
    frame.pieces[BitmapFrame::RIGHT] = rightEdge;
    frame.pieces[BitmapFrame::TOP] = topEdge;
    frame.pieces[BitmapFrame::BOTTOM] = bottomEdge;
    frame.pieces[BitmapFrame::LEFTTOP] = leftTop;
    frame.pieces[BitmapFrame::LEFTBOTTOM] = leftBottom;
    frame.pieces[BitmapFrame::RIGHTTOP] = rightTop;
    frame.pieces[BitmapFrame::RIGHTBOTTOM] = rightBottom;
    return frame;
}

void ZKBitmapSizer::Paint(wxDC& dc, int x, int y, int w, int h)
{
    if (backgroundColour.IsOk())
        Fill(dc, x, y, w, h, backgroundColour);
    const BitmapFrame frame = Pieces();
    if (!background.IsOk()) {
        DrawBitmapFrame(dc, x, y, w, h, frame, backgroundColour);
        return;
    }
    const int bw = background.GetWidth();
    const int bh = background.GetHeight();
    if (tileBackground) {
        if (backgroundOrientation == 0) {
            // With h 100 and a picture 30 high, copies go to 0, 30 and 60. The extra copy after
            // the loop sits at 70, flush with the bottom and overlapping the third, so no gap is
            // left.
            for (int k = 0; y + k * bh <= y + h - bh - 1; ++k)
                Draw(dc, background, x, y + k * bh);
            Draw(dc, background, x, y + h - bh);
            // If the background is wider than the area, the frame is widened to enclose it.
            w = std::max(w, bw);
        } else {
            for (int k = 0; x + k * bw <= x + w - bw - 1; ++k)
                Draw(dc, background, x + k * bw, y);
            Draw(dc, background, x + w - bw, y);
            h = std::max(h, bh);
        }
    }
    // The invalid colour stops DrawBitmapFrame from filling over the background just drawn.
    DrawBitmapFrame(dc, x, y, w, h, frame, wxColour());
    if (!tileBackground)
        Draw(dc, background, x + Width(leftEdge) + (w - Width(rightEdge) - bw) / 2,
             y + Height(topEdge) + (h - Height(bottomEdge) - bh) / 2);
}

void ZKBitmapSizer::Attach()
{
    // The flag keeps repeated calls from binding the handlers twice, and it tells the destructor
    // whether there is anything to unbind.
    if (attached || !owner)
        return;
    owner->Bind(wxEVT_PAINT, &ZKBitmapSizer::OnPaintBackground, this);
    owner->Bind(wxEVT_SIZE, &ZKBitmapSizer::OnSize, this);
    attached = true;
}

void ZKBitmapSizer::OnPaintBackground(wxPaintEvent& event)
{
    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    if (backgroundColour.IsOk()) {
        // Opaque: put from the kept drawing, only where no opaque child covers it.
        const wxRegion parts = BackgroundRegion(*owner, wxRect(position, size));
        if (!parts.IsEmpty()) {
            wxPaintDC dc(owner);
            // The callback draws the complete area at the sizer's own position, in the owner's
            // coordinates.
            kept.Paint(dc, wxRect(position, size), parts,
                       [&](wxDC& canvas) { Paint(canvas, position.x, position.y, size.x, size.y); });
        }
    } else if (const wxRect area = BackgroundArea(*owner, wxRect(position, size)); !area.IsEmpty()) {
        // The toolkit buffers paint events here, so drawing directly does not flicker.
        wxPaintDC dc(owner);
        wxDCClipper clip(dc, area);
        Paint(dc, position.x, position.y, size.x, size.y);
    }
    // Lets the handlers of other sizers on the same owner paint as well.
    event.Skip();
}

void ZKBitmapSizer::OnSize(wxSizeEvent& event)
{
    // The right and bottom edges move with the size, so the whole owner is repainted, not just the
    // newly exposed strip.
    if (ownerSize.Changed(owner->GetSize()))
        owner->Refresh();
    event.Skip();
}

void AttachBitmapSizers(wxWindow* window)
{
    if (!window)
        return;
    // Sizers are reached through the window that uses them, so this has to run after the layout is
    // built. Running it again picks up sizers added since.
    if (wxSizer* sizer = window->GetSizer())
        AttachInSizer(sizer);
    for (wxWindow* child : window->GetChildren())
        AttachBitmapSizers(child);
}
