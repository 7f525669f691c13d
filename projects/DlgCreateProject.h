// The small modal dialog in which the user names a new creative project. The name becomes a file or folder
// name, so characters unfit for one are refused as they are typed, and OK refuses an empty name or one of
// more than 30 characters. Makers with more to ask derive from it and append their controls to the inner
// sizer below the name box.
#pragma once

#include <wx/dialog.h>

class ZKBitmapSizer;
class wxTextCtrl;

class DlgCreateProject : public wxDialog
{
public:
    static constexpr int kOkId = 5100;
    static constexpr int kCancelId = 5101;
    static constexpr int kLabelId = 5105;
    static constexpr size_t kMaxNameLength = 30;
    // The characters the name box refuses.
    static const wxChar* const kRefusedCharacters;

    // An empty prompt becomes "<title>:". Title and prompt come translated.
    DlgCreateProject(wxWindow* parent, const wxString& title, const wxString& prompt);
    ~DlgCreateProject() override;

    // Creates the window (name "dialog") and builds the layout; false builds nothing.
    bool CreateDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                      const wxSize& size, long style);

    // The typed name (the window's own name stays "dialog").
    wxString GetProjectName() const;
    wxTextCtrl* GetNameBox() const { return nameBox; }
    const wxString& GetPrompt() const { return prompt; }

    // Length as the name's file system and the checks count it: UTF-16 code units.
    static size_t NameLength(const wxString& name);

protected:
    // For derived dialogs: no window yet, empty prompt. They set the prompt, call CreateWindow, build their
    // layout (BuildLayout first, then their own controls into innerSizer) and end with FinishLayout.
    DlgCreateProject();
    bool CreateWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                      const wxSize& size, long style);
    void BuildLayout();
    void FinishLayout();

    void OnOK(wxCommandEvent& event);

    ZKBitmapSizer* innerSizer = nullptr;
    wxString prompt;
    wxTextCtrl* nameBox = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
