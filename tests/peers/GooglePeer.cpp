/*
 * Imitates password login, photo album feeds and video uploads behind one server, with its data
 * held in memory. ClientLogin checks the posted fields and hands out the token; Handle lets logins
 * and pictures through without it but demands it for feeds and uploads. Albums and videos added by
 * a test or uploaded by the client come from the same lists, so an upload appears in the next
 * feed. Each method that Handle passes a request to locks the mutex itself, so Handle must have
 * released it by then.
 */
#include "tests/peers/GooglePeer.h"

#include <cstdlib>

#include "tests/peers/MultipartForm.h"

namespace {

// The feeds quote their attributes with apostrophes, so those have to be replaced along with
// double quotes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"' || c == '\'')
            out += c == '"' ? "&quot;" : "&apos;";
        else
            out += c;
    }
    return out;
}

// The text between the first <tag> and the next </tag>, undoing the five entities.
std::string ElementText(const std::string& xml, const std::string& tag)
{
    // Searching without the closing bracket accepts a tag that carries attributes. A failed search
    // hands npos on to the next step, so the single test below covers a missing opening tag,
    // bracket or closing tag.
    const size_t open = xml.find("<" + tag);
    const size_t start = open == std::string::npos ? open : xml.find('>', open);
    const size_t end = start == std::string::npos ? start : xml.find("</" + tag + ">", start);
    if (end == std::string::npos)
        return std::string();
    std::string text = xml.substr(start + 1, end - start - 1);
    // The ampersand comes last on purpose: decoded earlier, an escaped ampersand followed by "lt;"
    // would look like a less-than entity and be decoded a second time.
    const std::pair<const char*, char> entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
        {"&amp;", '&'}};
    for (const auto& entity : entities)
        for (size_t at; (at = text.find(entity.first)) != std::string::npos;)
            text.replace(at, std::string(entity.first).size(), 1, entity.second);
    return text;
}

PeerReply Atom(const std::string& body, int status = 200)
{
    PeerReply reply = PeerReply::Text("<?xml version='1.0' encoding='UTF-8'?>" + body, "application/atom+xml");
    reply.status = status;
    return reply;
}

// Entries inside a feed rely on the prefixes declared here. An entry sent on its own has to
// declare them itself, as the replies to creations and uploads do.
const char kFeedStart[] = "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:openSearch='http://a9.com/-/spec/opensearchrss/1.0/' "
                          "xmlns:gphoto='http://schemas.google.com/photos/2007' xmlns:media='http://search.yahoo.com/mrss/' "
                          "xmlns:yt='http://gdata.youtube.com/schemas/2007'>";

}  // namespace

// The handler captures this, so the peer must stay where it was built while the server runs.
GooglePeer::GooglePeer() : server([this](const PeerRequest& request) { return Handle(request); }) {}

void GooglePeer::AddAccount(const std::string& email, const std::string& password)
{
    std::lock_guard<std::mutex> guard(lock);
    accounts[email] = password;
}

// Replaces any refusals left over. With two errors listed, the next two logins that get that far
// receive them in order and the third is judged normally.
void GooglePeer::RefuseNextLogins(const std::vector<std::string>& errors)
{
    std::lock_guard<std::mutex> guard(lock);
    refusals = errors;
}

// The address is stored without its "/accounts/" start, which is how Handle compares it.
void GooglePeer::RequireCaptcha(const std::string& url)
{
    std::lock_guard<std::mutex> guard(lock);
    captchaUrl = url;
    captchaPending = true;
}

// Any status but 0 answers all logins with this body; 0 returns to normal checking.
void GooglePeer::SetLoginReply(int status, const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    loginStatus = status;
    loginBody = body;
}

void GooglePeer::SetPicture(const std::string& jpeg)
{
    std::lock_guard<std::mutex> guard(lock);
    picture = jpeg;
}

void GooglePeer::AddAlbum(const Album& album)
{
    std::lock_guard<std::mutex> guard(lock);
    albums.push_back(album);
}

