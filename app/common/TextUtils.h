// Text conversions, the e-mail address test, play times and the program version.
#pragma once
#include <string>
#include <wx/string.h>

// 8-bit text is UTF-8 on this system.
std::string ToNarrowString(const wxString& text);
wxString FromNarrowString(const std::string& text);
// UTF-8 bytes as text; empty when they are no UTF-8. The toolkit's decoder lets code points past U+10FFFF
// through, and encoding such a text again (a path opened, a payload sent on) stops on an assertion.
wxString FromUtf8Text(const char* bytes, size_t size);
// An at sign and a full stop anywhere, and longer than 5 characters.
bool IsValidEmailAddress(const wxString& text);
// A language name as the programs pass it on: two or three letters, optionally "_" and two more
// ("de", "pt_BR"). Anything else may not reach a command line or an address.
bool IsPlainLocaleName(const wxString& locale);
// "1.6.79": compared with "/Version" of the configuration and passed to the updater.
wxString GetProgramVersion();
// Whole seconds as "hh:mm:ss", two digits at least per field ("00:01:05"; hours go on past 99).
wxString FormatSecondsHMS(long seconds);
