/*
 * Overrides how the bitmap button gets its caption font, taking font, colours, shadow and margins
 * from a skin section. The caption constructor and later font changes both pass through
 * SetCaptionFont, which ends by fitting the button to its caption.
 */
#include "ui/XMLBitmapButton.h"

#include "ui/SkinDocument.h"

wxIMPLEMENT_DYNAMIC_CLASS(XMLBitmapButton, ZKBitmapButton);

XMLBitmapButton::XMLBitmapButton() = default;

XMLBitmapButton::XMLBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                                 const wxPoint& position, const wxString& skinSection)
    : ZKBitmapButton(parent, id, bitmapPath, position, false), section(skinSection)
{
}

XMLBitmapButton::XMLBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                                 const wxString& key, const wxString& text,
                                 const wxString& skinSection, const wxPoint& position)
    : ZKBitmapButton(parent, id, bitmapPath, key, text, position, false), section(skinSection)
{
    // The base constructor was told not to set the font, because a virtual call made there would
    // not reach this class.
    if (HasStateBitmap())
        SetCaptionFont(8);
}

void XMLBitmapButton::SetCaptionFont(int)
{
    const SkinDocument* skin = GetSkinDocument();
    const wxXmlNode* element = skin ? skin->FindElement(section) : nullptr;
    SkinFontSpec spec;
    // Without a usable font entry the colours and caption position also stay as they are.
    if (!element || !skin->ReadFont(element, wxT("ButtonFont"), spec)) {
        ZKBitmapButton::SetCaptionFont(8);
        return;
    }
    SetCaptionFontFrom(spec.MakeFont());
    textNormal = spec.textColour1;
    shadowNormal = spec.textColour2;
    textDisabled = spec.textColourDisabled1;
    shadowDisabled = spec.textColourDisabled2;
    textSelected = spec.textColourSelected1;
    shadowSelected = spec.textColourSelected2;
    useShadow = spec.useShadow;
    const wxPoint margins = SkinDocument::ReadButtonMargins(element);
    captionX = margins.x;
    captionY = margins.y;
    // Must come last, since the room for the caption depends on both the font and captionX.
    FitToCaption();
}
