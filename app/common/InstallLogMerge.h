// The one-shot hand-off from the updater: install.log names the interface language and the camera model
// that was installed; the model joins camera.txt once and the file is deleted.
#pragma once
#include <functional>
#include <wx/string.h>

class wxConfigBase;

// Merges installLogPath into cameraTablePath. A non-empty "Locale" is written to "/Locale" of config and
// passed to applyLocale. Returns false when there was no install.log, or when the camera table exists but
// cannot be used: then both files are left as they are and nothing is applied.
bool MergeInstallLog(const wxString& installLogPath, const wxString& cameraTablePath, wxConfigBase* config,
                     const std::function<void(const wxString&)>& applyLocale);