// Applies to GET requests that carry the token. The key is the path alone, so one body answers for
// every query on it.
void GooglePeer::OverrideFeed(const std::string& path, const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    overrides[path] = body;
}

// A negative total means that the length of the list is announced; any other number is reported as
// it is, even if the list is shorter or longer.
void GooglePeer::SetVideos(const std::vector<Video>& list, int pageSize, int total)
{
    std::lock_guard<std::mutex> guard(lock);
    videos = list;
    perPage = pageSize;
    announcedTotal = total;
}

PeerReply GooglePeer::Handle(const PeerRequest& request)
{
    // Login, captcha and picture requests are settled before the token check, since a client has
    // no token while it is logging in.
    if (request.path == "/accounts/ClientLogin" && request.method == "POST")
        return ClientLogin(request);
    if (request.path.rfind("/accounts/", 0) == 0 && request.method == "GET") {
        std::lock_guard<std::mutex> guard(lock);
        captchaFetches.push_back(request.target);
        // "/accounts/" is ten characters long, so a target of "/accounts/Captcha" leaves "Captcha"
        // to compare with the stored address.
        if (request.target.substr(10) != captchaUrl || picture.empty())
            return PeerReply::Status(404);
        return PeerReply::Text(picture, "image/jpeg");
    }
    for (const char* pictures : {"/vi/", "/thumbs/", "/images/"})
        if (request.path.rfind(pictures, 0) == 0) {
            std::lock_guard<std::mutex> guard(lock);
            return picture.empty() ? PeerReply::Status(404) : PeerReply::Text(picture, "image/jpeg");
        }
    {
        // The enclosing block ends this lock before the feed methods are called; they lock the
        // same mutex, which one thread cannot take twice.
        std::lock_guard<std::mutex> guard(lock);
        if (request.Header("Authorization") != "GoogleLogin auth=" + Token()) {
            ++unauthorized;
            return PeerReply::Status(401, "Token invalid");
        }
        // Recorded after the token check, so unauthorized requests show only in their counter.
        if (request.method == "GET")
            feedTargets.push_back(request.target);
        auto overridden = overrides.find(request.path);
        if (overridden != overrides.end() && request.method == "GET")
            return PeerReply::Text(overridden->second, "application/atom+xml");
    }
    if (request.path.rfind("/data/feed/api/user/default", 0) == 0)
        return PicasaFeed(request);
    if (request.path == "/feeds/api/users/default/uploads")
        return request.method == "POST" ? VideoUpload(request) : UploadList(request);
    return PeerReply::Status(404);
}

// The order of the checks sets which answer wins: the fixed reply, then the client's own
// identification, queued refusals, the captcha and finally the password.
PeerReply GooglePeer::ClientLogin(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    LoginAttempt attempt;
    for (const auto& part : ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")))) {
        attempt.fields[part.name] = part.data;
        attempt.order.push_back(part.name);
    }
    // A copy is stored before the lookups below, which insert blanks for absent fields, so the
    // record keeps just what was sent.
    attempts.push_back(attempt);
    if (loginStatus) {
        PeerReply reply = PeerReply::Text(loginBody, "text/plain");
        reply.status = loginStatus;
        return reply;
    }
    auto field = [&attempt](const char* name) { return attempt.fields[name]; };
    if (field("accountType") != "HOSTED_OR_GOOGLE" || field("source") != "Brenmoric-Glimmerdx-0.1")
        return PeerReply::Status(403, "Error=BadAuthentication\r\n");
    if (!refusals.empty()) {
        const std::string error = refusals.front();
        // Used up by this attempt, so the client's next try meets the following refusal or goes
        // on.
        refusals.erase(refusals.begin());
        return PeerReply::Status(403, "Error=" + error + "\r\n");
    }
    // A wrong or missing answer leaves the captcha in force. A right one clears it for good, even
    // if the password check below then fails.
    if (captchaPending) {
        if (field("logintoken") != captchaToken || field("logincaptcha") != "tulip")
            return PeerReply::Status(403, "CaptchaToken=" + captchaToken + "\r\nUrl=https://www.google.com/login/captcha\r\n"
                                              "Error=CaptchaRequired\r\nCaptchaUrl=" + captchaUrl + "\r\n");
        captchaPending = false;
    }
    auto account = accounts.find(field("Email"));
    // An unknown address and a wrong password give the same answer.
    if (account == accounts.end() || account->second != field("Passwd"))
        return PeerReply::Status(403, "Error=BadAuthentication\r\n");
    return PeerReply::Text("SID=DQAAAGgA...7Zg8CTN\r\nLSID=DQAAAGsA...lk8BBbG\r\nAuth=" + Token() + "\r\n", "text/plain");
}

