// A loopback Facebook REST interface as the client sees it: restserver.php recomputes every sig (MD5
// of the sorted name=value texts and the application's or the session's secret) and checks that the
// call ids count up from 0 with no gap; login.php marks the token as signed in, authorize.php grants
// the upload permission. Albums, photos, new albums and photo uploads are kept in memory.
#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

class FacebookPeer {
public:
    struct Photo {
        std::string pid, aid, caption;
        long long created = 0;
    };
    struct Album {
        std::string aid, name;
    };
    struct Call {
        std::string method;
        std::map<std::string, std::string> values;  // decoded
        std::vector<std::string> order;             // names as sent
        std::string body;                           // as sent
    };

    FacebookPeer(std::string apiKey, std::string secret);

    std::string Base() const { return server.Url(""); }
    LoopbackHttpsServer& Server() { return server; }
    static std::string SessionKey() { return "3.AQBx-sess"; }
    static std::string SessionSecret() { return "sEsSiOnSeCrEt"; }
    static std::string UserId() { return "100000123"; }

    void AddAlbum(const Album& album);
    void AddPhoto(const Photo& photo);
    // The JPEG served for every photo address.
    void SetPicture(const std::string& jpeg);
    // Upload permission is granted from the start.
    void GrantUploadPermission();
    // One method answers with this body as it stands (an error document, say).
    void OverrideMethod(const std::string& method, const std::string& body);

    std::vector<Call> Calls() const { return Copy(lock, calls); }
    std::vector<std::string> PagesShown() const { return Copy(lock, pages); }
    int BadSignatures() const { return Copy(lock, badSignatures); }
    int BadCallIds() const { return Copy(lock, badCallIds); }
    std::vector<Album> Albums() const { return Copy(lock, albums); }
    std::vector<Photo> Uploaded() const { return Copy(lock, uploaded); }

    static std::string Signature(const std::map<std::string, std::string>& values, const std::string& secret);

private:
    PeerReply Handle(const PeerRequest& request);
    PeerReply Rest(const Call& call);
    PeerReply Upload(const PeerRequest& request);
    bool Checked(const Call& call);

    std::string apiKey, secret;
    mutable std::mutex lock;
    std::vector<Album> albums;
    std::vector<Photo> photos, uploaded;
    std::map<std::string, std::string> overrides;
    std::string picture;
    std::set<std::string> signedInTokens;
    bool permission = false;
    int tokens = 0, nextId = 700, expectedCallId = 0, badSignatures = 0, badCallIds = 0;
    std::vector<Call> calls;
    std::vector<std::string> pages;
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};
