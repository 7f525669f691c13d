// OAuth signing checked against Python's hmac over a base string Python builds itself, the order and the
// protocol parameters of signed requests, fresh nonces, the two services' variants, and the reply lookup.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "sharing/OAuthSigner.h"
#include "tests/sharing/ServiceTestSupport.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

std::string PythonSignature(
    const std::string& method, const std::string& baseUrl, const std::string& signedString, const std::string& key)
{
    return PythonOAuthSignature(method, baseUrl, Split(signedString, '&'), key);
}

std::map<std::string, std::string> Parameters(const std::string& signedString)
{
    std::map<std::string, std::string> values;
    for (const std::string& p : Split(signedString, '&')) {
        const size_t equals = p.find('=');
        values[p.substr(0, equals)] = p.substr(equals + 1);
    }
    return values;
}

}  // namespace

TEST(OAuthSignerTest, SignaturesMatchAnIndependentComputation)
{
    struct Case {
        const char* what;
        const char* token;
        const char* tokenSecret;
        const char* url;
        std::vector<std::string> parameters;
        const char* baseUrl;  // what Python puts in the base string before encoding
    };
    const Case cases[] = {
        {"no token yet", "", "", "https://api.example.org/request_token", {}, "https://api.example.org/request_token"},
        {"upload", "tok123", "s3cr~t", "https://api.example.org/v1/users/42/albums%2Fa/photos",
            {"caption=My%20Trip", "type=photo", "title=\xC3\xA9t\xC3\xA9"},
            "https://api.example.org/v1/users/42/albums/a/photos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OAuthSigner signer;
        signer.consumerKey = "ck-key";
        signer.consumerSecret = "consumer+secret";
        signer.token = c.token;
        signer.tokenSecret = c.tokenSecret;
        const std::string signedString = signer.SignRequestParameters("POST", c.url, c.parameters);
        const auto values = Parameters(signedString);
        EXPECT_EQ(values.count("oauth_token"), std::string(c.token).empty() ? 0u : 1u);
        EXPECT_EQ(values.at("oauth_signature_method"), "HMAC-SHA1");
        EXPECT_EQ(values.at("oauth_version"), "1.0");
        const std::string signature = values.at("oauth_signature");
        EXPECT_EQ(signature.find_first_of("+/="), std::string::npos) << signature;
        EXPECT_EQ(signature,
            PythonSignature("POST", c.baseUrl, signedString, std::string("consumer+secret&") + c.tokenSecret));
    }
}

TEST(OAuthSignerTest, ParametersAreSortedWholeAndNoncesAreFresh)
{
    OAuthSigner signer;
    signer.consumerKey = "ck";
    signer.consumerSecret = "cs";
    signer.token = "tk";
    signer.tokenSecret = "ts";
    signer.timestamp = [] { return std::string("1300000000"); };
    const std::vector<std::string> caller = {"type=photo", "caption=Trip"};
    const std::string first = signer.SignRequestParameters("POST", "https://api.example.org/up", caller);
    EXPECT_EQ(caller.size(), 2u);
    std::vector<std::string> names;
    for (const std::string& p : Split(first, '&'))
        names.push_back(p.substr(0, p.find('=')));
    const std::vector<std::string> expected = {"caption", "oauth_consumer_key", "oauth_nonce", "oauth_signature",
        "oauth_signature_method", "oauth_timestamp", "oauth_token", "oauth_version", "type"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Parameters(first).at("oauth_timestamp"), "1300000000");

    std::set<std::string> nonces;
    for (int i = 0; i < 20; ++i) {
        const std::string nonce
            = Parameters(signer.SignRequestParameters("GET", "https://a.example/", {})).at("oauth_nonce");
        EXPECT_EQ(nonce.size(), 19u);
        EXPECT_EQ(nonce.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
        nonces.insert(nonce);
    }
    EXPECT_EQ(nonces.size(), 20u);
    const std::string now = MakeRequestTimestamp();
    EXPECT_GT(std::stoll(now), 1700000000LL);
}

TEST(OAuthSignerTest, FixedApiBaseAndExtraParameter)
{
    OAuthSigner signer;
    signer.consumerKey = "pb";
    signer.consumerSecret = "pbsecret";
    signer.extraParameter = "format=xml";
    signer.fixedApiBase = "https://api.example.com";
    const std::string signedString
        = signer.SignRequestParameters("GET", "https://api123.example.com/album/me%2Fpics", {});
    EXPECT_EQ(Parameters(signedString).at("format"), "xml");
    // Not decoded: the path's %2F is encoded once more.
    EXPECT_EQ(Parameters(signedString).at("oauth_signature"),
        PythonSignature("GET", "https://api.example.com/album/me%2Fpics", signedString, "pbsecret&"));
}

TEST(OAuthSignerTest, ReplyLookupFindsWholeNamesOnly)
{
    struct Case {
        const wxChar* reply;
        const wxChar* name;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {wxT("oauth_token=ab&oauth_token_secret=cd"), wxT("oauth_token"), true, "ab"},
        {wxT("oauth_token=ab&oauth_token_secret=cd"), wxT("oauth_token_secret"), true, "cd"},
        // A longer name holding the asked one is not it.
        {wxT("oauth_token_secret=cd&oauth_token=ab"), wxT("oauth_token"), true, "ab"},
        {wxT("xoauth_token=zz&oauth_token=ab"), wxT("oauth_token"), true, "ab"},
        {wxT("a=&b=2"), wxT("a"), true, ""},
        {wxT("<rsp><id>123</id></rsp>"), wxT("id"), true, "123</id></rsp>"},
        {wxT("name=J\u00FCrgen"), wxT("name"), true, "J\xC3\xBCrgen"},
        {wxT("oauth_token_secret=cd"), wxT("oauth_token"), false, "kept"},
        {wxT("other=1"), wxT("oauth_token"), false, "kept"},
        {wxT("oauth_token"), wxT("oauth_token"), false, "kept"},
    };
    for (const Case& c : cases) {
        std::string value = "kept";
        EXPECT_EQ(GetReplyParameter(c.reply, c.name, value), c.found) << c.reply;
        EXPECT_EQ(value, c.value) << c.reply;
    }
}
