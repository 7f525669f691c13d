/*
 * Draws a push button from a strip of five equal cells and turns mouse events into queued button
 * events. Mouse, focus and setter calls change a few flags, GetLookCode reduces them to one cell
 * index, and OnPaint draws that cell with the caption on top. Changes of font, caption or language
 * end in FitToCaption, which widens the window when the text needs more room than the picture
 * gives. A null stateBitmap means that no window was created, so methods that size or paint check
 * it first.
 */
#include "ui/ZKBitmapButton.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "ui/SkinBitmap.h"

wxIMPLEMENT_DYNAMIC_CLASS(ZKBitmapButton, wxControl);

wxBEGIN_EVENT_TABLE(ZKBitmapButton, wxControl)
    EVT_PAINT(ZKBitmapButton::OnPaint)
    EVT_MOUSE_EVENTS(ZKBitmapButton::OnMouse)
    EVT_ERASE_BACKGROUND(ZKBitmapButton::OnEraseBackground)
    EVT_SET_FOCUS(ZKBitmapButton::OnSetFocus)
    EVT_KILL_FOCUS(ZKBitmapButton::OnKillFocus)
wxEND_EVENT_TABLE()

wxSize GetWindowTextExtent(const wxWindow* window, const wxString& text)
{
    if (!window)
        return wxSize(0, 0);
    return window->GetTextExtent(text);
}

ZKBitmapButton::ZKBitmapButton() : captionFont(nullptr), stateBitmap(nullptr)
{
    // The defaults come first because the font is built from face, bold and italic.
    SetDefaults();
    SetCaptionFont(8);
}

ZKBitmapButton::ZKBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                               const wxPoint& position, bool setCaptionFont)
    : captionFont(nullptr), stateBitmap(nullptr)
{
    SetDefaults();
    if (!CreateButton(parent, id, bitmapPath, position))
        return;
    // A virtual call in this constructor runs this class's version, so a derived class passes
    // false and sets its font in its own constructor.
    if (setCaptionFont)
        SetCaptionFont(8);
}

ZKBitmapButton::ZKBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                               const wxString& key, const wxString& text,
                               const wxPoint& position, bool setCaptionFont)
    : captionFont(nullptr), stateBitmap(nullptr)
{
    SetDefaults();
    if (!CreateButton(parent, id, bitmapPath, position))
        return;
    // The caption is stored before the font is set, since setting the font also measures the
    // caption.
    captionKey = key;
    caption = text;
    if (!caption.empty())
        SetToolTip(caption);
    if (setCaptionFont)
        SetCaptionFont(8);
}

ZKBitmapButton::~ZKBitmapButton()
{
    delete captionFont;
    delete stateBitmap;
}

void ZKBitmapButton::SetDefaults()
{
    face = wxT("Arial");
    textNormal = wxColour(70, 70, 70);
    shadowNormal = wxColour(232, 232, 232);
    // An invalid colour means unset: DrawCaption then uses white for the text and draws no shadow.
    textDisabled = textSelected = shadowDisabled = shadowSelected = wxColour();
    bold = true;
    italic = false;
    over = pressed = disabledLook = focused = selected = false;
    useShadow = false;
    // -1 centres the caption on that axis; other values are pixel offsets from the left or top.
    captionX = captionY = -1;
    fitWholeWidth = false;
    captionWidth = 0;
}

bool ZKBitmapButton::CreateButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                                  const wxPoint& position)
{
    wxBitmap bitmap;
    if (!LoadSkinBitmap(bitmapPath, bitmap))
        return false;
    // Has to be in place before GetCellSize, which would otherwise return an empty size.
    stateBitmap = new wxBitmap(bitmap);
    const wxSize cell = GetCellSize();
    // Painted entirely by OnPaint; what it leaves out shows the parent.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, position, cell, wxBORDER_NONE | wxTRANSPARENT_WINDOW,
                           wxDefaultValidator, wxT("control"))) {
        // Dropping the picture makes HasStateBitmap report that there is no window.
        delete stateBitmap;
        stateBitmap = nullptr;
        return false;
    }
    // The bare file name is kept so that RefreshTranslation can look the graphic up again.
    graphicName = wxFileName(bitmapPath).GetFullName();
    SetInitialSize(cell);
    SetMinSize(cell);
    return true;
}

