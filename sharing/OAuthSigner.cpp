/*
 * Turns a request's parameter list into a signed OAuth parameter string, and picks single values
 * out of service replies. Signing adds the protocol parameters, joins the list, builds a base
 * string from method, address and joined text, hashes it under the two secrets, then joins the
 * list again with the signature in it. Nonce and timestamp are obtained anew on each call.
 */
#include "sharing/OAuthSigner.h"

#include <ctime>

#include "app/common/TextEncoders.h"
#include "sharing/NodeInternet.h"
#include "sharing/crypto/Sha1.h"

namespace {

const size_t kNonceLength = 19;

std::string RequestPath(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? std::string() : url.substr(path);
}

}  // namespace

std::string MakeRequestTimestamp() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

std::string OAuthSigner::SignRequestParameters(
    const std::string& method, const std::string& url, std::vector<std::string> parameters) const
{
    parameters.push_back("oauth_consumer_key=" + consumerKey);
    parameters.push_back("oauth_signature_method=HMAC-SHA1");
    parameters.push_back("oauth_version=1.0");
    if (!token.empty())
        parameters.push_back("oauth_token=" + token);
    if (!extraParameter.empty())
        parameters.push_back(extraParameter);
    char nonce[kNonceLength + 1];
    MakeNonce(nonce, kNonceLength);
    parameters.push_back("oauth_nonce=" + std::string(nonce, kNonceLength));
    parameters.push_back("oauth_timestamp=" + (timestamp ? timestamp() : MakeRequestTimestamp()));
    // The signature covers this text, so the other parameters must all be in the list by now; one
    // added later would be sent unsigned.
    const std::string joined = NodeInternet::JoinRequestParameters(parameters, true, true);
    parameters.push_back("oauth_signature=" + BuildSignature(method, url, joined));
    return NodeInternet::JoinRequestParameters(parameters, true, true);
}

std::string OAuthSigner::BuildSignature(
    const std::string& method, const std::string& url, const std::string& joinedParameters) const
{
    const std::string baseUrl
        = fixedApiBase.empty() ? UrlEncode(UrlDecode(url)) : UrlEncode(fixedApiBase + RequestPath(url));
    const std::string base = method + "&" + baseUrl + "&" + UrlEncode(joinedParameters);
    // The "&" stays even while tokenSecret is empty, as OAuth 1.0 requires.
    const std::string key = consumerSecret + "&" + tokenSecret;
    return UrlEncode(
        HmacSha1Base64(key.data(), static_cast<int>(key.size()), base.data(), static_cast<int>(base.size())));
}

bool GetReplyParameter(const wxString& reply, const wxString& name, std::string& value)
{
    if (name.empty())
        return false;
    // Looking for "oauth_token" in "oauth_token_secret=s&oauth_token=t", the hit at 0 is followed
    // by "_" and skipped; the next one has "&" before and "=" after, and gives "t".
    for (size_t at = reply.find(name); at != wxString::npos; at = reply.find(name, at + 1)) {
        const size_t after = at + name.length();
        if (after >= reply.length())
            continue;
        const wxUniChar before = at == 0 ? wxUniChar('&') : reply[at - 1];
        const wxUniChar next = reply[after];
        const bool pair = (before == '&' || at == 0) && next == '=';
        const bool element = at > 0 && before == '<' && next == '>';
        if (!pair && !element)
            continue;
        const size_t end = reply.find('&', after + 1);
        value = reply.substr(after + 1, end == wxString::npos ? wxString::npos : end - after - 1).utf8_string();
        return true;
    }
    return false;
}
