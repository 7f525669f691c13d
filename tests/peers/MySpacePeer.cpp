/*
 * Plays a photo service with OAuth-signed requests for client tests. The server calls Handle for
 * each request; it answers overrides, the authorize page and pictures first, then has Checked
 * verify the signature, and passes the rest on by path and method. Tokens go through three steps:
 * issued by /request_token, approved by /authorize, exchanged at /access_token. Albums and photos
 * set up by the test or created by requests share the same lists, so an upload can show up in
 * later listings. One mutex guards this state: the setters take it, and Handle holds it while its
 * helpers run.
 */
#include "tests/peers/MySpacePeer.h"

#include "tests/peers/OAuthPeerCheck.h"

namespace {

const char kDomain[] = "myspace.com";

// Works character by character, so the "&" of an inserted entity is not escaped again: "a&b<c"
// becomes "a&amp;b&lt;c".
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

size_t Number(const std::string& text)
{
    // A missing query parameter arrives as an empty string and means 0; std::stoul throws on text
    // that does not start with a number.
    return text.empty() ? 0 : static_cast<size_t>(std::stoul(text));
}

// The caption member of the creation body, its escapes undone (\" \\ and \u00XX).
std::string JsonCaption(const std::string& body)
{
    // Matches the exact bytes, so a body with a space after the colon gives an empty caption.
    const std::string key = "\"caption\":\"";
    size_t at = body.find(key);
    if (at == std::string::npos)
        return std::string();
    std::string out;
    for (at += key.size(); at < body.size() && body[at] != '"'; ++at) {
        // A backslash as the very last character has nothing to escape and is kept.
        if (body[at] != '\\' || at + 1 >= body.size()) {
            out += body[at];
            continue;
        }
        const char next = body[++at];
        if (next == 'u' && at + 4 < body.size()) {
            out += static_cast<char>(std::stoi(body.substr(at + 1, 4), nullptr, 16));
            // Moves to the last digit; the loop's own ++at then steps past it.
            at += 4;
        } else {
            out += next;
        }
    }
    return out;
}

}  // namespace

// The handler captures this, so the peer must stay at its address while the server runs.
MySpacePeer::MySpacePeer(std::string key, std::string secret)
    : consumerKey(std::move(key)), consumerSecret(std::move(secret)),
      server([this](const PeerRequest& request) { return Handle(request); })
{
}

std::string MySpacePeer::HostAndPort() const { return "127.0.0.1:" + std::to_string(server.Port()); }

void MySpacePeer::SetPicture(const std::string& jpeg)
{
    std::lock_guard<std::mutex> guard(lock);
    picture = jpeg;
}

void MySpacePeer::AddAlbum(const Album& album)
{
    std::lock_guard<std::mutex> guard(lock);
    albums.push_back(album);
}

void MySpacePeer::AddPhoto(const Photo& photo)
{
    std::lock_guard<std::mutex> guard(lock);
    photos.push_back(photo);
}

void MySpacePeer::SetPageSize(size_t albumCount, size_t photoCount)
{
    std::lock_guard<std::mutex> guard(lock);
    albumPageSize = albumCount;
    photoPageSize = photoCount;
}

void MySpacePeer::OverridePath(const std::string& path, const PeerReply& reply)
{
    std::lock_guard<std::mutex> guard(lock);
    // Keyed by the path without its query; a second override for the same path replaces the first.
    overrides[path] = reply;
}

void MySpacePeer::FailUploads(int count)
{
    std::lock_guard<std::mutex> guard(lock);
    // The next count uploads get a 500, after which uploads succeed again. Setting a new number
    // replaces what is left of the old one.
    failUploads = count;
}

void MySpacePeer::FailDeletes(int count)
{
    std::lock_guard<std::mutex> guard(lock);
    failDeletes = count;
}

void MySpacePeer::SetSubdomain(const std::string& name)
{
    std::lock_guard<std::mutex> guard(lock);
    subdomain = name;
}

// Under the lock: the signature is checked with the secret of the token the request names.
bool MySpacePeer::Checked(const PeerRequest& request, const std::vector<std::string>& pieces, Call& call)
{
    call.method = request.method;
    call.path = request.path;
    const std::string token = PeerOAuthValue(pieces, "oauth_token");
    std::string tokenSecret;
    bool known = true;
    if (request.path == "/request_token") {
        // Each step expects a different token: none when asking for a request token, an issued and
        // approved one when exchanging it, and the access token for all other calls.
        known = token.empty();
    } else if (request.path == "/access_token") {
        known = requestSecrets.count(token) && authorized.count(token);
        // Looked up just for a known token, because operator[] would otherwise add an empty entry
        // and make the token count as issued.
        tokenSecret = known ? requestSecrets[token] : std::string();
    } else {
        known = token == AccessToken();
        tokenSecret = AccessSecret();
    }
    const std::string baseUrl = PeerOAuthDecode(server.Url(request.path));
    const PeerOAuthRequest checked = CheckPeerOAuth(request.method, baseUrl, pieces, consumerSecret, tokenSecret);
    call.values = checked.values;
    // Recorded before the verdict, so refused calls appear in the list as well.
    calls.push_back(call);
    lastPieces = pieces;
    lastBaseUrl = baseUrl;
    // The OAuth 1.0 signing key: both secrets joined by "&", which stays in place when there is no
    // token secret yet.
    lastKey = consumerSecret + "&" + tokenSecret;
    const bool ok = checked.signatureOk && checked.Value("oauth_consumer_key") == consumerKey && known;
    if (!ok)
        ++badSignatures;
    return ok;
}

