/*
 * Reads a key from the process-wide configuration; Get(false) does not create a configuration when
 * none is set.
 */
#include "app/common/ServiceKeys.h"

#include <wx/config.h>
#include <wx/log.h>

std::string GetApiKey(const wxString& name)
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return std::string();

    // An absolute path leaves the configuration's current group as it was.
    const wxString value = config->Read(wxT("/APIKeys/") + name, wxString());
    const wxScopedCharBuffer utf8 = value.utf8_str();
    // The limit counts encoded bytes, not characters: 1024 two-byte letters make 2048 and are
    // refused.
    if (utf8.length() > kApiKeyMaxBytes) {
        wxLogWarning(wxT("Service key '%s' is longer than %u bytes and is ignored."), name,
                     static_cast<unsigned>(kApiKeyMaxBytes));
        return std::string();
    }
    return std::string(utf8.data(), utf8.length());
}
