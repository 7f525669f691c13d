/*
 * Answers a photo client's signed REST calls, authorization page, uploads and image requests from
 * state kept in memory. Handle chooses by path: Rest and the authorization page run under the main
 * mutex, which Handle takes for them, while Upload locks for itself because it may first have to
 * wait. SignatureOk guards all three signed routes and expects that mutex to be held. A client
 * fetches a frob, has it authorized on the page, trades it for the token and sends the token with
 * its other REST calls. A second mutex with a condition variable lets a test hold uploads back and
 * learn when one is waiting.
 */
#include "tests/peers/FlickrPeer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>

#include "tests/peers/MultipartForm.h"

namespace {

// Serves both REST bodies and the authorization page's query. In "a=1&b=2" the first pair ends at
// 3, the next starts at 4, and the missing last ampersand is replaced by the text's size. A
// repeated name leaves a single entry.
std::map<std::string, std::string> FormValues(const std::string& form)
{
    std::map<std::string, std::string> values;
    size_t at = 0;
    while (at < form.size()) {
        size_t end = form.find('&', at);
        if (end == std::string::npos)
            end = form.size();
        std::string pair = form.substr(at, end - at);
        std::string name = pair.substr(0, pair.find('='));
        values[name] = PeerRequest::Parameter(form, name);
        at = end + 1;
    }
    return values;
}

// Quotes are replaced too, because titles and error messages end up inside double-quoted
// attributes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Success and failure share one envelope and differ in the stat attribute. The inner text is not
// escaped here.
PeerReply Xml(const std::string& inner, bool ok = true)
{
    return PeerReply::Text(std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"") +
                           (ok ? "ok" : "fail") + "\">\n" + inner + "\n</rsp>\n");
}

PeerReply Error(int code, const std::string& message)
{
    return Xml("<err code=\"" + std::to_string(code) + "\" msg=\"" + Escape(message) + "\" />", false);
}

}  // namespace

// The handler captures this, so the peer has to stay at its address while the server runs.
FlickrPeer::FlickrPeer(std::string key, std::string sharedSecret, LoopbackHttpsServer::Certificate certificate)
    : apiKey(std::move(key)),
      secret(std::move(sharedSecret)),
      server([this](const PeerRequest& request) { return Handle(request); }, certificate)
{
}

// Unlike the pairs, the secret is not sorted but always stands first. With secret s, the values
// b=2 and a=1 give the text "sa1b2" for MD5.
std::string FlickrPeer::Signature(const std::string& secret, const std::map<std::string, std::string>& values)
{
    std::vector<std::string> pairs;
    for (const auto& v : values)
        if (v.first != "api_sig")
            pairs.push_back(v.first + "=" + v.second);
    // Sorting has to happen while the equals signs are still there. For a=0 and a1=2 it puts
    // "a1=2" first and yields "a12a0"; sorting after their removal would yield "a0a12" and another
    // digest.
    std::sort(pairs.begin(), pairs.end());
    // Every "=" goes, those inside values too.
    std::string text = secret;
    for (const auto& pair : pairs)
        text += pair;
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Each byte becomes two lowercase digits, high half first, so 0xa5 is written "a5".
    // SignatureOk compares text exactly, hence a signature in capitals would not match.
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// A photo with an id already present replaces the earlier one.
void FlickrPeer::AddPhoto(const Photo& photo)
{
    std::lock_guard<std::mutex> guard(lock);
    photos[photo.id] = photo;
}

void FlickrPeer::AddSet(const Set& set)
{
    std::lock_guard<std::mutex> guard(lock);
    sets.push_back(set);
}

// The number is compared with a count of uploads that passed the signature and file checks, so
// uploads refused before that do not advance it.
void FlickrPeer::FailUpload(int number)
{
    std::lock_guard<std::mutex> guard(lock);
    failingUploads.insert(number);
}

void FlickrPeer::SetImage(const std::string& jpeg)
{
    std::lock_guard<std::mutex> guard(lock);
    image = jpeg;
}

// The fixed body is sent only after a good signature, but before the token is looked at.
void FlickrPeer::OverrideMethod(const std::string& method, const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    overrides[method] = body;
}

int FlickrPeer::BadSignatures() const
{
    return Copy(lock, badSignatures);
}

std::vector<std::string> FlickrPeer::Methods() const
{
    return Copy(lock, methods);
}

std::vector<FlickrPeer::Photo> FlickrPeer::Uploads() const
{
    return Copy(lock, uploads);
}

// An unknown set gives the same empty list as a set without photos.
std::vector<std::string> FlickrPeer::SetPhotos(const std::string& setId) const
{
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& set : sets)
        if (set.id == setId)
            return set.photoIds;
    return {};
}

