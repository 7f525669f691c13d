// Application identifiers, secrets and endpoints of the web services, kept in the
// configuration group "/APIKeys".
#pragma once

#include <string>
#include <wx/string.h>

// UTF-8 value of "/APIKeys/<name>", empty when missing. Values over the reader's
// limit of 2047 bytes are refused (empty result, one log line) rather than cut.
std::string GetApiKey(const wxString& name);

constexpr size_t kApiKeyMaxBytes = 2047;
