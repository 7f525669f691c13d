/*
 * Reads and writes the mail settings in the global configuration, with logins passed on to the
 * functions of MailPasswords. MailProviderList::Load turns each provider group into a record, and
 * MailPreferences::Load picks the chosen one from such a list by name. Each writing method flushes
 * the configuration itself after its writes. Provider names become part of a configuration path,
 * so the saving functions check them with IsValidProviderName first.
 */
#include "sharing/email/MailSettings.h"

#include <wx/config.h>
#include <wx/gdicmn.h>

#include "sharing/email/MailPasswords.h"

namespace {

const wxString kProviders = wxT("/EmailProviders");
const wxString kPreferences = wxT("/EmailPreferences");

wxString ProviderGroup(const wxString& name) { return kProviders + wxT("/") + name; }

}  // namespace

bool IsValidProviderName(const wxString& name)
{
    // A slash would split the name into nested groups: "a/b" would become group "b" inside "a".
    return !name.empty() && name.Find(wxT('/')) == wxNOT_FOUND && name.Strip(wxString::both) == name;
}

bool MailProviderList::Load()
{
    providers.clear();
    wxConfigBase* config = wxConfigBase::Get();
    // No providers yet is a valid, empty list and not a failure.
    if (!config || !config->HasGroup(kProviders))
        return true;
    // The group names first: reading values moves the configuration's current path.
    std::vector<wxString> names;
    const wxString oldPath = config->GetPath();
    config->SetPath(kProviders);
    wxString name;
    long cookie = 0;
    for (bool more = config->GetFirstGroup(name, cookie); more; more = config->GetNextGroup(name, cookie))
        names.push_back(name);
    // The path is shared by all users of this configuration object, so it is put back before
    // anything else reads from it.
    config->SetPath(oldPath);
    for (const wxString& group : names) {
        const wxString path = ProviderGroup(group);
        MailProvider provider;
        provider.name = group;
        if (!config->Read(path + wxT("/SMTP"), &provider.server))
            return false;
        long port = 25;
        config->Read(path + wxT("/port"), &port, 25L);
        // A long can be wider than an int: 4294967321 would be cut down to 25 and look like a real
        // port, so values out of range become -1.
        provider.port = port < INT32_MIN || port > INT32_MAX ? -1 : static_cast<int>(port);
        config->Read(path + wxT("/SSL"), &provider.ssl, false);
        config->Read(path + wxT("/authentication"), &provider.authentication, false);
        LoadProviderLogin(group, provider.login, provider.password);
        config->Read(path + wxT("/address"), &provider.address);
        providers.push_back(provider);
    }
    return true;
}

bool MailProviderList::SaveProvider(const MailProvider& provider)
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || !IsValidProviderName(provider.name))
        return false;
    const wxString path = ProviderGroup(provider.name);
    config->Write(path + wxT("/SMTP"), provider.server);
    config->Write(path + wxT("/port"), static_cast<long>(provider.port));
    config->Write(path + wxT("/SSL"), provider.ssl);
    config->Write(path + wxT("/authentication"), provider.authentication);
    // Three cases: login and password go to the credential store, a login alone goes to the
    // configuration, and without a login the stored one is left untouched. The sender address is
    // not written here; SaveProviderAddress does that.
    if (!provider.login.empty() && !provider.password.empty())
        MailPreferences::SaveProviderLogin(provider.name, provider.login, provider.password);
    else if (!provider.login.empty())
        // A login without its password still names the account; the password is asked for when sending.
        config->Write(path + wxT("/login"), provider.login);
    config->Flush();
    return true;
}

void MailProviderList::SetLogin(size_t index, const wxString& address, const wxString& password)
{
    if (index >= providers.size())
        return;
    MailProvider& provider = providers[index];
    // A login equal to the stored address was that address, remembered; any other is the account's own.
    if (provider.login.empty() || provider.login == provider.address)
        provider.login = address;
    provider.address = address;
    provider.password = password;
}

// Fields not reached before an early return keep the values they had. A webmailProvider that
// matches no group leaves provider unchanged as well.
void MailPreferences::Load()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    if (!config->Read(kPreferences + wxT("/EmailDefaultsSet"), &defaultsSet) || !defaultsSet)
        return;
    if (!config->Read(kPreferences + wxT("/IsWebmail"), &webmail))
        return;
    if (!config->Read(kPreferences + wxT("/WebmailProvider"), &webmailProvider))
        return;
    MailProviderList list;
    if (!list.Load())
        return;
    for (size_t i = 0; i < list.GetCount(); ++i)
        if (list.Item(i).name == webmailProvider)
            provider = list.Item(i);
}

bool MailPreferences::UseDefaultMailClient()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return false;
    // The second write is skipped when the first fails. The stored WebmailProvider entry is not
    // touched, so the earlier choice of provider remains on record.
    const bool written = config->Write(kPreferences + wxT("/EmailDefaultsSet"), true) &&
                         config->Write(kPreferences + wxT("/IsWebmail"), false);
    defaultsSet = true;
    webmail = false;
    config->Flush();
    return written;
}

bool MailPreferences::UseWebmailProvider(const wxString& providerName)
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return false;
    if (!config->Write(kPreferences + wxT("/EmailDefaultsSet"), true) ||
        !config->Write(kPreferences + wxT("/IsWebmail"), true) ||
        !config->Write(kPreferences + wxT("/WebmailProvider"), providerName))
        return false;
    // The members change only after all three writes have succeeded. webmailProvider and provider
    // are not updated here; a later Load fills them.
    defaultsSet = true;
    webmail = true;
    config->Flush();
    return true;
}

bool MailPreferences::SaveProviderLogin(const wxString& providerName, const wxString& login, const wxString& password)
{
    if (!IsValidProviderName(providerName))
        return false;
    return StoreProviderLogin(providerName, login, password);
}

void MailPreferences::SaveProviderAddress(const wxString& providerName, const wxString& address)
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || !IsValidProviderName(providerName))
        return;
    config->Write(ProviderGroup(providerName) + wxT("/address"), address);
    config->Flush();
}

bool HasCompleteLogin(const MailPreferences& preferences)
{
    // Without authentication, an empty login and password count as complete.
    return !preferences.provider.authentication ||
           (!preferences.provider.login.empty() && !preferences.provider.password.empty());
}

long GetMaxEmailPhotos()
{
    long maximum = 10;
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Read(wxT("/EmailPreferences/MaxPhotos"), &maximum, 10L);
    return maximum;
}

wxSize GetPictureScalingBox(int sizeNumber, bool* hasBox)
{
    static const wxChar* const presets[] = {wxT("Small"), wxT("Medium"), wxT("Large")};
    // Cleared before the early return, so the caller's flag is set on every path.
    if (hasBox)
        *hasBox = false;
    wxConfigBase* config = wxConfigBase::Get();
    if (!config || sizeNumber < 0 || sizeNumber > 2)
        return wxSize(0, 0);
    // Size 1 reads "/PictureScaling/MediumWidth" and then "MediumHeight". If only the width
    // exists, the result is that width by 0 and hasBox stays false.
    const wxString base = wxString(wxT("/PictureScaling/")) + presets[sizeNumber];
    long width = 0, height = 0;
    if (config->Read(base + wxT("Width"), &width)) {
        const bool both = config->Read(base + wxT("Height"), &height);
        if (hasBox)
            *hasBox = both;
    }
    return wxSize(static_cast<int>(width), static_cast<int>(height));
}
