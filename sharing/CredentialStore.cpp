/*
 * Keeps login names in the wxConfig configuration and their passwords in the keyring through
 * libsecret's synchronous calls. Group and login together are the key of a keyring entry, so the
 * login has to be known before a password can be looked up. LoadSavedLogin and SaveLogin join the
 * two stores and also clear away the encoded password field, while the three functions above them
 * deal with the keyring alone.
 */
#include "sharing/CredentialStore.h"

#include <libsecret/secret.h>
#include <wx/config.h>
#include <wx/log.h>

#include <cstring>

#include "app/common/ServiceKeys.h"
#include "app/common/TextEncoders.h"
#include "app/common/TextUtils.h"

namespace {

const SecretSchema* LoginSchema()
{
    // The schema name and both attributes take part in matching, so renaming one would leave
    // passwords stored earlier out of reach. The entry with the null name ends the attribute list.
    static const SecretSchema schema = {"org.vynmanager.SavedLogin", SECRET_SCHEMA_NONE,
        {
            {"group", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"login", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The keyring's error text names the service, never the secret.
void LogKeyringError(const char* action, GError* error)
{
    // A null error is normal, so callers can pass theirs on without a test. This function frees
    // the error; it must not be used afterwards.
    if (!error)
        return;
    wxLogWarning(wxT("The keyring could not %s a saved login: %s"), action, FromUtf8Text(error->message, std::strlen(error->message)));
    g_error_free(error);
}

wxString EntryPath(const SavedLoginPlace& place, const wxString& entry)
{
    // The leading "/" makes the path absolute, whatever the configuration's current path is:
    // "EmailProviders/Example" and "Login" give "/EmailProviders/Example/Login".
    return wxT("/") + place.group + wxT("/") + entry;
}

wxString DecodeLegacyField(const wxString& hex, const wxString& keySetting)
{
    const std::string key = GetApiKey(keySetting);
    const std::string field = HexDecode(std::string(hex.utf8_str()));
    return FromUtf8Text(DecodePasswordField(field, key));
}

}  // namespace

bool StoreSavedPassword(const wxString& group, const wxString& login, const wxString& password)
{
    const wxString label = wxString::Format(wxT("VynManager login %s (%s)"), group, login);
    GError* error = nullptr;
    // Storing again under the same group and login replaces the password. The attributes are a
    // variable argument list of name and value pairs ended by nullptr; the casts are needed
    // because utf8_str() gives a buffer object, not a plain pointer.
    const gboolean stored = secret_password_store_sync(LoginSchema(), SECRET_COLLECTION_DEFAULT, label.utf8_str(),
        password.utf8_str(), nullptr, &error, "group", static_cast<const char*>(group.utf8_str()), "login",
        static_cast<const char*>(login.utf8_str()), nullptr);
    LogKeyringError("store", error);
    return stored;
}

KeyringAnswer LookupSavedPassword(const wxString& group, const wxString& login, wxString& password)
{
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(LoginSchema(), nullptr, &error, "group",
        static_cast<const char*>(group.utf8_str()), "login", static_cast<const char*>(login.utf8_str()), nullptr);
    // No secret and no error means that the keyring works but holds no such entry, so the error is
    // tested first to tell NoKeyring from Missing. The password argument is written only for
    // Found.
    if (error) {
        LogKeyringError("read", error);
        return KeyringAnswer::NoKeyring;
    }
    if (!secret)
        return KeyringAnswer::Missing;
    password = FromUtf8Text(secret, std::strlen(secret));
    // libsecret's own copy has to be released with its own function, which also wipes the memory.
    secret_password_free(secret);
    return KeyringAnswer::Found;
}

bool ForgetSavedPassword(const wxString& group, const wxString& login)
{
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(LoginSchema(), nullptr, &error, "group",
        static_cast<const char*>(group.utf8_str()), "login", static_cast<const char*>(login.utf8_str()), nullptr);
    LogKeyringError("remove", error);
    return removed;
}

SavedLogin LoadSavedLogin(const SavedLoginPlace& place)
{
    SavedLogin saved;
    // Get(false) gives null instead of creating a configuration when none is set.
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return saved;
    saved.login = config->Read(EntryPath(place, place.loginEntry), wxString());
    if (saved.login.empty())
        return saved;

    const KeyringAnswer answer = LookupSavedPassword(place.group, saved.login, saved.password);
    const wxString legacyPath = EntryPath(place, place.legacyPasswordEntry);
    const wxString legacy = place.legacyPasswordEntry.empty() ? wxString() : config->Read(legacyPath, wxString());
    if (legacy.empty())
        return saved;
    // The keyring's password wins over the encoded field, which is decoded only for Missing and
    // NoKeyring. With Missing, a non-empty result is stored and the field goes once that succeeds;
    // with NoKeyring the result is returned and the field stays for the next load.
    if (answer != KeyringAnswer::Found)
        saved.password = DecodeLegacyField(legacy, place.legacyKeySetting);
    // A password the keyring holds makes the encoded copy useless; one it cannot take stays where it is.
    if (answer == KeyringAnswer::Found
        || (answer == KeyringAnswer::Missing && !saved.password.empty()
            && StoreSavedPassword(place.group, saved.login, saved.password))) {
        config->DeleteEntry(legacyPath, false);
        config->Flush();
    }
    return saved;
}

bool SaveLogin(const SavedLoginPlace& place, const wxString& login, const wxString& password)
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return false;
    // The old login is read before Write replaces it, as it is the only key to its keyring entry.
    // Changing "first" to "second" stores the password under "second" and then removes the entry
    // of "first"; if storing fails, the old entry is kept.
    const wxString oldLogin = config->Read(EntryPath(place, place.loginEntry), wxString());
    const bool stored = StoreSavedPassword(place.group, login, password);
    config->Write(EntryPath(place, place.loginEntry), login);
    if (stored && !oldLogin.empty() && oldLogin != login)
        ForgetSavedPassword(place.group, oldLogin);
    // The user has just typed the password: an encoded one of older versions is stale either way.
    if (!place.legacyPasswordEntry.empty())
        config->DeleteEntry(EntryPath(place, place.legacyPasswordEntry), false);
    config->Flush();
    return stored;
}
