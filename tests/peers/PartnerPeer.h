// A loopback partner-upload interface (the "ofoto_xml" message and the "image_file" part) on one HTTPS
// server, with TinyPic's userauth script beside it: the sign-in's sig is recomputed (MD5 of "userauth",
// the id and the secret) and its e-mail and password compared after decoding.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

class PartnerPeer {
public:
    struct Upload {
        std::string message;  // the ofoto_xml text
        std::string fileName, contentType, bytes;
    };

    PartnerPeer(std::string tinyPicId, std::string tinyPicSecret);

    std::string Base() const { return server.Url(""); }
    std::string UploadAddress() const { return server.Url("/upload"); }
    LoopbackHttpsServer& Server() { return server; }
    static std::string SessionId() { return "5b1d7f00aa31"; }

    void AddAccount(const std::string& email, const std::string& password);
    // The next upload is answered with a failure status and this message.
    void FailNextUpload(const std::string& message);
    // The next upload is answered with this body as it stands.
    void ReplyNextUpload(const std::string& body);

    std::vector<std::string> SignInQueries() const { return Copy(signInQueries); }
    std::vector<Upload> Uploads() const { return Copy(uploads); }
    int BadSignatures() const { return Copy(badSignatures); }

private:
    template <typename T>
    T Copy(const T& value) const
    {
        std::lock_guard<std::mutex> guard(lock);
        return value;
    }
    PeerReply Handle(const PeerRequest& request);
    PeerReply UserAuth(const PeerRequest& request);
    PeerReply PartnerUpload(const PeerRequest& request);

    std::string tinyPicId, tinyPicSecret;
    mutable std::mutex lock;
    std::map<std::string, std::string> accounts;
    std::vector<std::string> signInQueries;
    std::vector<Upload> uploads;
    std::string nextFailure, nextBody;
    int badSignatures = 0;
    int uploadCount = 0;
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};

// MD5 as 32 lower-case hexadecimal digits, computed by OpenSSL.
std::string PeerMd5(const std::string& text);
// The text of the first <tag>...</tag> of a document, the five XML entities undone; empty when missing.
std::string PeerElementText(const std::string& xml, const std::string& tag);
