/*
 * Maps a provider name to its place in the credential store and passes logins to and from it, so
 * that loading and storing use the same entries.
 */
#include "sharing/email/MailPasswords.h"

#include <wx/config.h>

#include "sharing/CredentialStore.h"

namespace {

// Load and store both go through this, so a changed entry name here would leave logins saved
// earlier unfound.
SavedLoginPlace PlaceOf(const wxString& providerName)
{
    SavedLoginPlace place;
    place.group = wxT("EmailProviders/") + providerName;
    place.loginEntry = wxT("login");
    place.legacyPasswordEntry = wxT("password");
    place.legacyKeySetting = wxT("MailPasswordKey");
    return place;
}

}  // namespace

void LoadProviderLogin(const wxString& providerName, wxString& login, wxString& password)
{
    const SavedLogin saved = LoadSavedLogin(PlaceOf(providerName));
    // Both outputs are overwritten, even when nothing was saved.
    login = saved.login;
    password = saved.password;
}

bool StoreProviderLogin(const wxString& providerName, const wxString& login, const wxString& password)
{
    const bool stored = SaveLogin(PlaceOf(providerName), login, password);
    if (wxConfigBase* config = wxConfigBase::Get()) {
        config->Write(wxT("/EmailProviders/") + providerName + wxT("/LoginPasswordSaved"), true);
        config->Flush();
    }
    return stored;
}
