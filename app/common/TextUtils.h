// Text conversions, the e-mail address test, play times and the program version.
#pragma once
#include <string>
#include <wx/string.h>

// 8-bit text is UTF-8 on this system.
std::string ToNarrowString(const wxString& text);
wxString FromNarrowString(const std::string& text);
// UTF-8 bytes from outside (a reply, a file, a device) as text, each ill-formed sequence as U+FFFD. The
// toolkit's own decoder lets some through as values that are no character (past U+10FFFF, surrogates) or
// as overlong forms of other characters, and drops whole texts for others; a text it made from such bytes
// encodes again as nothing, or stops on an assertion.
wxString FromUtf8Text(const char* bytes, size_t size);
inline wxString FromUtf8Text(const std::string& bytes) { return FromUtf8Text(bytes.data(), bytes.size()); }
// A text file's bytes as the toolkit's automatic reader takes them (by a UTF-16 or UTF-32 byte order mark,
// else UTF-8, else Latin-1), except that only well-formed UTF-8 counts as UTF-8: what the toolkit would
// take for UTF-8 though it is none (surrogates, past U+10FFFF, overlong forms) reads as Latin-1, as any
// other text that is no UTF-8 does. After a UTF-8 byte order mark, what is no UTF-8 reads as U+FFFD, and
// after a UTF-16 or UTF-32 one, so does what is no character (a lone surrogate, past U+10FFFF).
wxString FromTextFileBytes(const char* bytes, size_t size);
// An at sign and a full stop anywhere, and longer than 5 characters.
bool IsValidEmailAddress(const wxString& text);
// A language name as the programs pass it on: two or three letters, optionally "_" and two more
// ("de", "pt_BR"). Anything else may not reach a command line or an address.
bool IsPlainLocaleName(const wxString& locale);
// "1.6.79": compared with "/Version" of the configuration and passed to the updater.
wxString GetProgramVersion();
// Whole seconds as "hh:mm:ss", two digits at least per field ("00:01:05"; hours go on past 99).
wxString FormatSecondsHMS(long seconds);
