// The bitmap button whose caption font, colours, shadow and caption position come from
// the "ButtonFont" and "ButtonMargins" of a skin section.
#pragma once

#include "ui/ZKBitmapButton.h"

class XMLBitmapButton : public ZKBitmapButton
{
public:
    XMLBitmapButton();
    // Graphic form: the caption font is not set.
    XMLBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                    const wxPoint& position, const wxString& section);
    // Caption form: the caption font comes from the section.
    XMLBitmapButton(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                    const wxString& captionKey, const wxString& caption,
                    const wxString& section, const wxPoint& position = wxDefaultPosition);

    // The size is ignored: the skin decides; without "ButtonFont" the plain 8-point font.
    void SetCaptionFont(int size) override;

    const wxString& GetSection() const { return section; }
    bool UsesShadow() const { return useShadow; }
    wxPoint GetCaptionPosition() const { return wxPoint(captionX, captionY); }

private:
    wxString section;

    wxDECLARE_DYNAMIC_CLASS(XMLBitmapButton);
};
