// A loopback Google as the client sees it, on one HTTPS server: the account service's ClientLogin
// (form fields checked, CRLF replies with SID, LSID and an Auth ending in "==", 403 with an Error, a
// CAPTCHA step with its picture), and the GData feeds of Picasa (albums, photos, new albums, photo
// uploads) and YouTube (the upload list in pages with openSearch totals, multipart video uploads). Every
// feed request must carry "Authorization: GoogleLogin auth=" and the token handed out.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

class GooglePeer {
public:
    struct Photo {
        std::string id, title, summary;
    };
    struct Album {
        std::string id, title;
        std::vector<Photo> photos;
    };
    struct Video {
        std::string id, title;
        std::string type = "application/x-shockwave-flash";
    };
    struct Upload {
        std::string path;  // the feed posted to
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        size_t bodyLength = 0;
    };
    struct LoginAttempt {
        std::map<std::string, std::string> fields;
        std::vector<std::string> order;  // field names as sent
    };

    GooglePeer();

    std::string Base() const { return server.Url(""); }
    LoopbackHttpsServer& Server() { return server; }
    static std::string Token() { return "DQAAAGgA7Zg8CTN==" ; }

    void AddAccount(const std::string& email, const std::string& password);
    // The next sign-ins are answered with these Error values (403), one each, before the normal answer.
    void RefuseNextLogins(const std::vector<std::string>& errors);
    // The next sign-in asks for a CAPTCHA with this CaptchaUrl; the answer "tulip" passes it.
    void RequireCaptcha(const std::string& captchaUrl);
    // Replaces the whole ClientLogin answer.
    void SetLoginReply(int status, const std::string& body);
    // The JPEG served as the CAPTCHA and for every photo, thumbnail and video still.
    void SetPicture(const std::string& jpeg);

    void AddAlbum(const Album& album);
    // Answers one feed path (e.g. "/data/feed/api/user/default") with a fixed body.
    void OverrideFeed(const std::string& path, const std::string& body);
    // The upload list: these videos, this many per page, with this total announced (-1: the real count).
    void SetVideos(const std::vector<Video>& videos, int perPage, int announcedTotal = -1);

    std::vector<LoginAttempt> LoginAttempts() const { return Copy(lock, attempts); }
    std::vector<std::string> CaptchaFetches() const { return Copy(lock, captchaFetches); }
    std::vector<std::string> FeedTargets() const { return Copy(lock, feedTargets); }  // GET targets, in order
    std::vector<Upload> Uploads() const { return Copy(lock, uploads); }
    std::vector<std::string> CreatedAlbumEntries() const { return Copy(lock, createdEntries); }
    std::vector<Album> Albums() const { return Copy(lock, albums); }
    int Unauthorized() const { return Copy(lock, unauthorized); }

private:

    PeerReply Handle(const PeerRequest& request);
    PeerReply ClientLogin(const PeerRequest& request);
    PeerReply PicasaFeed(const PeerRequest& request);
    PeerReply UploadList(const PeerRequest& request);
    PeerReply VideoUpload(const PeerRequest& request);
    std::string PhotoEntry(const Album& album, const Photo& photo) const;
    std::string VideoEntry(const Video& video) const;

    mutable std::mutex lock;
    std::map<std::string, std::string> accounts;
    std::vector<std::string> refusals;
    std::string captchaUrl, captchaToken = "CaptchaTok3n", picture;
    bool captchaPending = false;
    int loginStatus = 0;
    std::string loginBody;
    std::vector<Album> albums;
    std::map<std::string, std::string> overrides;
    std::vector<Video> videos;
    int perPage = 25, announcedTotal = -1;
    std::vector<LoginAttempt> attempts;
    std::vector<std::string> captchaFetches, feedTargets, createdEntries;
    std::vector<Upload> uploads;
    int unauthorized = 0, nextId = 5000;
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};
