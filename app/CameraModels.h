// The camera model table camera.txt in the shared data folder.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxMenu;

// Model n (counted from 1) has the menu id kCameraModelMenuIdBase + n; the main frame
// handles the ids up to kCameraModelMenuIdLast.
constexpr int kCameraModelMenuIdBase = 6298;
constexpr int kCameraModelMenuIdLast = 6349;

// Location of camera.txt: the shared data folder joined with "camera.txt".
wxString GetCameraModelTablePath();

// Both return false and add nothing when camera.txt does not exist (or cannot be read).
bool AppendCameraModelsToMenu(wxMenu* menu);
bool GetCameraModelNames(wxArrayString& names);

// The same readers on a given file; used by the two above.
bool AppendCameraModelsToMenu(wxMenu* menu, const wxString& tablePath);
bool GetCameraModelNames(wxArrayString& names, const wxString& tablePath);
