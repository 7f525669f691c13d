/*
 * Plays the photo service for a client under test: Handle answers every request under one lock,
 * from state that the test sets up and reads through the same lock. The clock, the login page,
 * pictures, overridden paths and planned failures are answered without a signature; everything
 * else must first pass Checked. Signing in has a fixed order: /login/request issues a token,
 * fetching the login page authorizes it, and only then does /login/access accept it. Uploads are
 * added to the media list, so a later listing shows them.
 */
#include "tests/peers/PhotoBucketPeer.h"

#include "tests/peers/MultipartForm.h"
#include "tests/peers/OAuthPeerCheck.h"

namespace {

// Handed out by /login/access and then used to check the signature of each call made with the
// access token.
const char kAccessSecret[] = "pb-access-secret";

// Works character by character, so an ampersand it has just written is not escaped again: "a&b"
// becomes "a&amp;b". The quote is covered because names also go into attributes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : c == '"' ? std::string("&quot;")
                                                                                              : std::string(1, c);
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The size test has to come first: with a shorter text the subtraction would wrap around and
// compare would throw.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The status reads OK whatever is inside, so a planned failure also arrives as a success with a
// message in it, which the client has to notice.
PeerReply Xml(const std::string& inner)
{
    return PeerReply::Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>OK</status>" + inner
        + "<format>xml</format></response>");
}

}  // namespace

// The server is the last member to be constructed, so the handler cannot run before the state it
// uses exists.
PhotoBucketPeer::PhotoBucketPeer(std::string key, std::string secret)
    : consumerKey(std::move(key)), consumerSecret(std::move(secret)),
      server([this](const PeerRequest& request) { return Handle(request); })
{
}

void PhotoBucketPeer::SetPicture(const std::string& jpeg)
{
    std::lock_guard<std::mutex> guard(lock);
    picture = jpeg;
}

void PhotoBucketPeer::AddAlbum(const std::string& name)
{
    std::lock_guard<std::mutex> guard(lock);
    albums.push_back(name);
}

void PhotoBucketPeer::AddMedia(const Media& item)
{
    std::lock_guard<std::mutex> guard(lock);
    media.push_back(item);
}

void PhotoBucketPeer::OverridePath(const std::string& path, const PeerReply& reply)
{
    std::lock_guard<std::mutex> guard(lock);
    overrides[path] = reply;
}

// Sets the number of failures and does not add to an earlier one. With 2, two requests fail and
// the third is handled normally; 0 ends the failures.
void PhotoBucketPeer::FailPath(const std::string& path, int count)
{
    std::lock_guard<std::mutex> guard(lock);
    failures[path] = count;
}

void PhotoBucketPeer::BreakClock(bool broken, const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock);
    clockBroken = broken;
    clockText = text;
}

// Under the lock: the signature is checked with the secret of the token the request names, over the
// API base and the path as sent, and the timestamp must be one this peer handed out.
bool PhotoBucketPeer::Checked(
    const PeerRequest& request, const std::vector<std::string>& pieces, bool signatureDecoded, Call& call)
{
    call.method = request.method;
    call.path = request.path;
    // The token is read before anything is verified, because it decides which secret the signature
    // is checked with.
    const std::string token = PeerOAuthValue(pieces, "oauth_token");
    std::string tokenSecret;
    bool known;
    if (request.path == "/login/request") {
        // The first login step has no token yet, so naming one is an error and the token secret
        // stays empty.
        known = token.empty();
    } else if (request.path == "/login/access") {
        // The token must have been issued here and its login page fetched; either one alone is not
        // enough.
        known = requestSecrets.count(token) && authorized.count(token);
        // Looks the secret up only for a known token, since operator[] would otherwise add an
        // empty entry for it.
        tokenSecret = known ? requestSecrets[token] : std::string();
    } else {
        known = token == AccessToken();
        tokenSecret = kAccessSecret;
    }
    const std::string baseUrl = Base() + request.path;
    const PeerOAuthRequest checked
        = CheckPeerOAuth(request.method, baseUrl, pieces, consumerSecret, tokenSecret, signatureDecoded);
    call.values = checked.values;
    // Recorded before the verdict, so calls with a bad signature appear in Calls() too.
    calls.push_back(call);
    lastPieces = pieces;
    lastBaseUrl = baseUrl;
    lastKey = consumerSecret + "&" + tokenSecret;
    const std::string timestamp = checked.Value("oauth_timestamp");
    // Any timestamp handed out so far is accepted, not just the latest. A missing one passes only
    // while the clock is broken, when a client has no way to get one.
    const bool ok = checked.signatureOk && checked.Value("oauth_consumer_key") == consumerKey && known
        && checked.Value("format") == "xml" && (timestamp.empty() ? clockBroken : times.count(timestamp) > 0);
    if (!ok)
        ++badSignatures;
    return ok;
}

