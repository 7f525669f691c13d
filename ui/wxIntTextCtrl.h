// A text control for a whole number within a range: only digits can be typed, and a number
// outside the range is reported and replaced by the nearest bound.
#pragma once

#include <cstdint>

#include <wx/textctrl.h>

class wxIntTextCtrl : public wxTextCtrl
{
public:
    wxIntTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = 0, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = wxTextCtrlNameStr);

    void SetIntValue(int number);
    // Shows the number without a change event; the validator keeps it as the box's text too.
    void ChangeIntValue(int number);
    // 0 for text that is empty or does not start with a number; saturated to 32 bits.
    int GetIntValue();

    // The leading base-10 number of a text, in 64 bits so that long digit strings are not
    // cut down into the accepted range; 0 when the text does not start with one.
    static int64_t ParseNumber(const wxString& text);

    int maximum = INT32_MAX;
    int minimum = INT32_MIN;

private:
    void OnTextChanged(wxCommandEvent& event);

    wxString textValue;
};
