/*
 * Keeps a translation key beside the shown label, so that RefreshTranslation can set the text
 * again after the language changes.
 */
#include "ui/ZKRadioButton.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(ZKRadioButton, wxRadioButton);

ZKRadioButton::ZKRadioButton() = default;

ZKRadioButton::ZKRadioButton(wxWindow* parent, wxWindowID id, const wxString& key,
                             const wxString& text, const wxPoint& position, const wxSize& size,
                             long style)
    : wxRadioButton(parent, id, text, position, size, style, wxDefaultValidator,
                    wxT("radioButton")),
      labelKey(key),
      label(text)
{
}

void ZKRadioButton::RefreshTranslation()
{
    // Without a key the text given at construction stays.
    if (labelKey.empty())
        return;
    label = wxGetTranslation(labelKey);
    SetLabel(label);
}
