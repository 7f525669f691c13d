// The HTTP requests of one web source on its one libcurl handle, one request at a time (a request holds
// the source's lock from the reset of the handle to the end of the transfer), and the stand-alone
// fetches of remote files and pictures, each on a handle of its own. Every request carries the common
// safety options (NetworkUtils): HTTP and HTTPS only, certificates and host names checked, time-outs.
#pragma once
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct WebReply {
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    std::string body;  // the raw bytes; decode once, as a whole

    // Transferred with a success status and a non-empty body.
    bool Ok() const { return result == CURLE_OK && status >= 200 && status < 300 && !body.empty(); }
};

// One field of a multipart form: a text value, or a file read from disk while sending.
struct WebFormPart {
    std::string name;
    std::string value;
    std::string filePath;  // non-empty: the content is this file
    std::string fileName;
    std::string contentType;
};

// A piece of a request body: bytes, or a file read from disk while sending.
struct WebBodyPiece {
    std::string bytes;
    std::string filePath;  // non-empty: the content is this file
};

class WebSession {
public:
    WebSession() = default;
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // GET, following redirects (HTTP and HTTPS only).
    WebReply Get(const std::string& url, const std::vector<std::string>& headers = {});
    // DELETE without a body; redirects are not followed.
    WebReply Delete(const std::string& url);
    // A request with a parameter string: "POST" sends it as a form body, "DELETE" and "GET" put it in
    // the query.
    WebReply SendParameters(const std::string& method, const std::string& url, const std::string& parameters);
    // POST of "application/x-www-form-urlencoded" data; redirects are not followed.
    WebReply PostForm(const std::string& url, const std::string& body);
    // POST of "multipart/form-data", files streamed from disk; redirects are not followed.
    WebReply PostMultipart(const std::string& url, const std::vector<WebFormPart>& parts);

    // POST of a body put together from pieces, its length counted in 64 bits, with extra header lines
    // ("Name: value"); redirects are not followed. A file that cannot be opened, or that ends before the
    // size it had when the request began, fails the request.
    WebReply PostBody(const std::string& url, const std::vector<std::string>& headers,
                      const std::vector<WebBodyPiece>& body);

    // Whether the last request got an HTTP answer, whatever it said: false when the server could not be
    // reached (no name, no connection, a time-out, a failed TLS handshake).
    bool LastRequestReachedServer() const { return lastReached; }

private:
    template <typename Prepare>
    WebReply Perform(const std::string& url, Prepare prepare);

    std::atomic<bool> lastReached{false};
    std::mutex lock;
    CURL* handle = nullptr;
};

// The address uses TLS ("https://", any letter case).
bool IsHttpsAddress(const std::string& url);
// A host name or IPv4 address with an optional port ("api.example.com", "127.0.0.1:8443"): no scheme,
// user part, path, query or anything else a service could slip into an address it names.
bool IsPlainHostAndPort(const std::string& text);
// GET on a handle of its own into the file; false on any failure, a non-success status or a body over maxBytes.
bool FetchUrlToFile(const std::string& url, FILE* file, size_t maxBytes);
// GET on a handle of its own into memory, refusing bodies over maxBytes.
WebReply FetchUrl(const std::string& url, size_t maxBytes);
