#include "sharing/email/MailPasswords.h"

#include <wx/config.h>

namespace {

wxString GroupPath(const wxString& providerName) { return wxT("/EmailProviders/") + providerName; }

}  // namespace

void LoadProviderLogin(const wxString& providerName, wxString& login, wxString& password)
{
    login.clear();
    password.clear();
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Read(GroupPath(providerName) + wxT("/login"), &login);
}

bool StoreProviderLogin(const wxString& providerName, const wxString& login, const wxString& password)
{
    (void)password;
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return false;
    config->Write(GroupPath(providerName) + wxT("/login"), login);
    config->Write(GroupPath(providerName) + wxT("/LoginPasswordSaved"), true);
    config->Flush();
    return false;
}
