/*
 * Previews a photo under a frame with text lines on top, and renders the same picture at the
 * frame's full size for saving. Placement is kept twice: in pixels of the frame image, which the
 * saved picture uses, and in pixels of the shown frame, with viewScale converting between them.
 * UpdateLayout sets that scale from the window size and refreshes what is derived from it. Zoom,
 * turns and flips are already applied in the cached shownPhoto, so a paint or a drag only has to
 * compose ready layers. Edits are reported to the parent through SetModified.
 */
#include "projects/ZKFrameView.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/common/ImageUtils.h"
#include "projects/FrameComposition.h"

// Sent to the parent window by SetModified; the event's int is 1 for unsaved changes and 0 for
// none.
wxDEFINE_EVENT(EVT_FRAME_VIEW_MODIFIED, wxCommandEvent);

namespace {

// The image turned clockwise by quarter turns.
wxImage Turned(const wxImage& image, int turns)
{
    // The mask keeps any count within 0 to 3: 5 acts as 1, and -1 as 3.
    switch (turns & 3) {
    case 1:
        return image.Rotate90(true);
    case 2:
        return image.Rotate180();
    case 3:
        return image.Rotate90(false);
    default:
        return image;
    }
}

// The layer only borrows the image's pixel pointers, so the image must stay alive and unchanged
// while the layer is in use. An invalid image gives a default layer.
FrameLayer LayerOf(const wxImage& image)
{
    FrameLayer layer;
    if (!image.IsOk())
        return layer;
    layer.rgb = image.GetData();
    layer.alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    layer.width = image.GetWidth();
    layer.height = image.GetHeight();
    return layer;
}

// Line height (point size plus the descent of "o") and width of the widest line in the font.
void Measure(const wxFont& font, const wxArrayString& lines, int& lineHeight, int* blockWidth)
{
    // A memory DC needs a bitmap selected before it can measure text; one pixel is enough, as
    // nothing is drawn.
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(font);
    wxCoord width = 0, height = 0, descent = 0;
    dc.GetTextExtent(wxT("o"), &width, &height, &descent);
    lineHeight = font.GetPointSize() + descent;
    if (!blockWidth)
        return;
    *blockWidth = 0;
    for (const wxString& line : lines) {
        dc.GetTextExtent(line, &width, &height);
        *blockWidth = std::max(*blockWidth, static_cast<int>(width));
    }
}

// Draws the lines into the image; only the part of the picture under the block goes through a bitmap.
void DrawTextBlock(wxImage& image, const wxArrayString& lines, const wxFont& font, const wxColour& colour,
                   int alignment, const wxPoint& at, int blockWidth, int lineHeight)
{
    if (lines.empty() || !font.IsOk() || blockWidth <= 0 || lineHeight <= 0)
        return;
    // Glyphs may reach below their line box: the lower lines' boxes and a line of slack are drawn too.
    const wxRect block(at.x, at.y, blockWidth, lineHeight * static_cast<int>(lines.size() + 1));
    // GetSubImage accepts only a rectangle inside the image, while the block may hang over an edge
    // or lie wholly outside.
    const wxRect clip = block.Intersect(wxRect(image.GetSize()));
    if (clip.IsEmpty())
        return;
    wxBitmap bitmap(image.GetSubImage(clip));
    {
        // The inner scope ends the DC before the bitmap is converted, because a bitmap still
        // selected into a DC must not be read.
        wxMemoryDC dc(bitmap);
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Positions are relative to the clipped part. With the block at x = -10 the clip
            // starts at 0, so the line starts at -10 and its left end is cut off.
            const wxRect line(at.x - clip.x, at.y - clip.y + static_cast<int>(i) * lineHeight, blockWidth, lineHeight);
            dc.DrawLabel(lines[i], line, alignment | wxALIGN_TOP);
        }
    }
    image.Paste(bitmap.ConvertToImage(), clip.x, clip.y);
}

// The point size is held at 1 or more because scaling for a small view can truncate it to 0: 4
// points at scale 0.2 give 0.8, then 0.
wxFont MakeFont(const wxString& face, int pointSize, bool bold, bool italic, bool underlined)
{
    return wxFont(std::max(1, pointSize), wxFONTFAMILY_DEFAULT, italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                  bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, underlined, face);
}

