// The toolkit's radio button that remembers its untranslated label key.
#pragma once

#include <wx/radiobut.h>

// A radio button whose label can be looked up again: RefreshTranslation translates the stored key
// into the stored label and shows it, and an empty key leaves the button unchanged.
class ZKRadioButton : public wxRadioButton
{
public:
    ZKRadioButton();
    ZKRadioButton(wxWindow* parent, wxWindowID id, const wxString& labelKey,
                  const wxString& label, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);

    void RefreshTranslation();
    const wxString& GetLabelKey() const { return labelKey; }

private:
    wxString labelKey;
    wxString label;

    wxDECLARE_DYNAMIC_CLASS(ZKRadioButton);
};
