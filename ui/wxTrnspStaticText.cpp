/*
 * Styles a transparent text from the "TextFont" of a skin section, falling back to a fixed style
 * when the skin has none. The constructors fix the section, "Dialogs" unless given, and
 * ApplyDefaultStyle applies it through ApplySkinFont. The lookup itself is a free function that
 * works on any font and colour.
 */
#include "ui/wxTrnspStaticText.h"

#include "ui/SkinDocument.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxTrnspStaticText, ZKTrnspStaticText);

bool ApplySkinTextFont(wxFont& font, wxColour& colour, const wxString& section)
{
    const SkinDocument* skin = GetSkinDocument();
    const wxXmlNode* element = skin ? skin->FindElement(section) : nullptr;
    SkinFontSpec spec;
    // Without a skin, element is null, so the test stops before skin is dereferenced. The outputs
    // are written only after a successful read.
    if (!element || !skin->ReadFont(element, wxT("TextFont"), spec))
        return false;
    font = spec.MakeFont();
    colour = spec.textColour1;
    return true;
}

wxTrnspStaticText::wxTrnspStaticText() : section(wxT("Dialogs")) {}

wxTrnspStaticText::wxTrnspStaticText(wxWindow* parent, wxWindowID id, const wxString& textKey,
                                     const wxString& text, const wxPoint& position,
                                     const wxSize& initialSize, long style, const wxString& name)
    : section(wxT("Dialogs"))
{
    // Called from this constructor's body, where section is already set and virtual calls reach
    // this class's ApplyDefaultStyle.
    CreateText(parent, id, textKey, text, position, initialSize, style, name);
}

wxTrnspStaticText::wxTrnspStaticText(wxWindow* parent, wxWindowID id, const wxString& textKey,
                                     const wxString& text, const wxString& skinSection,
                                     const wxPoint& position, const wxSize& initialSize,
                                     long style, const wxString& name)
    : section(skinSection)
{
    CreateText(parent, id, textKey, text, position, initialSize, style, name);
}

void wxTrnspStaticText::ApplyDefaultStyle()
{
    ApplySkinFont(section);
}

// The section passed here is not stored, so GetSection and a later ApplyDefaultStyle still use the
// constructor's one.
void wxTrnspStaticText::ApplySkinFont(const wxString& skinSection)
{
    wxFont skinFont;
    wxColour colour;
    if (!ApplySkinTextFont(skinFont, colour, skinSection)) {
        SetTextStyle(wxT("Arial"), 8, true, false, wxColour(70, 70, 70));
        return;
    }
    font = skinFont;
    SetFont(font);
    textColour = colour;
    // A font without "TextColor1" keeps the parent's text colour.
    if (colour.IsOk())
        SetForegroundColour(colour);
}