wxFont Resized(const wxFont& font, int pointSize)
{
    if (!font.IsOk())
        return font;
    wxFont copy(font);
    copy.SetPointSize(std::max(1, pointSize));
    return copy;
}

}  // namespace

ZKFrameView::ZKFrameView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, wxT("panel"))
{
    SetBackgroundColour(parent ? parent->GetBackgroundColour() : *wxWHITE);
    // There is no text yet, so this sets the font and line height without marking the view
    // modified.
    SetTextFont(wxT("Arial"), 24, false, false, false, *wxWHITE);
    Bind(wxEVT_PAINT, &ZKFrameView::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &ZKFrameView::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &ZKFrameView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &ZKFrameView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ZKFrameView::OnLeftUp, this);
    Bind(wxEVT_MOTION, &ZKFrameView::OnMotion, this);
}

void ZKFrameView::SetZoomRange(int minimum, int maximum)
{
    // Divided rather than multiplied by 0.01, which would make 10 percent 9.99 and give back 9.
    zoomMinimum = static_cast<float>(minimum) / 100.0f;
    zoomMaximum = static_cast<float>(maximum) / 100.0f;
}

// Starts afresh with a photo: text, turns, flips and offsets are dropped, and the frame stays. A
// null or invalid image leaves the view without a photo. Returns the chosen zoom in whole percent,
// rounded down, or 100 when there is no photo.
int ZKFrameView::SetPhoto(const wxImage* image)
{
    photo = image && image->IsOk() ? *image : wxImage();
    // Set directly rather than through SetModified, so the parent gets no event from here.
    modified = false;
    text.clear();
    blockWidth = 0;
    zoom = 1.0f;
    photoOffset = photoViewOffset = wxPoint();
    photoTurns = 0;
    flipVertical = flipHorizontal = false;
    textPosition = textViewPosition = wxPoint();
    if (!photo.IsOk()) {
        shownPhoto.clear();
        shownWidth = shownHeight = 0;
        Refresh();
        return 100;
    }
    const wxSize client = GetClientSize();
    if (frameImage.IsOk() && client.x >= 1 && client.y >= 1) {
        // Text starts two fifths across and a third down, measured from the frame's corner. A 500
        // x 300 window gives (200, 100); at viewScale 0.5 that is (400, 200) in the frame image.
        textViewPosition = wxPoint((client.x / 5) * 2, client.y / 3);
        textPosition = wxPoint(static_cast<int>(textViewPosition.x / viewScale),
                               static_cast<int>(textViewPosition.y / viewScale));
        const int w = photo.GetWidth(), h = photo.GetHeight();
        const int fw = frameImage.GetWidth(), fh = frameImage.GetHeight();
        const wxSize fitted = (w >= h && fw >= fh) ? FitSize(w, h, fw, fh, false) : FitSize(h, w, fw, fh, false);
        zoom = static_cast<float>(fitted.x) / static_cast<float>(w);
        // std::clamp requires an upper limit no lower than the lower one, hence the inner max.
        zoom = std::clamp(zoom, zoomMinimum, std::max(zoomMinimum, zoomMaximum));
    }
    RenderShownPhoto();
    Refresh();
    return static_cast<int>(zoom * 100.0f);
}

void ZKFrameView::SetFrame(const wxString& path)
{
    // A path that does not exist leaves the present frame in place, whereas an existing file that
    // cannot be decoded leaves the view with no frame.
    if (!wxFileName::FileExists(path))
        return;
    wxImage loaded;
    LoadDecodablePicture(path, loaded);
    // LayerOf passes on alpha but no mask, so a frame with mask transparency is converted here;
    // otherwise its opening would hide the photo.
    if (loaded.IsOk() && !loaded.HasAlpha() && loaded.HasMask())
        loaded.InitAlpha();
    frameImage = loaded;
    frameTurns = 0;
    // Dropped so that the old frame is not painted when UpdateLayout returns early, as it does for
    // a window without area.
    shownFrame = wxImage();
    // Another frame changes what a save writes.
    if (HasPhoto())
        SetModified(true);
    UpdateLayout();
    if (!frameImage.IsOk())
        Refresh();
}

