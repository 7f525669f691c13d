// The main window. This build has the frame's life cycle only - install hand-off, geometry, language
// menu and the exit path; pages, tree and commands join it later.
#pragma once
#include <wx/frame.h>

class VynFrame : public wxFrame {
public:
    explicit VynFrame(const wxString& title);
    // Stops every worker, then saves the window geometry and the interface language.
    ~VynFrame() override;

    // Merges the updater's install.log (language, camera model) once; runs before the window exists.
    void ApplyInstallLog();
    // Re-translates the frame after a language change.
    void RefreshLanguage();

    enum { ID_EXIT = 6119, ID_LANGUAGE = 6121 };

private:
    void BuildMenuBar();
    void OnExitItem(wxCommandEvent& event);
    void OnLanguageItem(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
};
