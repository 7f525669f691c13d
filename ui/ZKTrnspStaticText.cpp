/*
 * Paints a text straight over the parent and keeps its translation key. SetLabel translates the
 * key, and SizeToLabel then either fits the window to the measured text or, with
 * wxST_NO_AUTORESIZE, keeps the window's size and leaves it to FitLabel to shorten the text when
 * it is drawn. The measured size feeds DoGetBestSize, so a change of label or font has to pass
 * through SizeToLabel.
 */
#include "ui/ZKTrnspStaticText.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stattext.h>

#include "ui/ZKBitmapButton.h"

wxIMPLEMENT_DYNAMIC_CLASS(ZKTrnspStaticText, wxControl);

wxBEGIN_EVENT_TABLE(ZKTrnspStaticText, wxControl)
    EVT_PAINT(ZKTrnspStaticText::PaintHandler)
    EVT_ERASE_BACKGROUND(ZKTrnspStaticText::EraseHandler)
wxEND_EVENT_TABLE()

namespace {

wxString Translate(const wxString& key)
{
    // An empty key would fetch the catalogue's header.
    return key.empty() ? wxString() : wxString(wxGetTranslation(key));
}

}  // namespace

ZKTrnspStaticText::ZKTrnspStaticText()
    : textWidth(0), textHeight(0), size(8), bold(true), italic(false)
{
}

ZKTrnspStaticText::ZKTrnspStaticText(wxWindow* parent, wxWindowID id, const wxString& key,
                                     const wxString& text, const wxPoint& position,
                                     const wxSize& initialSize, long style, const wxString& name)
    : textWidth(0), textHeight(0), size(8), bold(true), italic(false)
{
    CreateText(parent, id, key, text, position, initialSize, style, name);
}

bool ZKTrnspStaticText::CreateText(wxWindow* parent, wxWindowID id, const wxString& key,
                                   const wxString& text, const wxPoint& position,
                                   const wxSize& initialSize, long style, const wxString& name)
{
    textKey = key;
    label = text;
    // Nothing is painted but the text, so the parent's background shows around it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, position, initialSize,
                           style | wxBORDER_NONE | wxTRANSPARENT_WINDOW, wxDefaultValidator,
                           name))
        return false;
    wxControl::SetLabel(text);
    if (parent)
        SetForegroundColour(parent->GetForegroundColour());
    // Virtual, but when this class's constructor is running it resolves to this class's version; a
    // subclass's own style applies only if CreateText is called from the subclass.
    ApplyDefaultStyle();
    // A text without a key keeps the label it was given.
    SetLabel(key.empty() ? text : key);
    // SetLabel stored whatever it was given as the key. Put the caller's key back, so that a plain
    // text is not taken for one.
    textKey = key;
    return true;
}

void ZKTrnspStaticText::ApplyDefaultStyle()
{
    SetTextStyle(wxT("Arial"), 8, true, false, wxColour(70, 70, 70));
}

void ZKTrnspStaticText::SetTextStyle(const wxString& newFace, int newSize, bool newBold,
                                     bool newItalic, const wxColour& colour)
{
    face = newFace;
    size = newSize;
    bold = newBold;
    italic = newItalic;
    textColour = colour;
    font = wxFont(size, wxFONTFAMILY_SWISS, italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                  bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false, face);
    SetFont(font);
    SetForegroundColour(colour);
    // A text restyled after it was measured would be cut off at its old size.
    if (!label.empty())
        SizeToLabel();
}

void ZKTrnspStaticText::SetLabel(const wxString& key)
{
    textKey = key;
    label = Translate(key);
    SizeToLabel();
}

void ZKTrnspStaticText::SizeToLabel()
{
    // Without a window there is nothing to measure; the base class just keeps the label.
    if (!GetHandle()) {
        wxControl::SetLabel(label);
        return;
    }
    if (!HasFlag(wxST_NO_AUTORESIZE)) {
        wxClientDC dc(this);
        // A fresh DC has its own font, and measuring in that would give the wrong size.
        dc.SetFont(GetFont());
        const wxSize extent = label.empty() ? wxSize(0, 0) : dc.GetMultiLineTextExtent(label);
        textWidth = extent.x;
        textHeight = extent.y;
        // Drops the cached best size, so that sizers ask DoGetBestSize for the new one.
        InvalidateBestSize();
        SetClientSize(textWidth, textHeight);
        SetMinSize(GetSize());
    } else {
        const wxSize client = GetClientSize();
        textWidth = client.x;
        textHeight = client.y;
    }
    if (wxWindow* parent = GetParent())
        parent->RefreshRect(wxRect(GetPosition(), wxSize(textWidth, textHeight)));
    Refresh();
    wxControl::SetLabel(label);
}

void ZKTrnspStaticText::RefreshTranslation()
{
    SetLabel(textKey);
}

wxSize ZKTrnspStaticText::DoGetBestSize() const
{
    // Without auto-resize the present size is offered to sizers, not the size of the text.
    if (HasFlag(wxST_NO_AUTORESIZE))
        return GetSize();
    return wxSize(textWidth, textHeight);
}

wxString ZKTrnspStaticText::FitLabel(wxDC& dc, int width) const
{
    size_t split;
    wxString tail;
    if (HasFlag(ZKST_ELLIPSIS_PATH)) {
        // The tail starts at the last separator: with / as separator, a/bc/d.png splits at 4 and
        // has the tail /d.png. Without a separator the split falls in the middle, at 3 for abcdef.
        const int separator = label.Find(wxFileName::GetPathSeparator(), true);
        split = separator == wxNOT_FOUND ? label.length() / 2 : static_cast<size_t>(separator);
        tail = label.Mid(split);
    } else if (HasFlag(ZKST_ELLIPSIS_END)) {
        split = label.length();
    } else {
        return label;
    }
    return FitTextWithEllipsis(label, split, tail, width,
                               [&](const wxString& text) { return dc.GetTextExtent(text).x; });
}

wxString ZKTrnspStaticText::GetDrawnText()
{
    if (!HasFlag(wxST_NO_AUTORESIZE))
        return label;
    // Same font and width as in OnPaint, so the result matches what is painted.
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    return FitLabel(dc, GetClientSize().x);
}

void ZKTrnspStaticText::OnEraseBackground(wxEraseEvent&) {}

void ZKTrnspStaticText::OnPaint(wxPaintEvent&)
{
    // This DC requires wxBG_STYLE_PAINT, which CreateText sets before it creates the window.
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    const wxString text = HasFlag(wxST_NO_AUTORESIZE) ? FitLabel(dc, GetClientSize().x) : label;
    dc.DrawLabel(text, wxRect(wxPoint(0, 0), GetClientSize()), wxALIGN_LEFT | wxALIGN_TOP);
}
