// The modal sign-in dialog of the services that take a user name and password directly: login and
// password fields, "Save Login and Password", an optional hint and an optional CAPTCHA. It offers the
// login saved for the service (its first group, else its second) and saves the typed one when asked;
// the password goes to the desktop keyring. It does not talk to the service: the caller reads the
// values after OK.
#pragma once
#include <wx/dialog.h>
#include <wx/image.h>

class wxCheckBox;
class wxTextCtrl;

class LoginDialog : public wxDialog {
public:
    enum {
        kOkId = 5100,
        kCancelId = 5101,
        kLabelId = 5105,
        kLoginFieldId = 10013,
        kPasswordFieldId = 10014,
        kCaptchaFieldId = 10015,
        kSaveCheckId = 10016,
    };

    // The title argument is not used: the title names the first group ("%s Login").
    LoginDialog(const wxString& firstGroup, wxWindow* parent, wxWindowID id, const wxString& title,
        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
        long style = wxDEFAULT_DIALOG_STYLE);
    LoginDialog(wxWindow* parent, bool showCaptcha, const wxImage& captcha, const wxString& firstGroup,
        const wxString& secondGroup, const wxString& hint, wxWindowID id, const wxString& title,
        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
        long style = wxDEFAULT_DIALOG_STYLE);

    wxString GetLogin() const { return login; }
    wxString GetPassword() const { return password; }
    wxString GetCaptchaText() const { return captchaText; }
    // The first group holds both a login and a password.
    bool HasSavedLogin() const { return savedLoginFound; }

private:
    void Build();
    void LoadSavedLogin();
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    bool showCaptcha = false;
    wxImage captcha;
    wxString login;
    wxString password;
    wxString captchaText;
    wxString firstGroup;
    wxString secondGroup;
    bool savedLoginFound = false;
    wxString hint;
    wxTextCtrl* loginField = nullptr;
    wxTextCtrl* passwordField = nullptr;
    wxCheckBox* saveCheck = nullptr;
    wxTextCtrl* captchaField = nullptr;
};
