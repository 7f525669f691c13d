/*
 * Plays the server side of a photo service for tests, answering REST calls with XML built from
 * albums and photos held in memory. Handle sends a form-encoded call through Checked and then
 * Rest, and a multipart one through Upload; both record the call before judging it, so refused
 * calls can be inspected too. A client creates a token, opens login.php with it and then asks for
 * the session that later calls need. One mutex guards the state: Handle or Upload takes it, while
 * Checked and Rest rely on their caller holding it.
 */
#include "tests/peers/FacebookPeer.h"

#include <algorithm>

#include "tests/peers/MultipartForm.h"
#include "tests/peers/PartnerPeer.h"

namespace {

// Covers what element text needs. Quotes pass through unchanged, so the result does not suit an
// attribute value.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

// The inner text is pasted in as it stands, so callers must already have escaped any free text in
// it.
PeerReply Xml(const std::string& root, const std::string& inner)
{
    return PeerReply::Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root
        + " xmlns=\"http://api.facebook.com/1.0/\">" + inner + "</" + root + ">");
}

// Goes out through Xml just as a result does, so the client tells a refusal by its root element
// and code.
PeerReply Error(int code, const std::string& message)
{
    return Xml("error_response", "<error_code>" + std::to_string(code) + "</error_code><error_msg>" + message
            + "</error_msg>");
}

}  // namespace

// The handler captures this, so the peer must not move while the server runs. The server is the
// last member and is therefore built after all the state that Handle reads.
FacebookPeer::FacebookPeer(std::string key, std::string sharedSecret)
    : apiKey(std::move(key)), secret(std::move(sharedSecret)),
      server([this](const PeerRequest& request) { return Handle(request); })
{
}

// Pairs are joined without separators and the secret comes last: api_key=k and v=1.0 with secret s
// hash the text "api_key=kv=1.0s". The sig entry is left out because it cannot cover itself.
std::string FacebookPeer::Signature(const std::map<std::string, std::string>& values, const std::string& secret)
{
    std::vector<std::string> pairs;
    for (const auto& value : values)
        if (value.first != "sig")
            pairs.push_back(value.first + "=" + value.second);
    // The map is ordered by name alone, but whole pairs can sort differently: "a1=x" comes before
    // "a=x", since the digit 1 is lower than the equals sign.
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& pair : pairs)
        text += pair;
    return PeerMd5(text + secret);
}

void FacebookPeer::AddAlbum(const Album& album)
{
    std::lock_guard<std::mutex> guard(lock);
    albums.push_back(album);
}

void FacebookPeer::AddPhoto(const Photo& photo)
{
    std::lock_guard<std::mutex> guard(lock);
    photos.push_back(photo);
}

// Until a picture is set, or after an empty one, picture addresses answer 404.
void FacebookPeer::SetPicture(const std::string& jpeg)
{
    std::lock_guard<std::mutex> guard(lock);
    picture = jpeg;
}

void FacebookPeer::GrantUploadPermission()
{
    std::lock_guard<std::mutex> guard(lock);
    permission = true;
}

// A second body for the same method replaces the first. The signature is still checked before the
// body is sent.
void FacebookPeer::OverrideMethod(const std::string& method, const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    overrides[method] = body;
}

PeerReply FacebookPeer::Handle(const PeerRequest& request)
{
    if (request.path == "/login.php" || request.path == "/authorize.php") {
        std::lock_guard<std::mutex> guard(lock);
        // Noted before the key is checked, so pages opened with a wrong api_key are listed as
        // well.
        pages.push_back(request.target);
        if (request.QueryParameter("api_key") != apiKey)
            return PeerReply::Status(400, "unknown application");
        if (request.path == "/login.php")
            signedInTokens.insert(request.QueryParameter("auth_token"));
        else if (request.QueryParameter("ext_perm") == "photo_upload")
            permission = true;
        return PeerReply::Text("<html><body>Done</body></html>", "text/html");
    }
    // With position 0, rfind can match only at the start, which makes it a prefix test. These are
    // the two paths that photos.get and uploads hand out as picture addresses.
    if (request.path.rfind("/n/", 0) == 0 || request.path.rfind("/s/", 0) == 0) {
        std::lock_guard<std::mutex> guard(lock);
        return picture.empty() ? PeerReply::Status(404) : PeerReply::Text(picture, "image/jpeg");
    }
    if (request.path != "/restserver.php" || request.method != "POST")
        return PeerReply::Status(404);
    // Upload locks the mutex itself, and std::mutex cannot be locked twice by one thread, so this
    // branch must come before the lock below.
    if (request.Header("Content-Type").rfind("multipart/form-data", 0) == 0)
        return Upload(request);
    Call call;
    call.body = request.body;
    size_t at = 0;
    // For "method=x&v=1.0" the first pair ends at 8 and the next starts at 9; the last pair has no
    // ampersand, so the body's size, 14, ends it and 15 stops the loop.
    while (at < request.body.size()) {
        size_t end = request.body.find('&', at);
        if (end == std::string::npos)
            end = request.body.size();
        const std::string pair = request.body.substr(at, end - at);
        const std::string name = pair.substr(0, pair.find('='));
        call.order.push_back(name);
        call.values[name] = PeerRequest::Parameter(request.body, name);
        at = end + 1;
    }
    call.method = call.values["method"];
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(call);
    if (!Checked(call))
        return Error(104, "Incorrect signature");
    return Rest(call);
}