wxSize ZKBitmapButton::GetCellSize() const
{
    if (!stateBitmap)
        return wxSize(0, 0);
    // A strip 500 pixels wide gives cells of 100; a remainder of the division stays unused at the
    // right end.
    return wxSize(stateBitmap->GetWidth() / kCellCount, stateBitmap->GetHeight());
}

wxSize ZKBitmapButton::DoGetBestSize() const
{
    return wxSize(std::max(GetCellSize().x, captionWidth), GetCellSize().y);
}

int ZKBitmapButton::CaptionSpace(int width) const
{
    // A placed caption gets what lies to the right of its start: width 80 with captionX 20 leaves
    // 60. A centred one gets 76 of 80, or the full 80 with fitWholeWidth.
    if (captionX != -1)
        return width - captionX;
    return fitWholeWidth ? width : width - 4;
}

void ZKBitmapButton::FitToCaption()
{
    if (!stateBitmap)
        return;
    const wxSize cell = GetCellSize();
    // In a cell 80 wide, a centred text of 90 exceeds the room of 76 and asks for 90 + 12 = 102.
    // With captionX 20 the room is 60, so a text of 70 asks for 20 + 70 + 6 = 96. A text exactly
    // as wide as the room also widens the button, because FitTextWithEllipsis would shorten it.
    int wanted = cell.x;
    if (captionFont && !caption.empty()) {
        int textWidth = 0;
        GetTextExtent(caption, &textWidth, nullptr, nullptr, nullptr, captionFont);
        // A caption that fits the picture keeps the picture's size; a longer one (a translation) widens
        // the button, with room on both sides of the text.
        if (textWidth >= CaptionSpace(cell.x))
            wanted = captionX == -1 ? textWidth + 2 * kCaptionPadding : captionX + textWidth + kCaptionPadding;
    }
    const int width = std::max(cell.x, wanted);
    // The first measurement leaves the window alone if the picture is wide enough. Later a shorter
    // caption can shrink the button back to the cell width.
    if (width == captionWidth || (captionWidth == 0 && width == cell.x)) {
        captionWidth = width;
        return;
    }
    captionWidth = width;
    const wxSize size(width, cell.y);
    // wxWidgets caches the best size, and DoGetBestSize now gives a new answer from captionWidth.
    InvalidateBestSize();
    SetMinSize(size);
    SetSize(size);
    Refresh();
}

int ZKBitmapButton::DrawnWidth() const
{
    const int width = GetClientSize().x;
    return width > 0 ? width : GetCellSize().x;
}

wxBitmap ZKBitmapButton::LookBitmap(int code, int width) const
{
    const wxSize cell = GetCellSize();
    // The look code is the cell index: code 3 with cells of 80 starts at x 240.
    const wxBitmap look = stateBitmap->GetSubBitmap(wxRect(cell.x * code, 0, cell.x, cell.y));
    if (width <= cell.x)
        return look;
    // The picture's ends stay as drawn (corners, an icon before the caption); its middle stretches.
    const int right = std::min(kFixedEnd, cell.x / 4);
    // With a placed caption, the part before it is kept unstretched. The cap leaves at least one
    // source column for the middle: in a cell of 80 with right 6, a captionX of 100 gives a left
    // part of 73.
    const int left = captionX > 0 ? std::min(captionX, cell.x - right - 1) : std::min(kFixedEnd, cell.x / 4);
    const int sourceMiddle = cell.x - left - right;
    const int targetMiddle = width - left - right;
    const wxImage source = look.ConvertToImage();
    wxImage target(width, cell.y, false);
    // A new wxImage has no alpha channel, and SetAlpha needs one.
    if (source.HasAlpha())
        target.InitAlpha();
    for (int x = 0; x < width; ++x) {
        // Stretching 80 to 102 with ends of 6 maps a middle of 68 columns onto 90: x 51 reads
        // column 6 + 45 * 68 / 90 = 40, while x 101 in the right end reads column 79.
        const int from = x < left ? x : x >= width - right ? cell.x - (width - x)
                                                            : left + (x - left) * sourceMiddle / targetMiddle;
        for (int y = 0; y < cell.y; ++y) {
            target.SetRGB(x, y, source.GetRed(from, y), source.GetGreen(from, y), source.GetBlue(from, y));
            if (source.HasAlpha())
                target.SetAlpha(x, y, source.GetAlpha(from, y));
        }
    }
    return wxBitmap(target);
}