void ZKFrameView::SetZoom(int percent)
{
    if (!HasPhoto())
        return;
    SetModified(true);
    zoom = static_cast<float>(percent) / 100.0f;
    RenderShownPhoto();
    Refresh();
}

void ZKFrameView::RotatePhotoLeft()
{
    SetModified(true);
    // Three quarter turns clockwise equal one to the left, and adding 3 keeps the value from going
    // negative: 0 becomes 3.
    photoTurns = (photoTurns + 3) % 4;
    RenderShownPhoto();
    Refresh();
}

void ZKFrameView::RotatePhotoRight()
{
    SetModified(true);
    photoTurns = (photoTurns + 1) % 4;
    RenderShownPhoto();
    Refresh();
}

void ZKFrameView::FlipPhotoVertical()
{
    SetModified(true);
    flipVertical = !flipVertical;
    RenderShownPhoto();
    Refresh();
}

void ZKFrameView::FlipPhotoHorizontal()
{
    SetModified(true);
    flipHorizontal = !flipHorizontal;
    RenderShownPhoto();
    Refresh();
}

void ZKFrameView::RotateFrameLeft()
{
    SetModified(true);
    frameTurns = (frameTurns + 3) % 4;
    // An odd turn swaps the frame's width and height, so the fit, viewScale and all that hangs on
    // them must be worked out again.
    UpdateLayout();
}

void ZKFrameView::RotateFrameRight()
{
    SetModified(true);
    frameTurns = (frameTurns + 1) % 4;
    UpdateLayout();
}

void ZKFrameView::SetTextAlignment(int value)
{
    // Kept even without text, so that lines entered later use it.
    alignment = value;
    if (text.empty())
        return;
    SetModified(true);
    Refresh();
}

void ZKFrameView::SetText(const wxArrayString& lines)
{
    text = lines;
    if (!HasPhoto())
        return;
    SetModified(true);
    MeasureText();
    Refresh();
}

void ZKFrameView::SetTextFont(const wxString& face, int size, bool bold, bool italic, bool underlined,
                              const wxColour& colour)
{
    textColour = colour;
    // The size at full frame resolution. Size 24 is stored as 48; at viewScale 0.5 the preview
    // font has 24 points, while RenderComposition uses the full 48.
    textSize = size * 2;
    const wxFont font = MakeFont(face, static_cast<int>(viewScale * static_cast<float>(textSize)), bold, italic,
                                 underlined);
    if (!font.IsOk())
        return;
    viewFont = font;
    MeasureText();
    if (text.empty())
        return;
    SetModified(true);
    Refresh();
}

void ZKFrameView::SetModified(bool value)
{
    modified = value;
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent event(EVT_FRAME_VIEW_MODIFIED, 0);
    event.SetEventObject(this);
    event.SetInt(value ? 1 : 0);
    // The parent's handler runs before this returns. Several callers report first and change their
    // state afterwards, so a handler that reads the view may still see the old values.
    parent->GetEventHandler()->ProcessEvent(event);
}

void ZKFrameView::MeasureText()
{
    if (!viewFont.IsOk())
        return;
    Measure(viewFont, text, lineHeight, text.empty() ? nullptr : &blockWidth);
    if (text.empty())
        blockWidth = 0;
}

// Relative to the shown frame's corner, not the window's: callers shift the mouse position or the
// rectangle by frameRect's position.
wxRect ZKFrameView::TextRect() const
{
    return wxRect(textViewPosition.x, textViewPosition.y, blockWidth, lineHeight * static_cast<int>(text.size()));
}