// Calls are stored before their signature is checked, so a refused call is returned as well. A
// method not yet called gives an empty map.
std::map<std::string, std::string> FlickrPeer::LastCall(const std::string& method) const
{
    std::lock_guard<std::mutex> guard(lock);
    auto found = lastCalls.find(method);
    return found == lastCalls.end() ? std::map<std::string, std::string>() : found->second;
}

// A missing key or signature counts as a bad one. The caller must hold the main mutex, since the
// counter changes here.
bool FlickrPeer::SignatureOk(const std::map<std::string, std::string>& values)
{
    auto sig = values.find("api_sig");
    auto key = values.find("api_key");
    if (sig == values.end() || key == values.end() || key->second != apiKey || sig->second != Signature(secret, values)) {
        ++badSignatures;
        return false;
    }
    return true;
}

// Only the title is escaped; the other fields go in as given and must already suit an attribute.
std::string FlickrPeer::PhotoElement(const Photo& photo) const
{
    return "<photo id=\"" + photo.id + "\" secret=\"" + photo.secret + "\" server=\"" + photo.server + "\" farm=\"" +
           photo.farm + "\" title=\"" + Escape(photo.title) + "\" isprimary=\"0\" />";
}

PeerReply FlickrPeer::Handle(const PeerRequest& request)
{
    if (request.path == "/services/rest/" && request.method == "POST") {
        std::lock_guard<std::mutex> guard(lock);
        return Rest(FormValues(request.body));
    }
    if (request.path == "/services/auth/") {
        // Locked here because neither SignatureOk nor the set of authorized frobs is protected
        // otherwise.
        std::lock_guard<std::mutex> guard(lock);
        auto values = FormValues(request.query);
        if (!SignatureOk(values) || values["perms"] != "write")
            return PeerReply::Status(400, "<html><body>Bad request</body></html>");
        authorizedFrobs.insert(values["frob"]);
        return PeerReply::Text("<html><body>You have granted write permission.</body></html>", "text/html");
    }
    // Called without the main mutex: a held upload would otherwise block the other requests and
    // the test's own queries until its release.
    if (request.path == "/services/upload/" && request.method == "POST")
        return Upload(request);
    // One image serves every address of this shape, whatever the farm, id or size in it.
    if (request.path.compare(0, 5, "/farm") == 0 && request.path.size() > 4 &&
        request.path.compare(request.path.size() - 4, 4, ".jpg") == 0) {
        std::lock_guard<std::mutex> guard(lock);
        return PeerReply::Text(image, "image/jpeg");
    }
    return PeerReply::Status(404, "not found");
}

