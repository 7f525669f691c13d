// A loopback MySpace as the client sees it: the OAuth steps (request_token, the authorize page that
// grants access when it is fetched, access_token), the REST pages of the user, the albums and their
// photos (a few per page, paged with "next" links), and the OpenSocial album creation, photo upload
// and media item details. Every signed request is checked with the HMAC-SHA1 the peer computes itself;
// a bad one gets 401 and an "Exception" text. The API is the server's root, OpenSocial is "/os".
#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

class MySpacePeer {
public:
    struct Photo {
        std::string id, album;  // album: the album id
    };
    struct Album {
        std::string id, title;
    };
    struct Upload {
        std::string album, caption, type, contentType;
        size_t length = 0;
        std::string bytes;
    };
    struct Call {
        std::string method, path;
        std::map<std::string, std::string> values;  // as sent
    };

    MySpacePeer(std::string consumerKey, std::string consumerSecret);

    std::string ApiBase() const { return server.Url(""); }
    std::string OpenSocialBase() const { return server.Url("/os"); }
    std::string HostAndPort() const;
    LoopbackHttpsServer& Server() { return server; }
    static std::string UserId() { return "4242"; }
    static std::string AccessToken() { return "acc-TOKEN"; }
    static std::string AccessSecret() { return "acc-SECRET"; }

    void AddAlbum(const Album& album);
    void AddPhoto(const Photo& photo);
    void SetPageSize(size_t albums, size_t photos);
    // The JPEG served for every photo and thumbnail address (a bare JPEG marker pair until set).
    void SetPicture(const std::string& jpeg);
    // Replaces the reply of the next request to this path (as sent, without the query) for good.
    void OverridePath(const std::string& path, const PeerReply& reply);
    // The next count uploads (or deletions) fail with status 500.
    void FailUploads(int count);
    void FailDeletes(int count);
    // The access-token reply names this subdomain instead of the peer itself.
    void SetSubdomain(const std::string& subdomain);

    std::vector<Call> Calls() const { return Copy(lock, calls); }
    std::vector<std::string> PagesShown() const { return Copy(lock, pages); }
    std::vector<Album> Albums() const { return Copy(lock, albums); }
    std::vector<Upload> Uploads() const { return Copy(lock, uploads); }
    std::vector<std::string> Deleted() const { return Copy(lock, deleted); }
    std::vector<std::string> CreateBodies() const { return Copy(lock, createBodies); }
    int BadSignatures() const { return Copy(lock, badSignatures); }
    // The last signed request as the pieces that went into its check, with the base URL used.
    std::vector<std::string> LastPieces() const { return Copy(lock, lastPieces); }
    std::string LastBaseUrl() const { return Copy(lock, lastBaseUrl); }
    std::string LastKey() const { return Copy(lock, lastKey); }

private:
    PeerReply Handle(const PeerRequest& request);
    bool Checked(const PeerRequest& request, const std::vector<std::string>& pieces, Call& call);
    PeerReply AlbumPage(const PeerRequest& request);
    PeerReply PhotoPage(const std::string& albumId, const PeerRequest& request);
    PeerReply Create(const PeerRequest& request);
    PeerReply UploadPhoto(const std::string& albumId, const PeerRequest& request, const Call& call);
    PeerReply Details(const std::string& albumId, const std::string& mediaId);

    std::string consumerKey, consumerSecret;
    mutable std::mutex lock;
    std::string picture = std::string("\xff\xd8\xff\xd9", 4);
    std::vector<Album> albums;
    std::vector<Photo> photos;
    std::vector<Upload> uploads;
    std::vector<std::string> deleted, createBodies, pages;
    std::map<std::string, std::string> requestSecrets;  // request token -> its secret
    std::set<std::string> authorized;
    std::map<std::string, PeerReply> overrides;
    std::string subdomain;
    size_t albumPageSize = 2, photoPageSize = 2;
    int tokens = 0, nextId = 900, failUploads = 0, failDeletes = 0, badSignatures = 0;
    std::vector<Call> calls;
    std::vector<std::string> lastPieces;
    std::string lastBaseUrl, lastKey;
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};