PeerReply MySpacePeer::Handle(const PeerRequest& request)
{
    // Held for the whole request. The helpers called below rely on it and must not lock again, as
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> guard(lock);
    const auto overridden = overrides.find(request.path);
    if (overridden != overrides.end()) {
        Call call;
        call.method = request.method;
        call.path = request.path;
        // Called with empty secrets just to collect the parameter values; the signature result is
        // ignored, so an override also answers unsigned requests.
        call.values = CheckPeerOAuth(request.method, "", PeerOAuthPieces(request.query), "", "").values;
        calls.push_back(call);
        return overridden->second;
    }
    if (request.path == "/authorize") {
        pages.push_back(request.target);
        // This page carries no signature. A token that was not issued may land here too, but
        // /access_token also requires it in requestSecrets.
        authorized.insert(request.QueryParameter("oauth_token"));
        return PeerReply::Text("<html><body>Access granted</body></html>", "text/html");
    }
    // Any path under /img/ returns the same picture, without a signature check or an entry in
    // calls.
    if (StartsWith(request.path, "/img/"))
        return PeerReply::Text(picture, "image/jpeg");

    // Form posts carry their OAuth parameters in the body. Under /os/ the body holds the album
    // JSON or the picture, so the parameters are taken from the query, as for GET and DELETE.
    const bool formBody = request.method == "POST" && !StartsWith(request.path, "/os/");
    Call call;
    if (!Checked(request, PeerOAuthPieces(formBody ? request.body : request.query), call))
        return PeerReply::Status(401, "<error>OAuthException: signature invalid</error>");

    if (request.path == "/request_token") {
        // The first token is "req1" with the secret "rs1"; both use the same counter value.
        const std::string token = "req" + std::to_string(++tokens);
        requestSecrets[token] = "rs" + std::to_string(tokens);
        return PeerReply::Text("oauth_token=" + token + "&oauth_token_secret=" + requestSecrets[token], "text/plain");
    }
    if (request.path == "/access_token")
        return PeerReply::Text("oauth_token=" + AccessToken() + "&oauth_token_secret=" + AccessSecret()
                + "&username=jane.doe&subdomain=" + (subdomain.empty() ? HostAndPort() : subdomain),
            "text/plain");
    if (request.path == "/v1/user" && request.method == "POST")
        return PeerReply::Text("<user><userid>" + UserId() + "</userid><name>Jane</name></user>");
    const std::string userAlbums = "/v1/users/" + UserId() + "/albums";
    if (request.path == userAlbums && request.method == "GET")
        return AlbumPage(request);
    if (StartsWith(request.path, userAlbums + "/") && request.method == "GET") {
        // For ".../albums/7/photos" rest is "7/photos" and slash is 1, so the album is "7". Other
        // endings fall through to the 404.
        const std::string rest = request.path.substr(userAlbums.size() + 1);
        const size_t slash = rest.find('/');
        if (slash != std::string::npos && rest.substr(slash) == "/photos")
            return PhotoPage(rest.substr(0, slash), request);
    }
    if (request.path == "/os/roa/09/albums/" + UserId() + "/@self" && request.method == "POST")
        return Create(request);
    const std::string uploadPath = "/os/roa/09/mediaitems/" + UserId() + "/@self/";
    if (StartsWith(request.path, uploadPath) && request.method == "POST")
        return UploadPhoto(request.path.substr(uploadPath.size()), request, call);
    const std::string detailsPath = std::string("/os/roa/09/mediaItems/@me/@self/") + kDomain + ".album.";
    if (StartsWith(request.path, detailsPath) && request.method == "GET") {
        // "7/myspace.com.mediaItem.image.9" splits into album "7" and media item "9".
        const std::string rest = request.path.substr(detailsPath.size());
        const std::string media = std::string("/") + kDomain + ".mediaItem.image.";
        const size_t at = rest.find(media);
        if (at != std::string::npos && request.QueryParameter("format") == "xml")
            return Details(rest.substr(0, at), rest.substr(at + media.size()));
    }
    // Compared with the slash still escaped as %2F, so the client has to send the two ids as one
    // path segment.
    if (StartsWith(request.path, "/album/" + UserId() + "%2F") && request.method == "DELETE") {
        if (failDeletes > 0) {
            --failDeletes;
            return PeerReply::Status(500, "busy");
        }
        // Just recorded: the album and its photos stay in the lists. A delete answered with 500 is
        // not recorded here.
        deleted.push_back(request.path);
        return PeerReply::Text("", "text/plain");
    }
    return PeerReply::Status(404, "<error>NotFoundException</error>");
}

