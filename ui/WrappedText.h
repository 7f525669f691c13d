// Text broken into lines that fit a width in a window's font, for labels that draw several lines.
#pragma once

#include <wx/string.h>

class wxWindow;

wxString WrapTextToWidth(wxWindow* window, const wxString& text, int width);