PeerReply PhotoBucketPeer::Handle(const PeerRequest& request)
{
    // Held until the reply is built. Checked, Listing and TakeUpload rely on it and must not lock
    // again, because std::mutex is not recursive; the public getters that copy state are ruled out
    // here for the same reason.
    std::lock_guard<std::mutex> guard(lock);
    if (request.path == "/time") {
        ++timeRequests;
        if (clockBroken)
            return clockText.empty() ? PeerReply::Status(500, "down") : PeerReply::Text(clockText, "text/plain");
        // Every request gets a new value, starting with 1700000001, and all of them stay valid in
        // times.
        const std::string now = std::to_string(++clock);
        times.insert(now);
        return PeerReply::Text(now, "text/plain");
    }
    if (request.path == "/apilogin/login") {
        pages.push_back(request.target);
        // Fetching the page is the user's consent. A token that was never issued may land here as
        // well, but Checked also looks for its secret.
        authorized.insert(request.QueryParameter("oauth_token"));
        return PeerReply::Text("<html><body>Signed in</body></html>", "text/html");
    }
    if (StartsWith(request.path, "/m/"))
        return PeerReply::Text(picture, "image/jpeg");
    // Comes before the failure counter and the signature check: an overridden path never uses up
    // planned failures, and its recorded call has no values.
    const auto overridden = overrides.find(request.path);
    if (overridden != overrides.end()) {
        Call call;
        call.method = request.method;
        call.path = request.path;
        calls.push_back(call);
        return overridden->second;
    }
    auto failing = failures.find(request.path);
    if (failing != failures.end() && failing->second > 0) {
        --failing->second;
        Call call;
        call.method = request.method;
        call.path = request.path;
        calls.push_back(call);
        return Xml("<message>CoreException: busy</message>");
    }

    const std::string user = "/album/" + User();
    const bool upload = request.method == "POST" && EndsWith(request.path, "/upload");
    std::vector<std::string> pieces;
    std::vector<MultipartPart> parts;
    // In a multipart upload the signed parameters are the plain form fields; the part with a file
    // name is left out of the signature. Other requests carry them in the body (POST) or in the
    // query.
    if (upload) {
        parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
        for (const auto& part : parts)
            if (!part.hasFileName)
                pieces.push_back(part.name + "=" + part.data);
    } else {
        pieces = PeerOAuthPieces(request.method == "POST" ? request.body : request.query);
    }
    Call call;
    // Besides the verdict, this fills call.values, which the branches below read.
    if (!Checked(request, pieces, upload, call))
        return PeerReply::Status(401, "<response><message>OAuthException: bad signature</message></response>");

    if (request.path == "/login/request") {
        // The counter goes up first, so the first token is "pbreq1"; the login page's address is
        // encoded because the reply is itself a form string.
        const std::string token = "pbreq" + std::to_string(++tokens);
        requestSecrets[token] = "pbrs" + std::to_string(tokens);
        return PeerReply::Text("oauth_token=" + token + "&oauth_token_secret=" + requestSecrets[token]
                + "&next_step=" + PeerOAuthEncode(Base() + "/apilogin/login"),
            "text/plain");
    }
    if (request.path == "/login/access")
        return PeerReply::Text("oauth_token=" + AccessToken() + "&oauth_token_secret=" + kAccessSecret
                + "&username=" + User() + "&subdomain=" + HostAndPort() + "&homeurl=x",
            "text/plain");
    if (request.path == user && request.method == "GET" && call.values["recurse"] == "true"
        && call.values["view"] == "flat")
        return Listing();
    if (request.path == user && request.method == "POST") {
        // The values are kept as sent, so "My%20Trip" has to be decoded to become the album "My
        // Trip".
        const std::string name = PeerOAuthDecode(call.values["name"]);
        albums.push_back(name);
        return Xml("<content><album name=\"" + Escape(User() + "/" + name) + "\"/></content>");
    }
    // The path is still percent-encoded, so the slash between user and album appears as "%2F", as
    // in "/album/u42%2FTrip".
    if (StartsWith(request.path, user + "%2F") && request.method == "DELETE") {
        deleted.push_back(request.path);
        return Xml("");
    }
    if (upload && StartsWith(request.path, user))
        return TakeUpload(request);
    // Reached only with a valid signature, so a 404 tells a wrong address apart from the 401 for
    // bad signing.
    return PeerReply::Status(404, "<response><message>NotFoundException</message></response>");
}

