/*
 * Plays the photo and print service for a client under test. Handle picks the branch by path
 * without taking the lock; the branches that use shared state lock for themselves. The token page
 * redirects to the callback page with the user token, which album feeds, uploads and orders must
 * then present. Token page, uploads, orders and the order's start page also need a signature: the
 * SHA-1 of the secret, the path and the parameters in a fixed order. Requests are mostly recorded
 * before they are checked, so refused ones can be examined too.
 */
#include "tests/peers/ShutterflyPeer.h"

#include <openssl/evp.h>

#include "tests/peers/MultipartForm.h"

namespace {

// Replaces each character once, so an ampersand it has just written is not escaped again. Quotes
// are included because addresses go into attributes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;")
            : c == '<'  ? std::string("&lt;")
            : c == '"'  ? std::string("&quot;")
                        : std::string(1, c);
    return out;
}

std::string PercentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, so that bytes from 0x80 up give table indexes from 0 to 15 and not
    // negative ones. A slash, 0x2F, becomes "%2F".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Runs of "/" read as one, as the service's web servers do.
std::string MergeSlashes(const std::string& path)
{
    // A slash is dropped only when the last character kept is one as well: "/user//u/album"
    // becomes "/user/u/album".
    std::string merged;
    for (char c : path)
        if (!(c == '/' && !merged.empty() && merged.back() == '/'))
            merged += c;
    return merged;
}

// Declares the openfly and media prefixes that the entries use; without them the XML would not be
// valid for a namespace-aware parser.
PeerReply Feed(const std::string& inner)
{
    return PeerReply::Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" "
                           "xmlns:openfly=\"http://openfly.shutterfly.com/v1.0\" "
                           "xmlns:media=\"http://search.yahoo.com/mrss/\">"
        + inner + "</feed>");
}

// Offers the same photo in two sizes, the 640 pixel one first and the 96 pixel thumbnail second,
// so a client can choose by width or by order.
std::string MediaGroup(const std::string& large, const std::string& small)
{
    return "<media:group><media:content url=\"" + Escape(large)
        + "\" width=\"640\" height=\"480\" type=\"image/jpeg\"/><media:content url=\"" + Escape(small)
        + "\" width=\"96\" height=\"72\" type=\"image/jpeg\"/></media:group>";
}

}  // namespace

ShutterflyPeer::ShutterflyPeer(std::string id, std::string sharedSecret)
    : appId(std::move(id)), secret(std::move(sharedSecret)),
      server([this](const PeerRequest& request) { return Handle(request); })
{
    // Set in the body because the address contains the port, which is known only once the server
    // exists.
    startPage = server.Url("/go2ue/start.sfly?orderRef=ORD1&src=vq");
}

