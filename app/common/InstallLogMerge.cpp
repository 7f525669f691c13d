/*
 * Carries the language and camera model from an install log into the program's configuration and
 * camera table, then deletes the log. The table is checked before anything is applied, so a
 * refused table leaves the whole merge to be repeated later. The locale goes out first, through
 * the configuration and the callback, and the model is then added under a free number unless it is
 * already listed.
 */
#include "app/common/InstallLogMerge.h"

#include <memory>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/common/CameraModels.h"
#include "app/common/ConfigBootstrap.h"
#include "app/common/FileOperations.h"

bool MergeInstallLog(const wxString& installLogPath, const wxString& cameraTablePath, wxConfigBase* config,
                     const std::function<void(const wxString&)>& applyLocale)
{
    if (!wxFileName::FileExists(installLogPath))
        return false;
    std::unique_ptr<wxFileConfig> installLog = OpenReadOnlyConfig(installLogPath);
    // A log that cannot be opened as a configuration is deleted and counts as handled, so it is
    // not tried again.
    if (!installLog) {
        RemoveFile(installLogPath);
        return true;
    }
    // A table the readers refuse is neither parsed nor rewritten here; install.log waits for a usable one.
    if (wxFileName::FileExists(cameraTablePath) && !MendCameraModelTable(cameraTablePath)) {
        wxLogWarning(wxT("'%s' was not merged: the camera model table cannot be used."), installLogPath);
        return false;
    }
    auto cameras = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, cameraTablePath, wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE);

    wxString locale;
    installLog->Read(wxT("Locale"), &locale);
    if (!locale.empty()) {
        if (config)
            config->Write(wxT("/Locale"), locale);
        if (applyLocale)
            applyLocale(locale);
    }

    wxString model;
    installLog->Read(wxT("CameraModel"), &model);
    // An install.log without a model would leave an entry without its deciding key, which the next
    // merge would then overwrite; it adds nothing.
    for (int n = 1; !model.empty(); ++n) {
        // Numbers start at 1 and the first one without a model takes the new entry: with Model1
        // and Model2 in use, an unlisted model becomes Model3.
        wxString known;
        cameras->Read(wxString::Format(wxT("/Model%d/CameraModel"), n), &known);
        if (known == model)
            break;
        if (!known.empty())
            continue;
        // With onlyWhenSet an empty value writes no key; otherwise the key is written even when
        // empty.
        auto copy = [&](const wxString& name, bool onlyWhenSet) {
            wxString value;
            installLog->Read(name, &value);
            if (!onlyWhenSet || !value.empty())
                cameras->Write(wxString::Format(wxT("/Model%d/%s"), n, name), value);
        };
        copy(wxT("CameraModel"), false);
        copy(wxT("CameraDisplayName"), false);
        copy(wxT("CameraManualURL"), false);
        copy(wxT("CameraManualURLLang"), true);
        copy(wxT("CameraDriver"), false);
        break;
    }
    RemoveFile(installLogPath);
    cameras.reset();  // writes camera.txt
    return true;
}