PeerReply MySpacePeer::AlbumPage(const PeerRequest& request)
{
    const size_t start = Number(request.QueryParameter("start"));
    std::string inner;
    // With five albums and a page size of 2, start 0 lists indexes 0 and 1 and links to start 2;
    // start 4 lists the last one without a link. A start past the end lists nothing.
    size_t end = std::min(albums.size(), start + albumPageSize);
    for (size_t i = start; i < end; ++i) {
        size_t count = 0;
        for (const auto& photo : photos)
            count += photo.album == albums[i].id;
        inner += "<album><albumid>" + Escape(albums[i].id) + "</albumid><title>" + Escape(albums[i].title)
            + "</title><photos count=\"" + std::to_string(count) + "\"><photosuri>" + ApiBase() + "/v1/users/"
            + UserId() + "/albums/" + Escape(albums[i].id) + "/photos</photosuri></photos></album>";
    }
    std::string next;
    if (end < albums.size())
        next = "<next>" + Escape(ApiBase() + "/v1/users/" + UserId() + "/albums?start=" + std::to_string(end)
                   + "&count=" + std::to_string(albumPageSize)) + "</next>";
    return PeerReply::Text("<response><user>" + UserId() + "</user><albums count=\"" + std::to_string(albums.size())
        + "\">" + inner + "</albums>" + next + "</response>");
}

PeerReply MySpacePeer::PhotoPage(const std::string& albumId, const PeerRequest& request)
{
    std::string title;
    for (const auto& album : albums)
        if (album.id == albumId)
            title = album.title;
    // Filtered before paging, so start counts within this album and not over all photos.
    std::vector<Photo> listed;
    for (const auto& photo : photos)
        if (photo.album == albumId)
            listed.push_back(photo);
    const size_t start = Number(request.QueryParameter("start"));
    const size_t end = std::min(listed.size(), start + photoPageSize);
    std::string inner;
    for (size_t i = start; i < end; ++i)
        inner += "<photo><photoid>" + listed[i].id + "</photoid><imageuri>" + ApiBase() + "/img/" + listed[i].id
            + ".jpg</imageuri><smallimageuri>" + ApiBase() + "/img/" + listed[i].id + "_s.jpg</smallimageuri></photo>";
    std::string next;
    // The missing next element tells the client that this was the last page.
    if (end < listed.size())
        next = "<next>" + Escape(ApiBase() + request.path + "?start=" + std::to_string(end)) + "</next>";
    return PeerReply::Text("<response><album><title>" + Escape(title) + "</title><photos count=\""
        + std::to_string(end - start) + "\">" + inner + "</photos>" + next + "</album></response>");
}

PeerReply MySpacePeer::Create(const PeerRequest& request)
{
    createBodies.push_back(request.body);
    // Albums and uploads draw from the same counter, so two ids made here do not coincide. Ids
    // given through AddAlbum and AddPhoto are not checked against it.
    Album album{std::to_string(++nextId), JsonCaption(request.body)};
    albums.push_back(album);
    return PeerReply::Text("{\"album\":{\"id\":\"" + std::string(kDomain) + ".album." + album.id + "\"}}",
        "application/json");
}

PeerReply MySpacePeer::UploadPhoto(const std::string& albumId, const PeerRequest& request, const Call& call)
{
    // A failed upload leaves no trace in uploads or photos, though Checked has already listed the
    // call.
    if (failUploads > 0) {
        --failUploads;
        return PeerReply::Status(500, "busy");
    }
    Upload upload;
    upload.album = albumId;
    upload.caption = PeerOAuthDecode(call.values.count("caption") ? call.values.at("caption") : "");
    upload.type = call.values.count("type") ? call.values.at("type") : "";
    upload.contentType = request.Header("Content-Type");
    upload.length = request.bodyLength;
    // Bodies up to 1 MiB are kept for comparison; for larger ones bytes is empty and just the
    // length can be checked.
    upload.bytes = request.body.size() <= (1u << 20) ? request.body : std::string();
    uploads.push_back(upload);
    const std::string id = std::to_string(++nextId);
    // Makes the upload visible to PhotoPage and Details under the album id taken from the path,
    // which is not checked against the known albums.
    photos.push_back({id, albumId});
    return PeerReply::Text("{\"mediaItem\":{\"id\":\"" + std::string(kDomain) + ".mediaItem.image." + id + "\"}}",
        "application/json");
}

PeerReply MySpacePeer::Details(const std::string& albumId, const std::string& mediaId)
{
    for (const auto& photo : photos)
        if (photo.id == mediaId && photo.album == albumId)
            return PeerReply::Text("<mediaItem><id>" + mediaId + "</id><url>" + ApiBase() + "/img/" + mediaId
                + ".jpg?size=full&amp;v=1</url><thumbnailUrl>" + ApiBase() + "/img/" + mediaId
                + "_t.jpg</thumbnailUrl></mediaItem>");
    return PeerReply::Status(404, "<error>NotFoundException</error>");
}