// Must begin with a bare opening entry tag, because PicasaFeed cuts exactly that off when it sends
// the entry on its own.
std::string GooglePeer::PhotoEntry(const Album& album, const Photo& photo) const
{
    const std::string image = server.Url("/images/" + album.id + "/" + photo.id + ".jpg");
    return "<entry><id>" + photo.id + "</id><title type='text'>" + Escape(photo.title) + "</title><summary type='text'>"
        + Escape(photo.summary) + "</summary><content type='image/jpeg' src='" + image
        + "'/><gphoto:id>" + photo.id + "</gphoto:id><gphoto:albumid>" + album.id
        + "</gphoto:albumid><media:group><media:content url='" + image
        + "' type='image/jpeg'/><media:thumbnail url='" + server.Url("/thumbs/s72/" + photo.id + ".jpg")
        + "'/><media:thumbnail url='" + server.Url("/thumbs/s144/" + photo.id + ".jpg")
        + "'/></media:group></entry>";
}

PeerReply GooglePeer::PicasaFeed(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    const std::string root = "/data/feed/api/user/default";
    if (request.path == root) {
        if (request.method == "POST") {
            if (request.Header("Content-Type") != "application/atom+xml")
                return PeerReply::Status(400);
            createdEntries.push_back(request.body);
            // The title is decoded from the request and escaped again on output, so one containing
            // an ampersand survives the round trip. The id comes from the counter that photos and
            // videos use too.
            Album album{std::to_string(nextId++), ElementText(request.body, "title"), {}};
            albums.push_back(album);
            return Atom("<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gphoto='http://schemas.google.com/photos/2007'>"
                        "<title type='text'>" + Escape(album.title) + "</title><gphoto:id>" + album.id
                        + "</gphoto:id></entry>", 201);
        }
        std::string feed = std::string(kFeedStart) + "<title>albums</title><openSearch:totalResults>"
            + std::to_string(albums.size()) + "</openSearch:totalResults><openSearch:startIndex>1</openSearch:startIndex>";
        for (const auto& album : albums)
            feed += "<entry><title type='text'>" + Escape(album.title) + "</title><gphoto:id>" + album.id
                + "</gphoto:id><gphoto:numphotos>" + std::to_string(album.photos.size()) + "</gphoto:numphotos></entry>";
        return Atom(feed + "</feed>");
    }
    const std::string prefix = root + "/albumid/";
    if (request.path.rfind(prefix, 0) != 0)
        return PeerReply::Status(404);
    // Whatever follows the prefix must equal an album id, so a longer path ends in the 404 below.
    std::string id = request.path.substr(prefix.size());
    if (request.method == "POST") {
        // Kept before the album is looked up, so an upload to an unknown album is on record
        // although it gets a 404.
        uploads.push_back({request.path, request.headers, request.body, request.bodyLength});
        // This album comes into being with the first upload addressed to it. The search beforehand
        // keeps later uploads from adding another.
        if (id == "default") {
            bool found = false;
            for (const auto& album : albums)
                found = found || album.id == "default";
            if (!found)
                albums.push_back({"default", "Drop Box", {}});
        }
        // Taken by reference so that the photo is added to the stored album and not to a copy.
        for (auto& album : albums)
            if (album.id == id) {
                Photo photo{std::to_string(nextId++), request.Header("Slug"), ""};
                album.photos.push_back(photo);
                // The seven characters dropped are PhotoEntry's opening tag, replaced by one that
                // declares the namespaces a lone entry needs.
                return Atom("<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/' "
                            "xmlns:gphoto='http://schemas.google.com/photos/2007'>"
                    + PhotoEntry(album, photo).substr(7), 201);
            }
        return PeerReply::Status(404, "No such album");
    }
    for (const auto& album : albums)
        if (album.id == id) {
            std::string feed = std::string(kFeedStart) + "<title>" + Escape(album.title) + "</title><openSearch:totalResults>"
                + std::to_string(album.photos.size()) + "</openSearch:totalResults>";
            for (const auto& photo : album.photos)
                feed += PhotoEntry(album, photo);
            return Atom(feed + "</feed>");
        }
    return PeerReply::Status(404, "No such album");
}

