// An HTTPS server on 127.0.0.1 (port chosen by the system) for tests of the programs' network code. Each
// connection carries one request, handled on a thread of its own by the test's handler, which may answer
// properly or misbehave (wrong length, early close, stall). It serves until destroyed.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/TestCertificates.h"

struct HttpRequest {
    std::string method;
    std::string target;  // path and query, as sent
    std::map<std::string, std::string> headers;  // names lower-cased
};

class HttpConnection {
public:
    // Raw bytes; false once the client has gone.
    bool Send(const std::string& bytes);
    // A whole reply: status line, Content-Length (unless announcedLength is -2: none; -1: the body's
    // length; other values are announced as they are), Connection: close, extra header lines, body.
    bool Respond(int status, const std::string& body, const std::vector<std::string>& headerLines = {},
                 long long announcedLength = -1);
    // Holds the connection open without sending until the client closes it, the server stops or the
    // time has passed.
    void Stall(std::chrono::milliseconds atMost);
    bool Stopping() const;

private:
    friend class LoopbackHttpsServer;
    struct State;
    explicit HttpConnection(State* state) : state(state) {}
    State* state;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpConnection&)>;

class LoopbackHttpsServer {
public:
    explicit LoopbackHttpsServer(HttpHandler handler, const PemCertificate& certificate = LoopbackCertificate());
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    int Port() const { return port; }
    // "https://<host>:<port><path>"
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;
    // Requests seen so far (targets), in order of arrival.
    std::vector<std::string> Targets() const;

private:
    void Serve();
    void Handle(int socket);

    HttpHandler handler;
    struct Context;
    std::unique_ptr<Context> context;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    std::vector<std::string> targets;
    std::vector<std::thread> workers;
    std::thread acceptor;
};

// A handler answering from a table of targets (path and query as sent; a target not in the table is
// looked up without its query): status and body, 404 for anything else.
struct CannedReply {
    int status = 200;
    std::string body;
};
HttpHandler CannedReplies(std::map<std::string, CannedReply> replies);