void ZKFrameView::UpdateLayout()
{
    const wxSize client = GetClientSize();
    if (!frameImage.IsOk() || client.x < 1 || client.y < 1)
        return;
    const bool odd = (frameTurns & 1) != 0;
    const int fw = odd ? frameImage.GetHeight() : frameImage.GetWidth();
    const int fh = odd ? frameImage.GetWidth() : frameImage.GetHeight();
    const wxSize shown = FitSize(fw, fh, client.x, client.y, true);
    if (shown.x < 1 || shown.y < 1)
        return;
    frameRect = wxRect((client.x - shown.x) / 2, (client.y - shown.y) / 2, shown.x, shown.y);
    // Scaling comes before turning, so an odd turn needs the target sides swapped. An 800 x 600
    // frame turned once and shown as 300 x 400 is scaled to 400 x 300, then turned; viewScale is
    // 300 / 600 = 0.5.
    const wxImage scaled = odd ? frameImage.Scale(shown.y, shown.x, wxIMAGE_QUALITY_HIGH)
                               : frameImage.Scale(shown.x, shown.y, wxIMAGE_QUALITY_HIGH);
    shownFrame = Turned(scaled, frameTurns);
    viewScale = static_cast<float>(shown.x) / static_cast<float>(fw);
    // Sized from textSize rather than from the font's present size, so rounding does not build up
    // over repeated resizing.
    if (viewFont.IsOk())
        viewFont = Resized(viewFont, static_cast<int>(static_cast<float>(textSize) * viewScale));
    MeasureText();
    if (HasPhoto()) {
        RenderShownPhoto();
        // The view positions are derived again from the full-size ones, which stay untouched, so
        // resizing the window does not move anything in the saved picture.
        photoViewOffset = wxPoint(static_cast<int>(photoOffset.x * viewScale), static_cast<int>(photoOffset.y * viewScale));
        textViewPosition
            = wxPoint(static_cast<int>(textPosition.x * viewScale), static_cast<int>(textPosition.y * viewScale));
    }
    Refresh();
}

// Rebuilds the cached photo pixels. It must run after each change to the photo, zoom, turns, flips
// or viewScale, since RenderShown uses the cache as it is.
void ZKFrameView::RenderShownPhoto()
{
    if (!HasPhoto() || !frameImage.IsOk()) {
        shownPhoto.clear();
        shownWidth = shownHeight = 0;
        return;
    }
    FramePhoto layer;
    layer.rgb = photo.GetData();
    layer.width = photo.GetWidth();
    layer.height = photo.GetHeight();
    // Both scales combine: a zoom of 0.8 in a view at 0.5 places the photo at 0.4 of its own size.
    layer.zoom = viewScale * zoom;
    layer.turns = photoTurns;
    layer.flipVertical = flipVertical;
    layer.flipHorizontal = flipHorizontal;
    shownPhoto = PlacePhoto(layer);
    PlacedPhotoSize(layer, shownWidth, shownHeight);
}

wxImage ZKFrameView::RenderShown() const
{
    if (shownPhoto.empty() || !frameImage.IsOk() || !shownFrame.IsOk())
        return wxImage();
    // Created without clearing, so the composition has to write every pixel.
    wxImage picture(shownFrame.GetWidth(), shownFrame.GetHeight(), false);
    FramePhoto layer;
    // Zoom, turns and flips are left at their defaults here because the cached pixels already
    // include them; setting them would apply them twice.
    layer.rgb = shownPhoto.data();
    layer.width = shownWidth;
    layer.height = shownHeight;
    layer.x = photoViewOffset.x;
    layer.y = photoViewOffset.y;
    ComposeFramePicture(layer, LayerOf(shownFrame), picture.GetData());
    DrawTextBlock(picture, text, viewFont, textColour, alignment, textViewPosition, blockWidth, lineHeight);
    return picture;
}

// Composes at the frame's own resolution from the original photo, with the full-size offsets and
// without viewScale. Without a photo, the frame and any text are still composed.
wxImage ZKFrameView::RenderComposition() const
{
    if (!frameImage.IsOk())
        return wxImage();
    // Held in a named variable because the layer made from it points into its pixels.
    const wxImage frame = Turned(frameImage, frameTurns);
    wxImage picture(frame.GetWidth(), frame.GetHeight(), false);
    FramePhoto layer;
    if (HasPhoto()) {
        layer.rgb = photo.GetData();
        layer.width = photo.GetWidth();
        layer.height = photo.GetHeight();
        layer.zoom = zoom;
        layer.turns = photoTurns;
        layer.flipVertical = flipVertical;
        layer.flipHorizontal = flipHorizontal;
        layer.x = photoOffset.x;
        layer.y = photoOffset.y;
    }
    ComposeFramePicture(layer, LayerOf(frame), picture.GetData());
    if (!text.empty() && viewFont.IsOk()) {
        const wxFont font = Resized(viewFont, textSize);
        int height = 0, width = 0;
        // Measured again, since the stored blockWidth and lineHeight belong to the smaller preview
        // font.
        Measure(font, text, height, &width);
        DrawTextBlock(picture, text, font, textColour, alignment, textPosition, width, height);
    }
    return picture;
}

