// An HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for the tests of the web-service code:
// TLS with one of the test certificates or plain HTTP, keep-alive, "Expect: 100-continue", request bodies
// with a length or chunked. Every request is logged with its headers in the order they came; a handler
// answers it. Each connection gets a thread; everything stops when the server is destroyed.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/peers/PeerCertificates.h"

struct PeerRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;       // kept up to the server's limit
    size_t bodyLength = 0;  // all bytes received, kept or not
    bool sentContinue = false;

    // The first header of that name (any letter case), empty when missing.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    // The decoded value of a query or form ("a=1&b=2") parameter.
    static std::string Parameter(const std::string& form, const std::string& name);
    std::string QueryParameter(const std::string& name) const { return Parameter(query, name); }
};

struct PeerReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
    // Never answers: the connection stays open and silent until the server stops.
    bool silent = false;
    // Closes the connection after sending only this many bytes of the response.
    long cutAfter = -1;
    // Announces this Content-Length instead of the body's and closes after the body: a transfer broken off.
    long long declaredLength = -1;
    // After the body, zero bytes without end (no Content-Length) until the client hangs up or the server stops.
    bool endless = false;

    static PeerReply Text(const std::string& body, const std::string& type = "text/xml; charset=utf-8");
    static PeerReply Status(int status, const std::string& body = std::string());
    static PeerReply Redirect(const std::string& location);
};

// What every peer of the harness starts with: a TLS server context (an SSL_CTX, TLS 1.2 or newer)
// presenting `certificate`, and a socket listening on 127.0.0.1 at a free port, stored in `port`.
void* MakePeerTlsContext(const PeerCertificate& certificate);
int ListenOnLoopback(int& port);

// The accept loop of every peer: until stopping, each client of listener gets a thread of its own
// (kept in connections) running serve(socket); the socket is listed in openSockets, under lock, for
// the server to shut when it stops.
void AcceptPeerClients(int listener, const std::atomic<bool>& stopping, std::mutex& lock, std::list<int>& openSockets,
    std::list<std::thread>& connections, const std::function<void(int)>& serve);

// A copy of a peer's recorded state taken under the peer's lock, for the tests' getters.
template <typename T>
T Copy(std::mutex& lock, const T& value)
{
    std::lock_guard<std::mutex> guard(lock);
    return value;
}

class LoopbackHttpsServer {
public:
    using Handler = std::function<PeerReply(const PeerRequest&)>;
    enum class Certificate { Loopback, WrongHost, Foreign, None };

    // None serves plain HTTP.
    explicit LoopbackHttpsServer(Handler handler, Certificate certificate = Certificate::Loopback);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    int Port() const { return port; }
    // "https://127.0.0.1:<port><path>" (http for a plain server).
    std::string Url(const std::string& path = "/") const;
    // The CA a client must trust to reach this server (the test CA's file).
    static std::string CaFile();

    std::vector<PeerRequest> Requests() const;
    size_t RequestCount() const;
    // Bodies above this are counted but not kept (default 64 MB).
    void SetBodyLimit(size_t bytes) { bodyLimit = bytes; }
    // Waits until at least count requests arrived; false after the time-out.
    bool WaitForRequests(size_t count, int timeoutMs = 60000) const;

private:
    void Accept();
    void Serve(int socket);

    Handler handler;
    Certificate certificate;
    void* tls = nullptr;  // SSL_CTX
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> bodyLimit{64u << 20};

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<PeerRequest> log;
    std::list<int> openSockets;
    std::list<std::thread> connections;
    std::thread acceptor;
};