PeerReply FlickrPeer::Rest(const std::map<std::string, std::string>& v)
{
    // Worked on as a copy because looking up an absent field with [] inserts an empty one.
    std::map<std::string, std::string> values = v;
    const std::string method = values["method"];
    methods.push_back(method);
    // Stored before the lookups further down, so the blanks they insert do not appear in LastCall.
    lastCalls[method] = values;
    if (!SignatureOk(values))
        return Error(96, "Invalid signature");
    auto overridden = overrides.find(method);
    if (overridden != overrides.end())
        return PeerReply::Text(overridden->second);
    if (method == "flickr.auth.getFrob")
        return Xml("<frob>FROB-" + std::to_string(++frobCount) + "</frob>");
    if (method == "flickr.auth.getToken") {
        // The frob must have passed through the authorization page; one merely issued by getFrob
        // is refused.
        if (!authorizedFrobs.count(values["frob"]))
            return Error(108, "Invalid frob");
        return Xml("<auth><token>" + Token() + "</token><perms>write</perms><user nsid=\"" + UserId() +
                   "\" username=\"tester\" fullname=\"\" /></auth>");
    }
    // Everything else needs the token.
    if (values["auth_token"] != Token())
        return Error(98, "Invalid auth token");
    if (method == "flickr.photosets.getlist") {
        std::string inner = "<photosets>";
        for (const auto& set : sets)
            inner += "<photoset id=\"" + set.id + "\" primary=\"1\" secret=\"s\" server=\"1\" farm=\"" + set.farm +
                     "\" photos=\"" + std::to_string(set.photoIds.size()) + "\"><title>" + Escape(set.title) +
                     "</title><description /></photoset>";
        return Xml(inner + "</photosets>");
    }
    if (method == "flickr.photosets.getPhotos") {
        for (const auto& set : sets)
            if (set.id == values["photoset_id"]) {
                std::string inner = "<photoset id=\"" + set.id + "\">";
                for (const auto& id : set.photoIds) {
                    const Photo& photo = photos[id];
                    // Media chooses one kind: "videos" lists videos, and any other value or none
                    // lists still photos.
                    if (photo.video == (values["media"] == "videos"))
                        inner += PhotoElement(photo);
                }
                return Xml(inner + "</photoset>");
            }
        return Error(1, "Photoset not found");
    }
    if (method == "flickr.photos.getNotInSet") {
        std::string inner = "<photos page=\"1\" pages=\"1\">";
        for (const auto& entry : photos) {
            bool inSet = false;
            for (const auto& set : sets)
                inSet = inSet || std::count(set.photoIds.begin(), set.photoIds.end(), entry.first) > 0;
            // Without a media field both kinds are listed. The count must be tested first, as the
            // [] lookup would insert the field and change the outcome for the entries that follow.
            if (!inSet && (values.count("media") == 0 || entry.second.video == (values["media"] == "videos")))
                inner += PhotoElement(entry.second);
        }
        return Xml(inner + "</photos>");
    }
    if (method == "flickr.photos.getSizes" || method == "flickr.photos.getInfo") {
        auto found = photos.find(values["photo_id"]);
        if (found == photos.end())
            return Error(1, "Photo not found");
        const Photo& p = found->second;
        // For the first upload this leads to /farm66/65535/5001_up1_s.jpg for the square size and
        // 5001_origup1_o.jpg for the original, both of which Handle's image branch serves.
        const std::string base = server.Url("/farm" + p.farm + "/" + p.server + "/" + p.id + "_");
        if (method == "flickr.photos.getInfo")
            return Xml("<photo id=\"" + p.id + "\" secret=\"" + p.secret + "\" server=\"" + p.server +
                       "\" originalsecret=\"orig" + p.secret + "\" originalformat=\"jpg\" />");
        return Xml("<sizes canblog=\"0\"><size label=\"Square\" source=\"" + base + p.secret +
                   "_s.jpg\" /><size label=\"Small\" source=\"" + base + p.secret +
                   "_m.jpg\" /><size label=\"Original\" source=\"" + base + "orig" + p.secret + "_o.jpg\" /></sizes>");
    }
    if (method == "flickr.photosets.addPhoto") {
        for (auto& set : sets)
            if (set.id == values["photoset_id"] && photos.count(values["photo_id"])) {
                set.photoIds.push_back(values["photo_id"]);
                return Xml("");
            }
        return Error(1, "Photoset not found");
    }
    return Error(112, "Method not found");
}

// Runs before any member is destroyed, so an upload still waiting in the hold can finish while the
// mutexes and the state it uses exist.
FlickrPeer::~FlickrPeer()
{
    HoldUploads(false);
}

void FlickrPeer::HoldUploads(bool hold)
{
    {
        std::lock_guard<std::mutex> guard(holdLock);
        holding = hold;
    }
    // Sent after the lock is dropped, so woken threads can take it at once. Held uploads and a
    // waiting test share this variable, which is why all are woken.
    holdChanged.notify_all();
}

bool FlickrPeer::WaitForHeldUpload(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(holdLock);
    // The condition is tested before waiting, so an upload that is already held returns true
    // immediately.
    return holdChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return held > 0; });
}

PeerReply FlickrPeer::Upload(const PeerRequest& request)
{
    {
        std::unique_lock<std::mutex> guard(holdLock);
        if (holding) {
            // The count tells WaitForHeldUpload that a request has arrived. The wait gives up
            // holdLock meanwhile, so HoldUploads can change the flag.
            ++held;
            holdChanged.notify_all();
            holdChanged.wait(guard, [this] { return !holding; });
            --held;
        }
    }
    auto parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
    std::lock_guard<std::mutex> guard(lock);
    std::map<std::string, std::string> values;
    for (const auto& part : parts)
        if (!part.hasFileName)
            values[part.name] = part.data;
    if (!SignatureOk(values))
        return Error(96, "Invalid signature");
    const MultipartPart* file = FindPart(parts, "photo");
    if (!file || file->data.empty())
        return Error(2, "No photo specified");
    // A failing upload uses up its number too: if the first one is told to fail, the next still
    // becomes 5002.
    ++uploadCount;
    if (failingUploads.count(uploadCount))
        return Error(5, "Filetype was not recognised");
    Photo photo;
    photo.id = std::to_string(5000 + uploadCount);
    photo.secret = "up" + std::to_string(uploadCount);
    photo.server = "65535";
    photo.farm = "66";
    photo.title = file->fileName;
    photo.video = file->contentType == "video/msvideo";
    // Stored for the REST methods as well, so a new upload belongs to no set and appears in
    // getNotInSet until addPhoto is called.
    photos[photo.id] = photo;
    uploads.push_back(photo);
    return Xml("<photoid>" + photo.id + "</photoid>");
}
