// The transparent text whose font and colour come from the "TextFont" of a skin section.
#pragma once

#include "ui/ZKTrnspStaticText.h"

class wxTrnspStaticText : public ZKTrnspStaticText
{
public:
    wxTrnspStaticText();
    wxTrnspStaticText(wxWindow* parent, wxWindowID id, const wxString& textKey,
                      const wxString& label, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = wxT("staticText"));
    wxTrnspStaticText(wxWindow* parent, wxWindowID id, const wxString& textKey,
                      const wxString& label, const wxString& section,
                      const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = wxT("staticText"));

    // Without the section's "TextFont": 8-point Arial bold in (70, 70, 70).
    void ApplySkinFont(const wxString& section);
    const wxString& GetSection() const { return section; }

protected:
    void ApplyDefaultStyle() override;

private:
    wxString section;

    wxDECLARE_DYNAMIC_CLASS(wxTrnspStaticText);
};

// Fills font and colour from the section's "TextFont"; false leaves both unchanged.
bool ApplySkinTextFont(wxFont& font, wxColour& colour, const wxString& section);
