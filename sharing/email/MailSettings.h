// The mail settings of Config.txt: the SMTP providers under "/EmailProviders" (one group each) and the
// user's sending choice under "/EmailPreferences". Passwords never go into the configuration: a
// remembered one lives in the desktop keyring.
#pragma once
#include <vector>
#include <wx/string.h>

struct MailProvider {
    wxString server;
    wxString name;
    int port = 25;
    bool authentication = false;
    wxString login;     // the account name the server knows (the SMTP settings page's "Login:")
    wxString address;   // the sender ("Your email address:"); empty: the login is the address
    wxString password;  // in memory only
    bool ssl = false;
};

class MailProviderList {
public:
    size_t GetCount() const { return providers.size(); }
    const MailProvider& Item(size_t index) const { return providers[index]; }
    void Add(const MailProvider& provider, size_t copies = 1) { providers.insert(providers.end(), copies, provider); }
    void Clear() { providers.clear(); }

    // Rebuilds the list from "/EmailProviders"; false when a group lacks "SMTP" (the groups before it stay).
    bool Load();
    // Writes one provider group (the login, and the password when one is given). False for a name the
    // configuration cannot hold as one group (empty, or with "/").
    static bool SaveProvider(const MailProvider& provider);
    // Memory only: the typed sender address and password; the address is the login too where the
    // provider has none of its own.
    void SetLogin(size_t index, const wxString& address, const wxString& password);

private:
    std::vector<MailProvider> providers;
};

// A provider name that is one configuration group: not empty, no "/", no surrounding blanks.
bool IsValidProviderName(const wxString& name);

struct MailPreferences {
    bool defaultsSet = false;
    bool webmail = false;
    wxString webmailProvider;
    MailProvider provider;  // a copy of the chosen one

    // Fills the record from "/EmailPreferences" and the chosen provider; stops at the first missing entry.
    void Load();
    bool UseDefaultMailClient();
    bool UseWebmailProvider(const wxString& providerName);
    // Stores the login in the provider's group and the password in the keyring; false when the keyring
    // did not take the password (the login is stored all the same).
    static bool SaveProviderLogin(const wxString& providerName, const wxString& login, const wxString& password);
    // The sender address in the provider's group.
    static void SaveProviderAddress(const wxString& providerName, const wxString& address);
};

// The chosen provider needs no login, or has both its login and its password.
bool HasCompleteLogin(const MailPreferences& preferences);
// "/EmailPreferences/MaxPhotos", 10 when missing.
long GetMaxEmailPhotos();
// The box of a size preset from "/PictureScaling" (0 Small, 1 Medium, 2 Large; 3 and anything else the
// full size, 0 by 0); hasBox tells whether both entries exist.
wxSize GetPictureScalingBox(int sizeNumber, bool* hasBox = nullptr);
