// A static text without a background of its own, so that it can sit on skin bitmaps.
// It remembers its untranslated key, draws in its own font and colour, and can shorten
// its text with an ellipsis. Painted by the program (native labels cannot be).
#pragma once

#include <wx/colour.h>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/stattext.h>
#include <wx/string.h>

// Window-style bits of the program's own texts, next to wxST_NO_AUTORESIZE (0x1).
// A path label loses characters before its last separator, keeping the file name.
constexpr long ZKST_ELLIPSIS_PATH = 0x2;
// The label loses characters at its end.
constexpr long ZKST_ELLIPSIS_END = 0x4;

class ZKTrnspStaticText : public wxControl
{
public:
    ZKTrnspStaticText();
    ZKTrnspStaticText(wxWindow* parent, wxWindowID id, const wxString& textKey,
                      const wxString& label, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = wxT("staticText"));

    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnEraseBackground(wxEraseEvent& event);
    virtual wxSize GetTextSize() const { return wxSize(textWidth, textHeight); }

    void SetTextStyle(const wxString& face, int size, bool bold, bool italic,
                      const wxColour& colour);
    // The argument is a text key; its translation is shown (an untranslated text
    // shows as it is, so an already translated text may be passed).
    void SetLabel(const wxString& key) override;
    wxString GetLabel() const override { return label; }
    void RefreshTranslation();

    const wxString& GetTextKey() const { return textKey; }
    // The text as it is drawn: the label, or its shortened form without auto-resize.
    wxString GetDrawnText();

protected:
    // Creation shared with the skinned subclass; applyStyle sets the default font.
    bool CreateText(wxWindow* parent, wxWindowID id, const wxString& textKey,
                    const wxString& label, const wxPoint& position, const wxSize& size,
                    long style, const wxString& name);
    virtual void ApplyDefaultStyle();
    // Sizes the window to the current label in the current font (unless it keeps its size).
    void SizeToLabel();
    wxSize DoGetBestSize() const override;
    wxString FitLabel(wxDC& dc, int width) const;

    wxString textKey;
    wxString label;
    int textWidth;
    int textHeight;
    wxString face;
    int size;
    wxColour textColour;
    bool bold;
    bool italic;
    wxFont font;

private:
    void PaintHandler(wxPaintEvent& event) { OnPaint(event); }
    void EraseHandler(wxEraseEvent& event) { OnEraseBackground(event); }

    wxDECLARE_DYNAMIC_CLASS(ZKTrnspStaticText);
    wxDECLARE_EVENT_TABLE();
};
