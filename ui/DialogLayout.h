// Small pieces every skinned dialog lays out with.
#pragma once
#include <wx/sizer.h>
#include <wx/string.h>

class ZKBitmapButton;

// The path of a skin graphic, found through the application's resources (or the defaults when the
// program has none, as in tools and tests).
wxString FindDialogGraphic(const wxString& name);

// Adds a button to a row; a button whose bitmap is missing has no window and cannot join a sizer,
// so it is deleted instead.
void AddDialogButton(wxSizer* sizer, ZKBitmapButton* button, int flags, int border);
