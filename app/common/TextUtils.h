// Text conversions, the e-mail address test and the program version.
#pragma once
#include <string>
#include <wx/string.h>

// 8-bit text is UTF-8 on this system.
std::string ToNarrowString(const wxString& text);
wxString FromNarrowString(const std::string& text);
// An at sign and a full stop anywhere, and longer than 5 characters.
bool IsValidEmailAddress(const wxString& text);
// "1.6.79": compared with "/Version" of the configuration and passed to the updater.
wxString GetProgramVersion();
