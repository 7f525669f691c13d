/*
 * Paints a text over a background that is tiled once and then kept. The constructor loads the
 * graphic before the window exists, because the best size takes its height from it. OnPaint lets
 * KeptBackground copy the exposed parts and calls for the tiling only when there is no picture of
 * the right size, then draws the text on top.
 */
#include "ui/EnvelopeStatusBar.h"

#include <wx/dcbuffer.h>

#include "ui/SkinBitmap.h"
#include "ui/SkinDocument.h"

EnvelopeStatusBar::EnvelopeStatusBar(wxWindow* parent, const wxString& graphic,
                                     int verticalMargin, int leftMargin,
                                     const SkinFontSpec& fontSpec, wxWindowID id,
                                     const wxPoint& position, const wxSize& size, long style,
                                     const wxString& name)
    : textTop(verticalMargin), textLeft(leftMargin), text(wxT("Hello World"))
{
    if (!graphic.empty())
        LoadSkinBitmap(FindSkinGraphic(graphic), background);
    // wxAutoBufferedPaintDC requires this style, and it is set before Create so that the window
    // starts out with it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!Create(parent, id, position, size, style, name))
        return;
    // A width or height below 1, as in wxDefaultSize (-1, -1), selects the best size instead of
    // the given one.
    SetInitialSize(size.GetWidth() < 1 || size.GetHeight() < 1 ? GetBestSize() : size);
    font = fontSpec.MakeFont();
    textColour = fontSpec.textColour1;
    Bind(wxEVT_PAINT, &EnvelopeStatusBar::OnPaint, this);
}

void EnvelopeStatusBar::SetText(const wxString& newText)
{
    // Views report their state on every change of it, mostly with the same words.
    if (newText == text)
        return;
    text = newText;
    Refresh();
}

wxSize EnvelopeStatusBar::DoGetBestSize() const
{
    wxSize best = wxWindow::DoGetBestSize();
    if (background.IsOk())
        best.SetHeight(background.GetHeight());
    return best;
}

void EnvelopeStatusBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = wxWindow::GetClientSize();
    const wxColour colour = GetBackgroundColour();
    // KeptBackground notices a change of size but not of colour, so the old picture has to be
    // dropped here.
    if (colour != keptColour) {
        keptColour = colour;
        tiled.Forget();
    }
    tiled.Paint(dc, wxRect(client), GetUpdateRegion(), [&](wxDC& canvas) {
        canvas.SetBackground(wxBrush(colour));
        canvas.Clear();
        // Without a graphic the plain colour is the whole background; returning here also keeps
        // the loops below from stepping by the size of an invalid bitmap.
        if (!background.IsOk())
            return;
        const int width = background.GetWidth();
        const int height = background.GetHeight();
        for (int y = 0; y < client.GetHeight(); y += height)
            for (int x = 0; x < client.GetWidth(); x += width)
                canvas.DrawBitmap(background, x, y, true);
    });
    if (font.IsOk())
        dc.SetFont(font);
    if (textColour.IsOk())
        dc.SetTextForeground(textColour);
    // Keeps the tiles visible between the letters.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(text, textLeft, textTop);
}