bool ZKFrameView::SaveImage(const wxString& path)
{
    if (!frameImage.IsOk())
        return false;
    const wxImage picture = RenderComposition();
    bool written = false;
    {
        // Keeps wxWidgets from showing its own error message; the caller learns of a failure from
        // the result. Logging is back on before SetModified calls the parent's handler.
        wxLogNull quiet;
        written = picture.IsOk() && picture.SaveFile(path, wxBITMAP_TYPE_JPEG);
    }
    // A failed write leaves the picture marked as changed.
    SetModified(!written);
    return written;
}

void ZKFrameView::OnPaint(wxPaintEvent& event)
{
    if (shownPhoto.empty() || !frameImage.IsOk()) {
        // A paint handler must create a paint DC even when it draws nothing; on Windows the area
        // otherwise stays invalid and paint events keep coming.
        wxPaintDC dc(this);
        event.Skip();
        return;
    }
    wxBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxImage picture = RenderShown();
    if (!picture.IsOk())
        return;
    dc.DrawBitmap(wxBitmap(picture), frameRect.GetPosition());
    if (draggingText && !text.empty()) {
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        wxRect outline = TextRect();
        outline.Offset(frameRect.GetPosition());
        dc.DrawRectangle(outline);
    }
}

void ZKFrameView::OnEraseBackground(wxEraseEvent& event)
{
    // OnPaint fills the whole window through a buffer in this case, and erasing first would make
    // it flicker.
    if (HasPhoto() && frameImage.IsOk())
        return;
    event.Skip();
}

void ZKFrameView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    UpdateLayout();
}

void ZKFrameView::OnLeftDown(wxMouseEvent& event)
{
    lastMouse = event.GetPosition();
    const wxPoint inFrame = lastMouse - frameRect.GetPosition();
    // Text is tested first because it lies on top. The photo can be grabbed anywhere within the
    // frame, even where it does not reach.
    if (!text.empty() && TextRect().Contains(inFrame))
        draggingText = true;
    else if (frameRect.Contains(lastMouse))
        draggingPhoto = true;
    event.Skip();
}

void ZKFrameView::OnLeftUp(wxMouseEvent& event)
{
    draggingPhoto = draggingText = false;
    // Removes the dotted outline drawn during a text drag.
    Refresh();
    event.Skip();
}

void ZKFrameView::OnMotion(wxMouseEvent& event)
{
    if (!event.LeftIsDown() || !(draggingPhoto || draggingText)) {
        event.Skip();
        return;
    }
    SetModified(true);
    const wxPoint now = event.GetPosition();
    const int dx = now.x - lastMouse.x, dy = now.y - lastMouse.y;
    if (draggingPhoto) {
        photoViewOffset += wxPoint(dx, dy);
        // Converted from the running view offset, not from each step, so truncation does not add
        // up: five steps of 1 at scale 0.4 give 12, where converting each would give 5 x 2 = 10.
        photoOffset = wxPoint(static_cast<int>(photoViewOffset.x / viewScale),
                              static_cast<int>(photoViewOffset.y / viewScale));
    } else {
        const int blockHeight = lineHeight * static_cast<int>(text.size());
        wxPoint& at = textViewPosition;
        at += wxPoint(dx, dy);
        at.x = std::max(0, at.x);
        at.y = std::max(0, at.y);
        // In a frame 300 wide, a block of 100 dragged to 205 is put back to 200. This limit comes
        // after the one at zero, so a block wider than the frame gets a negative x and is clipped
        // on the left when drawn.
        if (at.x + blockWidth - 1 > frameRect.width)
            at.x = frameRect.width - blockWidth;
        if (at.y + blockHeight - 1 > frameRect.height)
            at.y = frameRect.height - blockHeight;
        textPosition = wxPoint(static_cast<int>(at.x / viewScale), static_cast<int>(at.y / viewScale));
    }
    // The next event's step is counted from here; without this, earlier movement would be added
    // again.
    lastMouse = now;
    RefreshRect(frameRect, false);
}