// Returns lower-case hex, 40 characters for the 20 bytes of SHA-1. Signatures are compared as
// text, so a client that sends upper-case digits is refused.
std::string ShutterflyPeer::Sha1(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xA9 gives "a9".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

void ShutterflyPeer::SetCallbackPage(const std::string& address)
{
    std::lock_guard<std::mutex> guard(lock);
    callbackPage = address;
}

// An album's id is a whole address that ends in its number; Rest cuts the number off again to find
// the album. It runs while Rest holds the lock, so it must not lock itself.
std::string ShutterflyPeer::AlbumId(const std::string& number) const
{
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/user/" + UserName() + "/album/" + number;
}

void ShutterflyPeer::AddAlbum(const Album& album)
{
    std::lock_guard<std::mutex> guard(lock);
    albums.push_back(album);
}

void ShutterflyPeer::SetPicture(const std::string& jpeg)
{
    std::lock_guard<std::mutex> guard(lock);
    picture = jpeg;
}

// Replaces the number of uploads still to be refused and does not add to it; 0 accepts them again.
void ShutterflyPeer::RefuseUploads(int count)
{
    std::lock_guard<std::mutex> guard(lock);
    refusedUploads = count;
}

// An empty body brings back the built-in order entry.
void ShutterflyPeer::SetOrderReply(const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    orderReply = body;
}

// The query of this address matters as well: OpenStartPage expects to get it back unchanged and
// signed.
void ShutterflyPeer::SetStartPage(const std::string& address)
{
    std::lock_guard<std::mutex> guard(lock);
    startPage = address;
}

// Removes an earlier override first, so a path has at most one, and an empty body just removes it.
// Rest compares with the path after merging slashes, so give it here with single ones.
void ShutterflyPeer::OverridePath(const std::string& path, const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    for (auto at = overrides.begin(); at != overrides.end(); ++at)
        if (at->first == path) {
            // erase makes the iterator invalid, so the loop has to end right after it.
            overrides.erase(at);
            break;
        }
    if (!body.empty())
        overrides.push_back({path, body});
}

PeerReply ShutterflyPeer::Handle(const PeerRequest& request)
{
    if (request.path == "/oflyuser/createToken.sfly")
        return TokenPage(request);
    if (request.path == "/callback/loginsuccessful.php")
        return PeerReply::Text("<html><body>Signed in</body></html>", "text/html");
    // rfind with position 0 tests only the start of the path. Any name below these folders gets
    // the same picture, or 404 until one is set.
    if (request.path.rfind("/img/", 0) == 0 || request.path.rfind("/thumb/", 0) == 0) {
        std::lock_guard<std::mutex> guard(lock);
        return picture.empty() ? PeerReply::Status(404) : PeerReply::Text(picture, "image/jpeg");
    }
    if (request.path == "/images" && request.method == "POST")
        return ReceiveUpload(request);
    if (request.path == "/go2ue" && request.method == "POST")
        return ReceiveOrder(request);
    if (request.path == "/go2ue/start.sfly")
        return OpenStartPage(request);
    // Only the album feeds tolerate doubled slashes; the routes above compare the path exactly as
    // sent.
    const std::string path = MergeSlashes(request.path);
    if (request.method == "GET" && path.rfind("/user", 0) == 0)
        return Rest(request, path);
    return PeerReply::Status(404);
}

PeerReply ShutterflyPeer::TokenPage(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    // Recorded before the check, so a page with a wrong signature is kept too.
    tokenPages.push_back(request.target);
    const std::string stamp = request.QueryParameter("oflyTimestamp");
    // The signed text is rebuilt from the decoded parameters in a fixed order: app id, hash
    // method, timestamp. The signature itself is not part of it.
    const std::string expected = Sha1(secret + "/oflyuser/createToken.sfly?oflyAppId="
        + request.QueryParameter("oflyAppId") + "&oflyHashMeth=SHA1&oflyTimestamp=" + stamp);
    if (request.QueryParameter("oflyAppId") != appId || request.QueryParameter("oflyHashMeth") != "SHA1"
        || request.QueryParameter("oflyApiSig") != expected) {
        ++badSignatures;
        return PeerReply::Status(403, "<html><body>Invalid signature</body></html>");
    }
    // The token becomes a query value here, so it is encoded to keep characters such as "&" or "="
    // from splitting it.
    return PeerReply::Redirect(callbackPage + "?oflyUserAuthToken=" + PercentEncode(UserToken()));
}

// Here only the app id comes from the query; hash method, timestamp and signature are headers,
// although the signed text still has the form of a query. The caller must hold the lock, since a
// failure changes badSignatures.
bool ShutterflyPeer::SignedHeaders(const PeerRequest& request, const std::string& path)
{
    const std::string expected = Sha1(secret + path + "?oflyAppId=" + request.QueryParameter("oflyAppId")
        + "&oflyHashMeth=SHA1&oflyTimestamp=" + request.Header("oflyTimestamp"));
    if (request.QueryParameter("oflyAppId") == appId && request.Header("oflyHashMeth") == "SHA1"
        && request.Header("oflyApiSig") == expected)
        return true;
    ++badSignatures;
    return false;
}

PeerReply ShutterflyPeer::Rest(const PeerRequest& request, const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock);
    // Keeps the path as it arrived, before slashes were merged, so doubled ones stay visible.
    restPaths.push_back(request.path);
    // The feeds ask for the user token alone, without a signature, and overrides apply only after
    // this check.
    if (request.Header("X-OPENFLY-Authorization") != "SFLY user-auth=" + UserToken())
        return PeerReply::Status(401, "Unauthorized");
    for (const auto& overridden : overrides)
        if (overridden.first == path)
            return PeerReply::Text(overridden.second);
    const std::string albumsPath = "/user/" + UserName() + "/album";
    if (path == "/user")
        return Feed("<entry><title>" + UserName() + "</title><openfly:userid>9001</openfly:userid></entry>");
    if (path == albumsPath) {
        std::string inner;
        // idText, when set, is sent as the album's id in place of the address AlbumId would build.
        for (const Album& album : albums)
            inner += "<entry><title>" + Escape(album.title) + "</title><id>"
                + Escape(album.idText.empty() ? AlbumId(album.id) : album.idText) + "</id></entry>";
        return Feed(inner);
    }
    if (path.rfind(albumsPath + "/", 0) == 0) {
        // Everything after "/album/" counts as the number: ".../album/7" looks for "7", while
        // ".../album/7/x" matches no such album and ends in 404.
        const std::string number = path.substr(albumsPath.size() + 1);
        for (const Album& album : albums) {
            if (album.id != number)
                continue;
            // An album without photos gives an empty feed with status 200, which keeps it distinct
            // from an unknown one.
            std::string inner;
            for (const Photo& photo : album.photos)
                inner += "<entry><title>" + Escape(photo.title) + "</title><summary>" + Escape(photo.summary)
                    + "</summary>"
                    + MediaGroup(server.Url("/img/" + photo.id + ".jpg"), server.Url("/thumb/" + photo.id + ".jpg"))
                    + "</entry>";
            return Feed(inner);
        }
    }
    return PeerReply::Status(404, "Not found");
}

