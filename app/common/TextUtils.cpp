#include "app/common/TextUtils.h"

#include <wx/regex.h>

std::string ToNarrowString(const wxString& text) { return text.utf8_string(); }

wxString FromNarrowString(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

bool IsValidEmailAddress(const wxString& text)
{
    return text.find(wxT('@')) != wxString::npos && text.find(wxT('.')) != wxString::npos && text.length() > 5;
}

wxString FromUtf8Text(const char* bytes, size_t size)
{
    wxString text = wxString::FromUTF8(bytes, size);
    for (const wxUniChar c : text)
        if (c.GetValue() > 0x10FFFF)
            return wxString();
    return text;
}

bool IsPlainLocaleName(const wxString& locale)
{
    static const wxRegEx pattern(wxT("^[A-Za-z]{2,3}(_[A-Za-z]{2})?$"), wxRE_EXTENDED);
    return pattern.Matches(locale);
}

wxString GetProgramVersion()
{
    static const char* const majorMinor = "1.6";
    static const char* const build = "79";
    return wxString::Format(wxT("%s.%s"), majorMinor, build);
}

wxString FormatSecondsHMS(long seconds)
{
    // A negative length (an unknown duration) reads as nothing played rather than as "-1:-1:-1".
    if (seconds < 0)
        seconds = 0;
    return wxString::Format(wxT("%.2li:%.2li:%.2li"), seconds / 3600, seconds / 60 % 60, seconds % 60);
}
