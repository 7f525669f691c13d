// A loopback partner interface on one HTTPS server: the partner requests of Kodak Gallery ("ofoto_xml"
// documents posted to "/partner": sign-in, albums, photos), the partner upload ("ofoto_xml" and
// "image_file", "/upload") that Kodak and TinyPic share, with each uploaded photo served at the two
// addresses its reply names, and TinyPic's userauth script, whose sig is recomputed (MD5 of "userauth",
// the id and the secret).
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

    struct KodakPhoto {
        std::string id, caption, thumb;
        int width = 0, height = 0;
    };
    struct KodakAlbum {
        std::string collectionId, title;
        std::vector<KodakPhoto> photos;
        bool sample = false;
        int announced = -1;  // the size the album list gives (-1: the real one)
    };

    PartnerPeer(std::string tinyPicId, std::string tinyPicSecret);

    std::string PartnerAddress() const { return server.Url("/partner"); }
    void AddKodakAlbum(const KodakAlbum& album);
    // One partner action answers with this body as it stands.
    void OverrideAction(const std::string& action, const std::string& body);
    // Partner documents as received, and their actions, in order.
    std::vector<std::string> PartnerDocuments() const { return Copy(lock, partnerDocuments); }
    std::vector<std::string> Actions() const { return Copy(lock, actions); }
    std::vector<KodakAlbum> KodakAlbums() const { return Copy(lock, kodakAlbums); }

    std::string Base() const { return server.Url(""); }
    std::string UploadAddress() const { return server.Url("/upload"); }
    LoopbackHttpsServer& Server() { return server; }
    static std::string SessionId() { return "5b1d7f00aa31"; }

    void AddAccount(const std::string& email, const std::string& password);
    // The next upload is answered with a failure status and this message.
    void FailNextUpload(const std::string& message);
    // The next upload is answered with this body as it stands.
    void ReplyNextUpload(const std::string& body);

    std::vector<std::string> SignInQueries() const { return Copy(lock, signInQueries); }
    std::vector<Upload> Uploads() const { return Copy(lock, uploads); }
    int BadSignatures() const { return Copy(lock, badSignatures); }

private:
    PeerReply Handle(const PeerRequest& request);
    PeerReply UserAuth(const PeerRequest& request);
    PeerReply PartnerUpload(const PeerRequest& request);
    PeerReply PartnerQuery(const PeerRequest& request);

    std::string tinyPicId, tinyPicSecret;
    mutable std::mutex lock;
    std::map<std::string, std::string> accounts;
    std::vector<std::string> signInQueries;
    std::vector<Upload> uploads;
    std::string nextFailure, nextBody;
    int badSignatures = 0;
    std::vector<KodakAlbum> kodakAlbums;
    std::map<std::string, std::string> actionOverrides;
    std::vector<std::string> partnerDocuments, actions;
    int nextCollection = 900;
    int uploadCount = 0;
    std::map<std::string, std::string> pictures;  // an uploaded photo's address and thumbnail's -> its bytes
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};

// MD5 as 32 lower-case hexadecimal digits, computed by OpenSSL.
std::string PeerMd5(const std::string& text);
// The text of the first <tag>...</tag> of a document, the five XML entities undone; empty when missing.
std::string PeerElementText(const std::string& xml, const std::string& tag);
