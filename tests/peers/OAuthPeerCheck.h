// The OAuth 1.0 check a service makes on a signed request (HMAC-SHA1, the services' percent set: letters,
// digits and "$-_.!*'()," kept, everything else "%XX"), computed here from what arrived, with OpenSSL.
#pragma once
#include <map>
#include <string>
#include <vector>

std::string PeerOAuthEncode(const std::string& bytes);
std::string PeerOAuthDecode(const std::string& text);
// The pieces of a query or form body as sent ("name=value", still encoded), in their order.
std::vector<std::string> PeerOAuthPieces(const std::string& form);
// The value of the first piece of that name as sent; empty when there is none.
std::string PeerOAuthValue(const std::vector<std::string>& pieces, const std::string& name);
// The Base64 HMAC-SHA1 (not encoded) over method & encoded baseUrl & the encoded sorted pieces, the
// oauth_signature piece left out.
std::string PeerOAuthSignature(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& key);

struct PeerOAuthRequest {
    std::map<std::string, std::string> values;  // name -> value as sent
    bool signatureOk = false;
    std::string Value(const std::string& name) const
    {
        auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
};
// Reads the pieces and checks their oauth_signature (sent encoded, or already decoded when decoded is
// set) with consumerSecret & tokenSecret.
PeerOAuthRequest CheckPeerOAuth(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& consumerSecret, const std::string& tokenSecret,
    bool signatureDecoded = false);