// Only the signature, key and version decide the result; a call id out of step is counted but does
// not refuse the call.
bool FacebookPeer::Checked(const Call& call)
{
    auto value = [&call](const char* name) {
        auto found = call.values.find(name);
        return found == call.values.end() ? std::string() : found->second;
    };
    if (value("call_id") != std::to_string(expectedCallId))
        ++badCallIds;
    // Counting resumes from the id received, so one gap counts once: if 3 was due and 5 arrives, 6
    // is due next. The leading "0" lets a missing id parse as 0, where std::stoi would throw on
    // empty text.
    expectedCallId = std::stoi("0" + value("call_id")) + 1;
    // Calls made before there is a session are signed with the application's secret. An empty
    // session_key counts as no session.
    const bool session = call.values.count("session_key") && !value("session_key").empty();
    if (value("api_key") != apiKey || value("v") != "1.0"
        || value("sig") != Signature(call.values, session ? SessionSecret() : secret)) {
        ++badSignatures;
        return false;
    }
    return true;
}

PeerReply FacebookPeer::Rest(const Call& call)
{
    // Placed ahead of the session check, so an overridden method answers even without a session.
    auto overridden = overrides.find(call.method);
    if (overridden != overrides.end())
        return PeerReply::Text(overridden->second);
    auto value = [&call](const char* name) {
        auto found = call.values.find(name);
        return found == call.values.end() ? std::string() : found->second;
    };
    const bool session = value("session_key") == SessionKey();
    if (call.method == "facebook.auth.createToken")
        return Xml("auth_createToken_response", "tok" + std::to_string(++tokens));
    if (call.method == "facebook.auth.getSession") {
        // The token must have been seen by login.php first. It is not used up, so the same token
        // can fetch the session again.
        if (!signedInTokens.count(value("auth_token")))
            return Error(100, "Invalid parameter");
        return Xml("auth_getSession_response", "<session_key>" + SessionKey() + "</session_key><uid>" + UserId()
                + "</uid><expires>0</expires><secret>" + SessionSecret() + "</secret>");
    }
    // Creating a token and getting a session, both handled above, are the steps that lead to a
    // session key; everything below needs one.
    if (!session)
        return Error(102, "Session key invalid or no longer valid");
    if (call.method == "facebook.users.hasapppermission")
        return Xml("users_hasAppPermission_response", permission ? "1" : "0");
    if (call.method == "facebook.photos.getalbums") {
        std::string inner;
        for (const auto& album : albums)
            inner += "<album><aid>" + album.aid + "</aid><owner>" + UserId() + "</owner><name>" + Escape(album.name)
                + "</name></album>";
        return Xml("photos_getAlbums_response", inner);
    }
    if (call.method == "facebook.photos.get") {
        std::string inner;
        // An unknown album gives an empty list rather than an error.
        for (const auto& photo : photos)
            if (photo.aid == value("aid"))
                inner += "<photo><pid>" + photo.pid + "</pid><aid>" + photo.aid + "</aid><src>"
                    + server.Url("/s/" + photo.pid + ".jpg") + "</src><src_big>" + server.Url("/n/" + photo.pid + ".jpg")
                    + "</src_big><caption>" + Escape(photo.caption) + "</caption><created>"
                    + std::to_string(photo.created) + "</created></photo>";
        return Xml("photos_get_response", inner);
    }
    if (call.method == "facebook.photos.createalbum") {
        // Uploads draw on the same counter, which starts at 700: after a first uploaded photo 700,
        // a new album becomes 701.
        Album album{std::to_string(nextId++), value("name")};
        albums.push_back(album);
        return Xml("photos_createAlbum_response", "<aid>" + album.aid + "</aid><name>" + Escape(album.name) + "</name>");
    }
    return Error(3, "Unknown method");
}

PeerReply FacebookPeer::Upload(const PeerRequest& request)
{
    const auto parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
    Call call;
    for (const auto& part : parts) {
        call.order.push_back(part.name);
        // File parts appear in the sending order but not among the values, so the signature covers
        // the plain fields only.
        if (!part.hasFileName)
            call.values[part.name] = part.data;
    }
    call.method = call.values["method"];
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(call);
    const MultipartPart* file = FindPart(parts, "filename");
    // Checked runs first so that its counters and the expected call id move on even when the file
    // is missing or has another type.
    if (!Checked(call) || !file || file->contentType != "image/jpg")
        return Error(104, "Incorrect signature");
    auto overridden = overrides.find(call.method);
    if (overridden != overrides.end())
        return PeerReply::Text(overridden->second);
    if (!permission)
        return Error(200, "Permissions error");
    std::string aid = call.values.count("aid") ? call.values["aid"] : "default-album";
    // The file name becomes the caption. The photo goes into two lists: one reports what arrived,
    // the other is what photos.get searches, so an upload shows up in later listings.
    Photo photo{std::to_string(nextId++), aid, file->fileName, 0};
    uploaded.push_back(photo);
    photos.push_back(photo);
    return Xml("photos_upload_response", "<pid>" + photo.pid + "</pid><aid>" + aid + "</aid><src_big>"
            + server.Url("/n/" + photo.pid + ".jpg") + "</src_big>");
}
