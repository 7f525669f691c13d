// Saved logins: the login name stays in the configuration, the password goes to the desktop keyring
// (Secret Service), filed under the configuration group and the login. Passwords are never written to
// the configuration or the log. Older versions kept an encoded password field in the group; it is read
// once, moved into the keyring and removed.
#pragma once
#include <wx/string.h>

enum class KeyringAnswer { Found, Missing, NoKeyring };

// The keyring itself. The group is a configuration path without the leading "/" ("Google",
// "EmailProviders/Example").
bool StoreSavedPassword(const wxString& group, const wxString& login, const wxString& password);
KeyringAnswer LookupSavedPassword(const wxString& group, const wxString& login, wxString& password);
bool ForgetSavedPassword(const wxString& group, const wxString& login);

// Where a kind of saved login lives in the configuration.
struct SavedLoginPlace {
    wxString group;
    wxString loginEntry = wxT("Login");
    // The encoded field older versions wrote, and the "/APIKeys" key string that reads it.
    wxString legacyPasswordEntry = wxT("Password");
    wxString legacyKeySetting = wxT("LoginPasswordKey");
};

struct SavedLogin {
    wxString login;
    wxString password;
    // Both a login and a password were found.
    bool Complete() const { return !login.empty() && !password.empty(); }
};

// The group's login and its password. A legacy field is decoded; once the keyring holds it, it is removed
// from the configuration (with no keyring it stays, so nothing is lost).
SavedLogin LoadSavedLogin(const SavedLoginPlace& place);
// Writes the login into the configuration and the password into the keyring, then flushes the
// configuration, and removes a legacy field. False when no keyring took the password: then only the login
// is saved.
bool SaveLogin(const SavedLoginPlace& place, const wxString& login, const wxString& password);