// Builds the tree in one reply: the user's album holds the media with an empty album name,
// followed by one nested album per entry in albums. Media naming an album that is not in that list
// do not appear.
PeerReply PhotoBucketPeer::Listing()
{
    auto mediaOf = [this](const std::string& album) {
        std::string out;
        for (const auto& m : media)
            if (m.album == album) {
                out += "<media type=\"" + m.type + "\" name=\"" + Escape(m.url) + "\"><url>" + Escape(m.url) + "</url>";
                // Empty texts leave their element out altogether, so the client also meets media
                // without a title, description or thumbnail.
                if (!m.title.empty())
                    out += "<title>" + Escape(m.title) + "</title>";
                if (!m.description.empty())
                    out += "<description>" + Escape(m.description) + "</description>";
                if (!m.thumb.empty())
                    out += "<thumb>" + Escape(m.thumb) + "</thumb>";
                out += "</media>";
            }
        return out;
    };
    std::string inner = "<content><album name=\"" + User() + "\" photo_count=\"0\">" + mediaOf("");
    for (const auto& album : albums)
        inner += "<album name=\"" + Escape(User() + "/" + album) + "\">" + mediaOf(album) + "</album>";
    return Xml(inner + "</album></content>");
}

PeerReply PhotoBucketPeer::TakeUpload(const PeerRequest& request)
{
    // Parses the body again for the file part, which Handle left out of the signed pieces.
    const auto parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
    Upload upload;
    upload.path = request.path;
    for (const auto& part : parts) {
        upload.fieldNames.push_back(part.name);
        if (part.name == "type")
            upload.type = part.data;
        if (part.name == "uploadfile") {
            upload.fileName = part.fileName;
            upload.contentType = part.contentType;
            upload.bytes = part.data;
        }
    }
    uploads.push_back(upload);
    // nextId starts at 500 and goes up first, so the first upload gets 501.
    const std::string id = std::to_string(++nextId);
    const std::string url = Base() + "/m/" + id + (upload.type == "video" ? ".mp4" : ".jpg");
    // The empty first field files the upload under the top album, and both addresses begin with
    // "/m/", where Handle serves the picture.
    media.push_back({"", upload.type, url, "", "", Base() + "/m/th_" + id + ".jpg"});
    return Xml("<content><url>" + url + "</url><thumb>" + Base() + "/m/th_" + id + ".jpg</thumb></content>");
}
