// OAuth 1.0 request signing with HMAC-SHA1 for the services that use it, and the lookup of a value in a
// service reply. The consumer secret and the token secret are the signing key: never sent, never logged.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

struct OAuthSigner {
    std::string consumerKey;
    std::string consumerSecret;
    // Empty before sign-in.
    std::string token;
    std::string tokenSecret;
    // Added to every request when not empty ("format=xml").
    std::string extraParameter;
    // Empty: the request URL itself, decoded then encoded, goes into the base string. Otherwise this base
    // followed by the request's path, encoded without decoding.
    std::string fixedApiBase;
    // The request time; the local clock when empty.
    std::function<std::string()> timestamp;

    // The whole parameter string of a request ("name=value" strings, values already encoded): the
    // protocol parameters and the signature added, sorted, joined with "&". The caller's list is kept.
    std::string SignRequestParameters(
        const std::string& method, const std::string& url, std::vector<std::string> parameters) const;
    // The percent-encoded Base64 HMAC-SHA1 of the base string.
    std::string BuildSignature(
        const std::string& method, const std::string& url, const std::string& joinedParameters) const;
};

// Whole seconds since 1970-01-01 UTC, in decimal.
std::string MakeRequestTimestamp();

// The value of the parameter in a reply of name=value pairs joined by "&", or of an XML reply (the text
// after "<name>", which the caller cuts at the next "<"). The name counts only at a parameter boundary:
// at the start or after "&" followed by "=", or after "<" followed by ">". False, output untouched, when
// it is not there.
bool GetReplyParameter(const wxString& reply, const wxString& name, std::string& value);