PeerReply ShutterflyPeer::ReceiveUpload(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    // The content type is compared character for character, quotes included. A wrong one gives the
    // same 403 as a bad signature but does not raise badSignatures.
    if (!SignedHeaders(request, "/images")
        || request.Header("Content-Type") != "multipart/form-data; boundary=\"DATA--BOUNDARY\"")
        return PeerReply::Status(403, "<error>bad signature</error>");
    // The quotes belong to the header only, so the boundary is given here without them.
    const auto parts = ParseMultipartForm(request.body, "DATA--BOUNDARY");
    Upload upload;
    upload.bodyLength = request.bodyLength;
    for (const auto& part : parts)
        upload.partNames.push_back(part.name);
    // FindPart gives null for a part that is not there, and the matching field of the record then
    // stays empty.
    if (const MultipartPart* part = FindPart(parts, "AuthenticationID"))
        upload.token = part->data;
    if (const MultipartPart* part = FindPart(parts, "Image.AlbumName"))
        upload.album = part->data;
    if (const MultipartPart* part = FindPart(parts, "Image.Data")) {
        upload.fileName = part->fileName;
        upload.contentType = part->contentType;
        upload.data = part->data;
    }
    // Stored before the token and refusal checks, so a client that retries leaves one record per
    // attempt.
    uploads.push_back(upload);
    if (upload.token != UserToken())
        return PeerReply::Status(401, "Unauthorized");
    // A refusal is still a feed with status 200; the client can tell it only by the absent media
    // group.
    if (refusedUploads > 0) {
        --refusedUploads;
        return Feed("<entry><title>refused</title></entry>");
    }
    // The new id leads to addresses below /img/ and /thumb/, which Handle serves with the common
    // picture.
    const std::string id = "up" + std::to_string(nextUpload++);
    return Feed("<entry><title>" + Escape(upload.fileName) + "</title>"
        + MediaGroup(server.Url("/img/" + id + ".jpg"), server.Url("/thumb/" + id + ".jpg")) + "</entry>");
}

PeerReply ShutterflyPeer::ReceiveOrder(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    Order order;
    order.entry = request.body;
    order.contentType = request.Header("Content-Type");
    // The names are kept in the order received, so a test can compare the sequence as well as the
    // values.
    for (const auto& header : request.headers)
        order.headerOrder.push_back(header.first);
    // Stored before the signature and the token are checked, so refused orders are kept too.
    orders.push_back(order);
    if (!SignedHeaders(request, "/go2ue"))
        return PeerReply::Status(403, "<error>bad signature</error>");
    if (request.Header("X-OPENFLY-Authorization") != "SFLY user-auth=" + UserToken())
        return PeerReply::Status(401, "Unauthorized");
    // A reply set by the test replaces only the answer to a valid order; bad signatures and tokens
    // are still refused above.
    if (!orderReply.empty())
        return PeerReply::Text(orderReply);
    // Two links are sent on purpose, so a client has to pick the one marked "alternate". Escaping
    // turns the "&" in the start page's query into "&amp;", which the client must undo before
    // opening it.
    return PeerReply::Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<entry xmlns=\"http://www.w3.org/2005/Atom\">"
                           "<link rel=\"self\" href=\""
        + Escape(server.Url("/go2ue/self")) + "\"/><link rel=\"alternate\" href=\"" + Escape(startPage)
        + "\"/></entry>");
}

PeerReply ShutterflyPeer::OpenStartPage(const PeerRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    StartPage page;
    page.target = request.target;
    // The part after the question mark, "orderRef=ORD1&src=vq" for the default page, or nothing
    // when the address has no query.
    const std::string handedOut
        = startPage.find('?') == std::string::npos ? std::string() : startPage.substr(startPage.find('?') + 1);
    const std::string authorization = request.QueryParameter("X-OPENFLY-Authorization");
    const std::string prefix = "SFLY user-auth=";
    // Without the expected prefix the token stays empty, so a badly formed value shows up in the
    // record.
    page.token = authorization.rfind(prefix, 0) == 0 ? authorization.substr(prefix.size()) : std::string();
    // The authorization comes first and in decoded form, then the query as it was handed out, then
    // the app id, hash method and timestamp.
    const std::string expected = Sha1(secret + "/go2ue/start.sfly?X-OPENFLY-Authorization=" + authorization + "&"
        + handedOut + "&oflyAppId=" + request.QueryParameter("oflyAppId")
        + "&oflyHashMeth=SHA1&oflyTimestamp=" + request.QueryParameter("oflyTimestamp"));
    // Beyond the signature, the raw query must contain the handed-out part unchanged and directly
    // before oflyAppId, so reordered or re-encoded parameters fail.
    page.signatureOk = request.QueryParameter("oflyAppId") == appId && request.QueryParameter("oflyApiSig") == expected
        && request.query.find("&" + handedOut + "&oflyAppId=") != std::string::npos;
    if (!page.signatureOk)
        ++badSignatures;
    startPages.push_back(page);
    // The page is the same whether or not the signature was right; a failure shows only in
    // signatureOk and badSignatures.
    return PeerReply::Text("<html><body>Your order</body></html>", "text/html");
}
