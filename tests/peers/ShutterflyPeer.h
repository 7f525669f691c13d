// A loopback Shutterfly OpenFly service: the token page (its oflyApiSig recomputed with SHA-1) that
// sends the browser on to the login callback page with oflyUserAuthToken; the user, album and photo
// feeds for the user's token; the DATA--BOUNDARY upload; go2ue print orders answered with an alternate
// link; and the order start page, which checks its own signature. Every request with a signature is
// checked, and the REST paths are read with runs of "/" merged as web servers do.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

class ShutterflyPeer {
public:
    struct Photo {
        std::string id, title, summary;
    };
    struct Album {
        std::string id, title;
        std::vector<Photo> photos;
        std::string idText;  // written as the album's id instead of its address when set
    };
    struct Upload {
        std::string token, album, fileName, contentType, data;
        size_t bodyLength = 0;
        std::vector<std::string> partNames;
    };
    struct Order {
        std::string entry;  // as sent
        std::vector<std::string> headerOrder;
        std::string contentType;
    };
    struct StartPage {
        std::string target;
        bool signatureOk = false;
        std::string token;  // the user-auth token the page was opened with
    };

    ShutterflyPeer(std::string appId, std::string secret);

    LoopbackHttpsServer& Server() { return server; }
    std::string Url(const std::string& path) const { return server.Url(path); }
    static std::string UserToken() { return "tok+en/42=="; }
    static std::string UserName() { return "u42"; }
    // Where the token page sends the browser (the program's callback page).
    void SetCallbackPage(const std::string& address);
    // An album id of the service's form: the album's address, on plain http as the service writes it.
    std::string AlbumId(const std::string& number) const;
    void AddAlbum(const Album& album);
    void SetPicture(const std::string& jpeg);
    // The next uploads answer a feed without images (the service refused them).
    void RefuseUploads(int count);
    // Order replies: this body as it stands instead of the alternate link (empty: back to normal).
    void SetOrderReply(const std::string& body);
    // The alternate link the order reply gives.
    void SetStartPage(const std::string& address);
    // One REST path answers with this body (an empty body: as normal again).
    void OverridePath(const std::string& path, const std::string& body);

    std::vector<std::string> TokenPagesShown() const { return Copy(lock, tokenPages); }
    std::vector<Upload> Uploads() const { return Copy(lock, uploads); }
    std::vector<Order> Orders() const { return Copy(lock, orders); }
    std::vector<StartPage> StartPages() const { return Copy(lock, startPages); }
    std::vector<std::string> RestPaths() const { return Copy(lock, restPaths); }
    int BadSignatures() const { return Copy(lock, badSignatures); }

    static std::string Sha1(const std::string& text);

private:
    PeerReply Handle(const PeerRequest& request);
    PeerReply TokenPage(const PeerRequest& request);
    PeerReply Rest(const PeerRequest& request, const std::string& path);
    PeerReply ReceiveUpload(const PeerRequest& request);
    PeerReply ReceiveOrder(const PeerRequest& request);
    PeerReply OpenStartPage(const PeerRequest& request);
    bool SignedHeaders(const PeerRequest& request, const std::string& path);

    std::string appId, secret;
    mutable std::mutex lock;
    std::string callbackPage;
    std::vector<Album> albums;
    std::string picture;
    int refusedUploads = 0;
    std::string orderReply;
    std::string startPage;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::vector<std::string> tokenPages, restPaths;
    std::vector<Upload> uploads;
    std::vector<Order> orders;
    std::vector<StartPage> startPages;
    int badSignatures = 0, nextUpload = 1;
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};
