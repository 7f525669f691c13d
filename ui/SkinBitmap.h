// Loading of skin bitmaps without the toolkit's error boxes: a skin image that is
// missing or broken is an ordinary outcome the callers handle themselves.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

// Loads any image type the toolkit recognises; false (bitmap unchanged) when it fails.
bool LoadSkinBitmap(const wxString& path, wxBitmap& bitmap);

// The full path of a skin graphic through the application's graphics finder, or the
// name itself when no finder is published (tests, tools).
wxString FindSkinGraphic(const wxString& fileName);
