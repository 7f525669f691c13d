// A photo's keywords as one text, the form the metadata and the library's rows keep them in.
#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

// Splits at every character of delimiters; leading blanks of each piece are dropped; nothing after a
// final delimiter.
void SplitKeywords(wxArrayString& keywords, const wxString& text, const wxString& delimiters);
// separator + blank between keywords (no blank when the next keyword already begins with one).
wxString JoinKeywords(const wxArrayString& keywords, wxChar separator);
