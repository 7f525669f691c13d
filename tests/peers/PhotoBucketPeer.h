// A loopback Photobucket as the client sees it: "/time", the OAuth steps (login/request, the web login
// page that grants access when it is fetched, login/access naming the user and the user's host), the
// flat listing of the user's album tree, album creation and deletion by name, and multipart uploads.
// Every signed request is checked with the HMAC-SHA1 the peer computes itself over the API base and the
// request's path, with the timestamp it handed out last; a bad one gets 401 and an "Exception" text.
// The API, the web pages and the user's host are all this one server.
#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

class PhotoBucketPeer {
public:
    struct Media {
        std::string album;  // empty: the top album
        std::string type;   // "image" or "video"
        std::string url, title, description, thumb;
    };
    struct Upload {
        std::string path, type, fileName, contentType;
        std::vector<std::string> fieldNames;  // in their order
        std::string bytes;
    };
    struct Call {
        std::string method, path;
        std::map<std::string, std::string> values;  // as sent
    };

    PhotoBucketPeer(std::string consumerKey, std::string consumerSecret);

    std::string Base() const { return server.Url(""); }
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    LoopbackHttpsServer& Server() { return server; }
    static std::string User() { return "u42"; }
    static std::string AccessToken() { return "pb-access"; }

    void AddAlbum(const std::string& name);
    void AddMedia(const Media& media);
    // The JPEG served for every photo and thumbnail address (a bare JPEG marker pair until set).
    void SetPicture(const std::string& jpeg);
    // Replaces the reply to every request to this path (as sent) for good.
    void OverridePath(const std::string& path, const PeerReply& reply);
    // The next count requests to this path fail with a text naming an Exception (status 200).
    void FailPath(const std::string& path, int count);
    // "/time" answers 500 (or this text).
    void BreakClock(bool broken, const std::string& text = std::string());

    std::vector<Call> Calls() const { return Copy(lock, calls); }
    std::vector<std::string> PagesShown() const { return Copy(lock, pages); }
    std::vector<std::string> Albums() const { return Copy(lock, albums); }
    std::vector<std::string> Deleted() const { return Copy(lock, deleted); }
    std::vector<Upload> Uploads() const { return Copy(lock, uploads); }
    int BadSignatures() const { return Copy(lock, badSignatures); }
    int TimeRequests() const { return Copy(lock, timeRequests); }
    std::vector<std::string> LastPieces() const { return Copy(lock, lastPieces); }
    std::string LastBaseUrl() const { return Copy(lock, lastBaseUrl); }
    std::string LastKey() const { return Copy(lock, lastKey); }

private:
    PeerReply Handle(const PeerRequest& request);
    bool Checked(const PeerRequest& request, const std::vector<std::string>& pieces, bool signatureDecoded, Call& call);
    PeerReply Listing();
    PeerReply TakeUpload(const PeerRequest& request);

    std::string consumerKey, consumerSecret;
    mutable std::mutex lock;
    std::string picture = std::string("\xff\xd8\xff\xd9", 4);
    std::vector<std::string> albums, deleted, pages;
    std::vector<Media> media;
    std::vector<Upload> uploads;
    std::map<std::string, std::string> requestSecrets;
    std::set<std::string> authorized, times;
    std::map<std::string, PeerReply> overrides;
    std::map<std::string, int> failures;
    bool clockBroken = false;
    std::string clockText;
    int tokens = 0, nextId = 500, badSignatures = 0, timeRequests = 0;
    long long clock = 1700000000;
    std::vector<Call> calls;
    std::vector<std::string> lastPieces;
    std::string lastBaseUrl, lastKey;
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};
