// Where the mail providers' logins are kept: the login in the provider's group, the password in the
// desktop keyring. An encoded "password" entry an older version wrote is read once and moved over.
#pragma once
#include <wx/string.h>

// The login and password stored for a provider group (empty when none).
void LoadProviderLogin(const wxString& providerName, wxString& login, wxString& password);
// Login into the configuration (with "LoginPasswordSaved"), password into the keyring; false when no
// keyring took the password.
bool StoreProviderLogin(const wxString& providerName, const wxString& login, const wxString& password);
