// The program's push button: a borderless control drawn from one skin bitmap holding
// five looks side by side (normal, hover, focused, pressed or selected, disabled),
// with an optional caption. It keeps the untranslated keys of its caption and tooltip
// so that it can show them again after a change of language.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/string.h>

class ZKBitmapButton : public wxControl
{
public:
    // The cell index of each look in the state bitmap.
    enum Look { LOOK_NORMAL = 0, LOOK_HOVER, LOOK_FOCUSED, LOOK_PRESSED, LOOK_DISABLED };
    static constexpr int kCellCount = 5;

    ZKBitmapButton();
    // Graphic form. The object stays without a window when the bitmap does not load.
    ZKBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                   const wxPoint& position = wxDefaultPosition, bool setCaptionFont = true);
    // Caption form: the caption is already translated by the caller.
    ZKBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                   const wxString& captionKey, const wxString& caption,
                   const wxPoint& position = wxDefaultPosition, bool setCaptionFont = true);
    ~ZKBitmapButton() override;

    virtual void SetCaptionFont(int size);

    void SetCaption(const wxString& key);
    void SetTooltipKey(const wxString& key);
    void SetTooltipText(const wxString& key, const wxString& text);
    void SetDisabledLook(bool flag);
    void SetSelected(bool flag);
    void SetTextColours(const wxColour& text, const wxColour& shadow);
    void RefreshTranslation();

    bool HasStateBitmap() const { return stateBitmap != nullptr; }
    int GetLookCode() const;
    wxSize GetCellSize() const;
    const wxString& GetCaption() const { return caption; }
    const wxString& GetCaptionKey() const { return captionKey; }
    const wxString& GetGraphicName() const { return graphicName; }
    const wxString& GetTooltipKey() const { return tooltipKey; }
    bool IsDisabledLook() const { return disabledLook; }
    bool IsSelected() const { return selected; }
    const wxFont* GetCaptionFont() const { return captionFont; }
    // The caption as it fits the button's width, measured in the caption font.
    wxString FitCaption(wxDC& dc) const;

protected:
    wxSize DoGetBestSize() const override;

    // Creates the window from the state bitmap; false leaves the object without one.
    bool CreateButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                      const wxPoint& position);
    void SetCaptionFontFrom(const wxFont& font);
    // Widens the button when its caption in the caption font is longer than the picture leaves room for.
    void FitToCaption();

    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxString face;
    wxColour textNormal;
    wxColour shadowNormal;
    wxColour textDisabled;
    wxColour shadowDisabled;
    wxColour textSelected;
    wxColour shadowSelected;
    wxFont* captionFont;
    bool bold;
    bool italic;
    wxString captionKey;
    wxString caption;
    wxBitmap* stateBitmap;
    bool over;
    bool pressed;
    bool disabledLook;
    bool focused;
    bool selected;
    bool useShadow;
    wxString graphicName;
    wxString tooltipKey;
    int captionX;
    int captionY;
    // The updater's copy fits its caption into the whole width when it is centred.
    bool fitWholeWidth;
    // The width the caption asked for (0 until measured).
    int captionWidth;

private:
    static constexpr int kCaptionPadding = 6;
    static constexpr int kFixedEnd = 6;

    void SetDefaults();
    // Room for the caption in a button of this width.
    int CaptionSpace(int width) const;
    // The width the button has on screen (its cell before it is sized).
    int DrawnWidth() const;
    // One look at the given width: the cell, or the cell with its middle stretched.
    wxBitmap LookBitmap(int code, int width) const;
    void DrawCaption(wxDC& dc, int code);

    wxDECLARE_DYNAMIC_CLASS(ZKBitmapButton);
    wxDECLARE_EVENT_TABLE();
};

// Width and height of a text in a window's font.
wxSize GetWindowTextExtent(const wxWindow* window, const wxString& text);

// The caption-fitting rule shared by the skinned buttons and texts: a text longer than
// six characters loses three more characters from its end (before tail) per step until
// it is narrower than the available width. measure gives a text's width.
template <typename Measure>
wxString FitTextWithEllipsis(const wxString& text, size_t keep, const wxString& tail,
                             int available, Measure measure)
{
    wxString result = text;
    int n = static_cast<int>(keep) - 6;
    int k = 0;
    for (;;) {
        const int width = measure(result);
        if (width < available || n <= 0)
            return result;
        result = text.Left(keep - 6 - k) + wxT("...") + tail;
        n -= 3;
        k += 3;
        if (!(width > available))
            return result;
    }
}
