/*
 * Plays a photo partner's server for tests, answering from accounts, albums and pictures held in
 * memory. Handle routes each request by path to the sign-in, upload or query method, and serves
 * stored pictures to other GET requests. An upload feeds the later steps: its bytes go into the
 * picture map and, when it names a known album, its entry appears in that album's photo list.
 * Tests can script replies in advance and read back what arrived. One mutex guards this changing
 * state, since the test and the server may touch it at the same time.
 */
#include "tests/peers/PartnerPeer.h"

#include <openssl/evp.h>

#include "tests/peers/MultipartForm.h"

std::string PeerMd5(const std::string& text)
{
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Searches for the literal tag, so an element with attributes or the short form "<msg/>" is not
// found and gives an empty string.
std::string PeerElementText(const std::string& xml, const std::string& tag)
{
    const size_t open = xml.find("<" + tag + ">");
    const size_t end = open == std::string::npos ? open : xml.find("</" + tag + ">", open);
    if (end == std::string::npos)
        return std::string();
    // The 2 covers the "<" and ">" around the tag name.
    const size_t start = open + tag.size() + 2;
    std::string text = xml.substr(start, end - start);
    const std::pair<const char*, char> entities[]
        = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    // One pass over the source, never over the output, so an escaped entity is undone only once:
    // "&amp;lt;" gives "&lt;" and not "<".
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& entity : entities) {
            const std::string name = entity.first;
            if (text.compare(at, name.size(), name) == 0) {
                out += entity.second;
                at += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

// The handler captures this, so the server has to be the last member initialised: a request can
// then only meet finished members.
PartnerPeer::PartnerPeer(std::string id, std::string secret)
    : tinyPicId(std::move(id)), tinyPicSecret(std::move(secret)),
      server([this](const PeerRequest& request) { return Handle(request); })
{
}

void PartnerPeer::AddAccount(const std::string& email, const std::string& password)
{
    std::lock_guard<std::mutex> guard(lock);
    accounts[email] = password;
}

// The message is used up by one upload. An empty message arms nothing, because PartnerUpload takes
// empty to mean that no failure is waiting.
void PartnerPeer::FailNextUpload(const std::string& message)
{
    std::lock_guard<std::mutex> guard(lock);
    nextFailure = message;
}

void PartnerPeer::ReplyNextUpload(const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    nextBody = body;
}

// The three handlers lock the mutex themselves and it is not recursive, so Handle must not hold it
// while calling them; its own guard covers just the picture lookup.
PeerReply PartnerPeer::Handle(const PeerRequest& request)
{
    if (request.path == "/api.php")
        return UserAuth(request);
    if (request.path == "/upload" && request.method == "POST")
        return PartnerUpload(request);
    if (request.path == "/partner" && request.method == "POST")
        return PartnerQuery(request);
    if (request.method == "GET") {
        std::lock_guard<std::mutex> guard(lock);
        auto picture = pictures.find(request.path);
        if (picture != pictures.end())
            return PeerReply::Text(picture->second, "image/jpeg");
    }
    return PeerReply::Status(404);
}

PeerReply PartnerPeer::UserAuth(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    // Recorded before the checks, so refused sign-ins show up in SignInQueries too.
    signInQueries.push_back(request.query);
    if (request.QueryParameter("action") != "userauth" || request.QueryParameter("responsetype") != "xml")
        return PeerReply::Text("<rsp><error>unknown action</error></rsp>");
    // The signature covers the action, id and secret but not the email or password. With id "42"
    // and secret "s" it must be the MD5 of "userauth42s", in lower case because the comparison is
    // exact.
    if (request.QueryParameter("tpid") != tinyPicId
        || request.QueryParameter("sig") != PeerMd5("userauth" + tinyPicId + tinyPicSecret)) {
        ++badSignatures;
        return PeerReply::Text("<rsp><error>bad signature</error></rsp>");
    }
    auto account = accounts.find(request.QueryParameter("email"));
    if (account == accounts.end() || account->second != request.QueryParameter("pass"))
        return PeerReply::Text("<rsp><error>Invalid login</error></rsp>");
    return PeerReply::Text("<rsp><status>OK</status><sessionid>" + SessionId() + "</sessionid></rsp>");
}

PeerReply PartnerPeer::PartnerUpload(const PeerRequest& request)
{
    const auto parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
    // These pointers refer into parts, which therefore has to stay alive and unchanged until the
    // reply is built.
    const MultipartPart* message = FindPart(parts, "ofoto_xml");
    const MultipartPart* image = FindPart(parts, "image_file");
    std::lock_guard<std::mutex> guard(lock);
    // The form must hold exactly two parts with the document first; a reversed order gets 400 and
    // is not recorded.
    if (!message || !image || parts.size() != 2 || parts[0].name != "ofoto_xml")
        return PeerReply::Status(400, "form");
    uploads.push_back({message->data, image->fileName, image->contentType, image->data});
    // Swapping empties the member, which limits the scripted body to one upload. It is tested
    // before the failure, so with both armed the body answers this upload and the failure the
    // next. Both come before the session check and store no picture.
    if (!nextBody.empty()) {
        std::string body;
        body.swap(nextBody);
        return PeerReply::Text(body);
    }
    if (!nextFailure.empty()) {
        std::string text;
        text.swap(nextFailure);
        return PeerReply::Text("<response><status>failure</status><msg>" + text + "</msg></response>");
    }
    if (PeerElementText(message->data, "sessionid") != SessionId())
        return PeerReply::Text("<response><status>failure</status><msg>Not signed in</msg></response>");
    // The first accepted upload gets number "1": its picture is at "/i/1.jpg", its thumbnail at
    // "/t/1.jpg" and its photo id is "771". Both addresses return the same uploaded bytes.
    const std::string number = std::to_string(++uploadCount);
    pictures["/i/" + number + ".jpg"] = pictures["/t/" + number + ".jpg"] = image->data;
    const std::string album = PeerElementText(message->data, "collectionid");
    // An upload with a missing or unknown album id still succeeds and is served; it just joins no
    // album. The file name becomes the caption, and the width and height stay 0.
    for (auto& listed : kodakAlbums)
        if (!album.empty() && listed.collectionId == album)
            listed.photos.push_back({"77" + number, image->fileName, server.Url("/t/" + number + ".jpg"), 0, 0});
    return PeerReply::Text("<response><status>success</status><msg/><photoid>77" + number + "</photoid><content><url>"
        + server.Url("/i/" + number + ".jpg") + "</url><thumb>" + server.Url("/t/" + number + ".jpg")
        + "</thumb></content></response>");
}

void PartnerPeer::AddKodakAlbum(const KodakAlbum& album)
{
    std::lock_guard<std::mutex> guard(lock);
    kodakAlbums.push_back(album);
}

// Unlike the scripted upload replies, an override is not used up: it answers each later request
// for that action until another call replaces its body.
void PartnerPeer::OverrideAction(const std::string& action, const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    actionOverrides[action] = body;
}

namespace {

// Escapes just the two characters that would break element text, "&" and "<"; PeerElementText
// reverses both.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

std::string Success(const std::string& second, const std::string& third = std::string())
{
    return "<response><status>success</status>" + second + third + "</response>";
}

}  // namespace

PeerReply PartnerPeer::PartnerQuery(const PeerRequest& request)
{
    const auto parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
    const MultipartPart* message = FindPart(parts, "ofoto_xml");
    if (!message || parts.size() != 1)
        return PeerReply::Status(400, "form");
    const std::string& document = message->data;
    const size_t at = document.find("action=\"");
    // The 8 is the length of the text searched for, so the action runs from there to the next
    // quote. A document without that attribute has an empty action, which ends up as "Unknown
    // action" if its session is valid and nothing overrides it.
    const std::string action = at == std::string::npos ? std::string() : document.substr(at + 8, document.find('"', at + 8) - at - 8);
    std::lock_guard<std::mutex> guard(lock);
    // Logged before any decision, so overridden and refused requests are seen by the test as well.
    partnerDocuments.push_back(document);
    actions.push_back(action);
    // An override comes before the session check, so it answers even a client that has not signed
    // in.
    auto overridden = actionOverrides.find(action);
    if (overridden != actionOverrides.end())
        return PeerReply::Text(overridden->second);
    // Signing in has to be handled before the session check below, since the client gets its
    // session id from this reply.
    if (action == "ofoto_login") {
        auto account = accounts.find(PeerElementText(document, "userid"));
        if (account == accounts.end() || account->second != PeerElementText(document, "password"))
            return PeerReply::Text("<response><status>failure</status><msg>Invalid login</msg></response>");
        return PeerReply::Text(Success("<sessionid>" + SessionId() + "</sessionid>"));
    }
    if (PeerElementText(document, "sessionid") != SessionId())
        return PeerReply::Text("<response><status>failure</status><msg>Session expired</msg></response>");
    if (action == "get_num_albums")
        return PeerReply::Text(Success("<num_albums>" + std::to_string(kodakAlbums.size()) + "</num_albums>"));
    if (action == "get_albums") {
        std::string list;
        // An announced size of 0 or more replaces the real count in this list alone: an album with
        // 2 photos and announced 5 reports 5, while get_photos still returns 2.
        for (const auto& album : kodakAlbums)
            list += "<album><collectionid>" + album.collectionId + "</collectionid><title>" + Escaped(album.title)
                + "</title><size>" + std::to_string(album.announced >= 0 ? album.announced : static_cast<int>(album.photos.size()))
                + "</size>" + (album.sample ? "<sample>true</sample>" : "") + "</album>";
        return PeerReply::Text(Success("<msg/>", "<albums>" + list + "</albums>"));
    }
    if (action == "create_album") {
        // Ids count up from 900 and the counter never goes back, so deleting album "900" does not
        // free its id for the next one.
        KodakAlbum album{std::to_string(nextCollection++), PeerElementText(document, "album_name"), {}, false, -1};
        kodakAlbums.push_back(album);
        return PeerReply::Text(Success("<collectionid>" + album.collectionId + "</collectionid>"));
    }
    if (action == "delete_album") {
        const std::string id = PeerElementText(document, "collectionid");
        for (auto album = kodakAlbums.begin(); album != kodakAlbums.end(); ++album)
            if (album->collectionId == id) {
                // Erasing invalidates the iterator, so the method has to return before the loop
                // advances it.
                kodakAlbums.erase(album);
                return PeerReply::Text(Success("<msg/>"));
            }
        return PeerReply::Text("<response><status>failure</status><msg>No such album</msg></response>");
    }
    if (action == "get_photo") {
        // The id is echoed without a lookup, so an id that is in no album also succeeds.
        const std::string id = PeerElementText(document, "photoid");
        return PeerReply::Text(Success("<photo><photoid>" + id + "</photoid><thumb_url>" + server.Url("/full/" + id + ".jpg")
            + "</thumb_url></photo>"));
    }
    if (action == "get_photos") {
        const std::string id = PeerElementText(document, "collectionid");
        for (const auto& album : kodakAlbums)
            if (album.collectionId == id) {
                std::string list;
                // Captions can come from uploaded file names, so they are escaped: "a&b.jpg" is
                // sent as "a&amp;b.jpg".
                for (const auto& photo : album.photos)
                    list += "<photo><photoid>" + photo.id + "</photoid><thumb_url>" + Escaped(photo.thumb)
                        + "</thumb_url><caption>" + Escaped(photo.caption) + "</caption><photo_width>"
                        + std::to_string(photo.width) + "</photo_width><photo_height>" + std::to_string(photo.height)
                        + "</photo_height></photo>";
                return PeerReply::Text(Success("<msg/>", "<photos>" + list + "</photos>"));
            }
        return PeerReply::Text("<response><status>failure</status><msg>No such album</msg></response>");
    }
    return PeerReply::Text("<response><status>failure</status><msg>Unknown action</msg></response>");
}