void ZKBitmapButton::SetCaptionFontFrom(const wxFont& font)
{
    delete captionFont;
    // This just replaces the owned font; the caller has to run FitToCaption afterwards.
    captionFont = new wxFont(font);
}

void ZKBitmapButton::SetCaptionFont(int size)
{
    SetCaptionFontFrom(wxFont(size, wxFONTFAMILY_SWISS,
                              italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                              bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false, face));
    FitToCaption();
}

void ZKBitmapButton::SetCaption(const wxString& key)
{
    captionKey = key;
    caption = wxGetTranslation(key);
    // The virtual call lets a derived class choose its own font, and it refits the button to the
    // new text.
    SetCaptionFont(8);
}

void ZKBitmapButton::SetTooltipKey(const wxString& key)
{
    tooltipKey = key;
    // An empty key keeps the tooltip there is (a caption form button shows its caption).
    if (!key.empty())
        SetToolTip(wxGetTranslation(key));
}

void ZKBitmapButton::SetTooltipText(const wxString& key, const wxString& text)
{
    // The given text is shown now; the key is what RefreshTranslation translates later.
    tooltipKey = key;
    SetToolTip(text);
}

void ZKBitmapButton::SetDisabledLook(bool flag)
{
    if (disabledLook == flag)
        return;
    disabledLook = flag;
    Refresh();
}

void ZKBitmapButton::SetSelected(bool flag)
{
    if (selected == flag)
        return;
    selected = flag;
    Refresh();
}

void ZKBitmapButton::SetTextColours(const wxColour& text, const wxColour& shadow)
{
    // An invalid colour is ignored, so a caller can change one colour without the other.
    if (text.IsOk())
        textNormal = text;
    if (shadow.IsOk())
        shadowNormal = shadow;
}

void ZKBitmapButton::RefreshTranslation()
{
    if (!stateBitmap)
        return;
    caption = captionKey.empty() ? wxString() : wxString(wxGetTranslation(captionKey));
    // A tooltip key takes precedence; without one the caption serves as the tooltip.
    if (!tooltipKey.empty())
        SetToolTip(wxGetTranslation(tooltipKey));
    else if (!caption.empty())
        SetToolTip(caption);

    wxBitmap bitmap;
    // If the graphic does not load, the old picture stays in use.
    if (LoadSkinBitmap(FindSkinGraphic(graphicName), bitmap)) {
        *stateBitmap = bitmap;
        Refresh();
    }
    // Needed even when the picture is unchanged, because the translated caption may have another
    // length.
    FitToCaption();
}

int ZKBitmapButton::GetLookCode() const
{
    // The order sets the priority: the disabled look beats everything, and hover beats focus. A
    // held button shows as pressed just while the pointer is over it, whereas a selected one looks
    // pressed regardless.
    if (disabledLook)
        return LOOK_DISABLED;
    if ((pressed && over) || selected)
        return LOOK_PRESSED;
    if (over)
        return LOOK_HOVER;
    if (focused)
        return LOOK_FOCUSED;
    return LOOK_NORMAL;
}

void ZKBitmapButton::OnEraseBackground(wxEraseEvent&) {}

