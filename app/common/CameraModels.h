// The camera model table camera.txt in the shared data folder.
#pragma once

#include <memory>
#include <wx/arrstr.h>
#include <wx/string.h>

class wxFileConfig;
class wxMenu;

// Model n (counted from 1) has the menu id kCameraModelMenuIdBase + n; the main frame
// handles the ids up to kCameraModelMenuIdLast.
constexpr int kCameraModelMenuIdBase = 6298;
constexpr int kCameraModelMenuIdLast = 6349;

// The table read into a configuration of its own (byte-order signature honoured, "$" taken literally);
// null when the file is absent, too large, not text or nested too deeply.
std::unique_ptr<wxFileConfig> OpenCameraModelTable(const wxString& path);
// Before the toolkit reads and writes the file itself: what its reader cannot take (a repeated section,
// a key without a name) is mended in the file. False when the table is absent, unusable or cannot be
// rewritten.
bool MendCameraModelTable(const wxString& path);

// Location of camera.txt: the shared data folder joined with "camera.txt".
wxString GetCameraModelTablePath();

// On a first start the table shipped beside the program becomes the user's, as the default Config.txt
// does; an existing user table is never replaced. False when there is none afterwards.
bool SeedCameraModelTable(const wxString& shippedPath, const wxString& userPath);

// Both return false and add nothing when camera.txt does not exist (or cannot be read).
bool AppendCameraModelsToMenu(wxMenu* menu);
bool GetCameraModelNames(wxArrayString& names);

// "/Model<n>/<key>" of the table (models counted from 1); empty when the table, the model or the key is
// missing.
wxString ReadCameraModelValue(int model, const wxString& key);
wxString ReadCameraModelValue(int model, const wxString& key, const wxString& tablePath);

// The same readers on a given file; used by the two above.
bool AppendCameraModelsToMenu(wxMenu* menu, const wxString& tablePath);
bool GetCameraModelNames(wxArrayString& names, const wxString& tablePath);
