/*
 * Checks the box's text against a range when a change event arrives and keeps textValue, which the
 * validator also points to, in step with the box. Text is parsed in 64 bits and only then compared
 * with the 32-bit bounds, both on a change and in GetIntValue.
 */
#include "ui/wxIntTextCtrl.h"

#include <cerrno>
#include <cstdlib>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/valtext.h>

wxIntTextCtrl::wxIntTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                             const wxSize& size, long style, const wxValidator& validator,
                             const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name)
{
    // SetValidator stores a copy, but the copy still points to textValue. It takes the place of
    // the validator passed in. A text given to the constructor is not range checked, as the
    // handler is bound afterwards.
    wxTextValidator digits(wxFILTER_INCLUDE_CHAR_LIST, &textValue);
    wxArrayString list;
    for (int d = 0; d <= 9; ++d)
        list.Add(wxString::Format(wxT("%d"), d));
    digits.SetIncludes(list);
    SetValidator(digits);
    Bind(wxEVT_TEXT, &wxIntTextCtrl::OnTextChanged, this, GetId());
}

int64_t wxIntTextCtrl::ParseNumber(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(utf8.data(), &end, 10);
    if (end == utf8.data())
        return 0;
    return number;  // saturated by strtoll beyond 64 bits, which is still out of any range
}

void wxIntTextCtrl::SetIntValue(int number)
{
    textValue = wxString::Format(wxT("%d"), number);
    SetValue(textValue);
}

void wxIntTextCtrl::ChangeIntValue(int number)
{
    textValue = wxString::Format(wxT("%d"), number);
    ChangeValue(textValue);
}

// The text 99999999999 is parsed whole and comes back as INT32_MAX instead of wrapping round.
int wxIntTextCtrl::GetIntValue()
{
    textValue = GetValue();
    const int64_t number = ParseNumber(textValue);
    if (number > INT32_MAX)
        return INT32_MAX;
    if (number < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(number);
}

void wxIntTextCtrl::OnTextChanged(wxCommandEvent& event)
{
    if (event.GetEventObject() == this) {
        const wxString text = GetValue();
        const int64_t number = ParseNumber(text);
        wxString message = _("The number can only be between %d and %d");
        // The catalogue text is never used as a format: the bounds are put in its place.
        message.Replace(wxT("%d"), wxString::Format(wxT("%d"), minimum), false);
        // Each Replace fills only the first %d still left, so the minimum has to go in before the
        // maximum.
        message.Replace(wxT("%d"), wxString::Format(wxT("%d"), maximum), false);
        if (number > maximum) {
            wxMessageBox(message, _("Error!"), wxOK | wxICON_ERROR, nullptr);
            textValue = wxString::Format(wxT("%d"), maximum);
            // This raises the change event again; the second pass finds the bound within range and
            // ends there.
            SetValue(textValue);
        } else if (number < minimum) {
            wxMessageBox(message, _("Error!"), wxOK | wxICON_ERROR, nullptr);
            textValue = wxString::Format(wxT("%d"), minimum);
            SetValue(textValue);
        } else {
            textValue = text;
        }
    }
    event.Skip();
}
