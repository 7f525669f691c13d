#include "tests/peers/PartnerPeer.h"

#include <openssl/evp.h>

#include "tests/peers/MultipartForm.h"

std::string PeerMd5(const std::string& text)
{
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string PeerElementText(const std::string& xml, const std::string& tag)
{
    const size_t open = xml.find("<" + tag + ">");
    const size_t end = open == std::string::npos ? open : xml.find("</" + tag + ">", open);
    if (end == std::string::npos)
        return std::string();
    const size_t start = open + tag.size() + 2;
    std::string text = xml.substr(start, end - start);
    const std::pair<const char*, char> entities[]
        = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& entity : entities) {
            const std::string name = entity.first;
            if (text.compare(at, name.size(), name) == 0) {
                out += entity.second;
                at += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

PartnerPeer::PartnerPeer(std::string id, std::string secret)
    : tinyPicId(std::move(id)), tinyPicSecret(std::move(secret)),
      server([this](const PeerRequest& request) { return Handle(request); })
{
}

void PartnerPeer::AddAccount(const std::string& email, const std::string& password)
{
    std::lock_guard<std::mutex> guard(lock);
    accounts[email] = password;
}

void PartnerPeer::FailNextUpload(const std::string& message)
{
    std::lock_guard<std::mutex> guard(lock);
    nextFailure = message;
}

void PartnerPeer::ReplyNextUpload(const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    nextBody = body;
}

PeerReply PartnerPeer::Handle(const PeerRequest& request)
{
    if (request.path == "/api.php")
        return UserAuth(request);
    if (request.path == "/upload" && request.method == "POST")
        return PartnerUpload(request);
    return PeerReply::Status(404);
}

PeerReply PartnerPeer::UserAuth(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    signInQueries.push_back(request.query);
    if (request.QueryParameter("action") != "userauth" || request.QueryParameter("responsetype") != "xml")
        return PeerReply::Text("<rsp><error>unknown action</error></rsp>");
    if (request.QueryParameter("tpid") != tinyPicId
        || request.QueryParameter("sig") != PeerMd5("userauth" + tinyPicId + tinyPicSecret)) {
        ++badSignatures;
        return PeerReply::Text("<rsp><error>bad signature</error></rsp>");
    }
    auto account = accounts.find(request.QueryParameter("email"));
    if (account == accounts.end() || account->second != request.QueryParameter("pass"))
        return PeerReply::Text("<rsp><error>Invalid login</error></rsp>");
    return PeerReply::Text("<rsp><status>OK</status><sessionid>" + SessionId() + "</sessionid></rsp>");
}

PeerReply PartnerPeer::PartnerUpload(const PeerRequest& request)
{
    const auto parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
    const MultipartPart* message = FindPart(parts, "ofoto_xml");
    const MultipartPart* image = FindPart(parts, "image_file");
    std::lock_guard<std::mutex> guard(lock);
    if (!message || !image || parts.size() != 2 || parts[0].name != "ofoto_xml")
        return PeerReply::Status(400, "form");
    uploads.push_back({message->data, image->fileName, image->contentType, image->data});
    if (!nextBody.empty()) {
        std::string body;
        body.swap(nextBody);
        return PeerReply::Text(body);
    }
    if (!nextFailure.empty()) {
        std::string text;
        text.swap(nextFailure);
        return PeerReply::Text("<response><status>failure</status><msg>" + text + "</msg></response>");
    }
    if (PeerElementText(message->data, "sessionid") != SessionId())
        return PeerReply::Text("<response><status>failure</status><msg>Not signed in</msg></response>");
    const std::string number = std::to_string(++uploadCount);
    return PeerReply::Text("<response><status>success</status><msg/><content><url>" + server.Url("/i/" + number + ".jpg")
        + "</url><thumb>" + server.Url("/t/" + number + ".jpg") + "</thumb></content></response>");
}
