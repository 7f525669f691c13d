// The status line of a page: one text over a tiled skin graphic.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

#include "ui/KeptBackground.h"

struct SkinFontSpec;

class EnvelopeStatusBar : public wxWindow
{
public:
    EnvelopeStatusBar(wxWindow* parent, const wxString& graphic, int verticalMargin,
                      int leftMargin, const SkinFontSpec& fontSpec, wxWindowID id = wxID_ANY,
                      const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = wxT("EnvelopeStatusBar"));

    // Repaints only when the text differs from the current one.
    void SetText(const wxString& text);
    const wxString& GetText() const { return text; }
    bool HasGraphic() const { return background.IsOk(); }
    const wxColour& GetTextColour() const { return textColour; }

protected:
    wxSize DoGetBestSize() const override;

private:
    // Stands where the erase-background tiling stood.
    void OnPaint(wxPaintEvent& event);

    // Invalid when no graphic was named or loaded; the bar then shows its background colour alone.
    wxBitmap background;
    // The finished tiling, so that a new text costs a copy and not another round of tiles.
    KeptBackground tiled;
    // The colour `tiled` was drawn with; it starts invalid, so the first paint takes over the
    // window's colour.
    wxColour keptColour;
    int textTop;
    int textLeft;
    wxFont font;
    wxString text;
    wxColour textColour;
};