void ZKBitmapButton::OnSetFocus(wxFocusEvent& event)
{
    focused = true;
    Refresh();
    event.Skip();
}

void ZKBitmapButton::OnKillFocus(wxFocusEvent& event)
{
    focused = false;
    Refresh();
    event.Skip();
}

void ZKBitmapButton::OnMouse(wxMouseEvent& event)
{
    // The disabled look blocks clicks through this flag; the window itself is not disabled here.
    if (disabledLook)
        return;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        // Mouse events are not skipped, so the control takes the focus itself.
        SetFocus();
        pressed = true;
        Refresh();
    } else if (type == wxEVT_LEFT_UP) {
        // Leaving the window clears pressed, so dragging out and back before the release does not
        // count as a click.
        if (pressed && over) {
            pressed = false;
            Refresh();
            // Queued, so the owner handles the click after this mouse event is done.
            wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, GetId()));
        }
    } else if (type == wxEVT_ENTER_WINDOW) {
        over = true;
        Refresh();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        over = false;
        pressed = false;
        Refresh();
    }
}

void ZKBitmapButton::OnPaint(wxPaintEvent&)
{
    // Created before the early returns, because a paint handler has to construct a paint DC even
    // if it draws nothing.
    wxAutoBufferedPaintDC dc(this);
    if (!stateBitmap)
        return;
    const wxSize cell = GetCellSize();
    if (cell.x <= 0 || cell.y <= 0)
        return;
    const int code = GetLookCode();
    dc.DrawBitmap(LookBitmap(code, DrawnWidth()), 0, 0, false);
    if (!caption.empty())
        DrawCaption(dc, code);
}

wxString ZKBitmapButton::FitCaption(wxDC& dc) const
{
    if (!captionFont)
        return caption;
    const int available = CaptionSpace(DrawnWidth());
    const wxFont previous = dc.GetFont();
    // The lambda measures with the DC's current font, so the caption font is selected for the
    // fitting and the previous one restored.
    dc.SetFont(*captionFont);
    // A caption of 20 characters that is too wide is tried as its first 14 plus dots, then 11 plus
    // dots. One of six characters or fewer is returned whole.
    const wxString fitted = FitTextWithEllipsis(caption, caption.length(), wxString(), available,
                                                [&](const wxString& text) {
                                                    return dc.GetTextExtent(text).x;
                                                });
    dc.SetFont(previous);
    return fitted;
}

void ZKBitmapButton::DrawCaption(wxDC& dc, int code)
{
    const wxSize cell(DrawnWidth(), GetCellSize().y);
    const wxFont previousFont = dc.GetFont();
    const wxColour previousColour = dc.GetTextForeground();
    const wxString text = FitCaption(dc);
    if (captionFont)
        dc.SetFont(*captionFont);
    const wxSize extent = dc.GetTextExtent(text);
    // A text of 90 in a button widened to 102 starts at x 6.
    const int x = captionX == -1 ? (cell.x - extent.x) / 2 : captionX;
    const int y = captionY == -1 ? (cell.y - extent.y) / 2 : captionY;

    const bool lookSelected = selected || code == LOOK_PRESSED;
    if (useShadow) {
        const wxColour shadow = disabledLook ? shadowDisabled
                                : lookSelected ? shadowSelected
                                               : shadowNormal;
        if (shadow.IsOk()) {
            dc.SetTextForeground(shadow);
            // Drawn before the text and offset by one pixel, so that the text covers most of it.
            dc.DrawText(text, x + 1, y + 1);
        }
    }
    // Pressed and disabled text colours are unset by default, so those looks show white text until
    // a skin supplies colours.
    wxColour colour = disabledLook ? textDisabled : lookSelected ? textSelected : textNormal;
    if (!colour.IsOk())
        colour = *wxWHITE;
    dc.SetTextForeground(colour);
    dc.DrawText(text, x, y);

    dc.SetTextForeground(previousColour);
    dc.SetFont(previousFont);
}
