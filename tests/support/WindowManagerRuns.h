// Whether a window manager manages the display (the tests that need one run through
// scripts/with-window-manager).
#pragma once

#include <wx/arrstr.h>
#include <wx/utils.h>

inline bool WindowManagerRuns()
{
    wxArrayString output;
    wxArrayString errors;
    wxExecute(wxT("xprop -root _NET_SUPPORTING_WM_CHECK"), output, errors, wxEXEC_SYNC);
    return !output.empty() && output[0].Contains(wxT("window id"));
}