std::string GooglePeer::VideoEntry(const Video& video) const
{
    // Holds an ampersand, so it has to go through Escape before it is placed in an attribute.
    const std::string player = "https://www.youtube.com/v/" + video.id + "?f=user_uploads&app=youtube_gdata";
    // Offers three contents, and only the middle one, the player address, takes the video's own
    // type; a client has to choose among them by format or type.
    return "<entry><title type='text'>" + Escape(video.title) + "</title><summary>" + Escape(video.title)
        + "</summary><media:group><media:content url='rtsp://v1.cache.example/" + video.id
        + "' type='video/3gpp' yt:format='1'/><media:content url='" + Escape(player) + "' type='" + video.type
        + "' yt:format='5'/><media:content url='rtsp://v2.cache.example/" + video.id
        + "' type='video/3gpp' yt:format='6'/><media:thumbnail url='" + server.Url("/vi/" + video.id + "/1.jpg")
        + "'/><media:thumbnail url='" + server.Url("/vi/" + video.id + "/0.jpg") + "'/></media:group></entry>";
}

PeerReply GooglePeer::UploadList(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    const std::string startText = request.QueryParameter("start-index");
    // Positions count from 1, and a missing parameter means the first page. Text that is not a
    // number becomes 0, which lists nothing.
    const long start = startText.empty() ? 1 : std::strtol(startText.c_str(), nullptr, 10);
    const long total = announcedTotal >= 0 ? announcedTotal : static_cast<long>(videos.size());
    std::string feed = std::string(kFeedStart) + "<title>Uploads</title><openSearch:totalResults>" + std::to_string(total)
        + "</openSearch:totalResults><openSearch:startIndex>" + std::to_string(start)
        + "</openSearch:startIndex><openSearch:itemsPerPage>" + std::to_string(perPage) + "</openSearch:itemsPerPage>";
    // With 60 videos and pages of 25, start 26 covers indexes 25 to 49 and start 51 the last ten.
    // The test against zero comes first and ends the loop at once for a start below 1.
    for (long i = start - 1; i >= 0 && i < static_cast<long>(videos.size()) && i < start - 1 + perPage; ++i)
        feed += VideoEntry(videos[static_cast<size_t>(i)]);
    return Atom(feed + "</feed>");
}

PeerReply GooglePeer::VideoUpload(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    // Recorded ahead of the header check, so a test can examine an upload that is turned away.
    uploads.push_back({request.path, request.headers, request.body, request.bodyLength});
    // The whole header must match, quotes and boundary included; another boundary is refused even
    // if the body uses it consistently.
    if (request.Header("Content-Type") != "multipart/related; boundary=\"DATA--BOUNDARY\"")
        return PeerReply::Status(400);
    Video video{"up" + std::to_string(nextId++), request.Header("Slug")};
    // Placed at the front, so the newest video is the first entry of the next upload list and the
    // others move down by one.
    videos.insert(videos.begin(), video);
    // The new entry names the player only: the streams come once the video is processed.
    const std::string player = "https://www.youtube.com/v/" + video.id + "?f=user_uploads&app=youtube_gdata";
    return Atom("<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/' "
                "xmlns:yt='http://gdata.youtube.com/schemas/2007'><title>" + Escape(video.title)
        + "</title><media:group><media:content url='" + Escape(player)
        + "' type='application/x-shockwave-flash' yt:format='5'/></media:group></entry>", 201);
}
