// A plain HTTP server on 127.0.0.1 answering from a fixed table of paths (404 for the rest), for tests of
// the download code: the loopback peer of tests/peers/ without TLS. It serves until destroyed.
#pragma once
#include <map>
#include <memory>
#include <string>

class LoopbackHttpsServer;

class LoopbackHttpServer {
public:
    struct Reply {
        int status;
        std::string body;
        // Declares twice the body's length and closes after the body: a transfer broken off.
        bool cutShort = false;
    };
    explicit LoopbackHttpServer(std::map<std::string, Reply> replies);
    ~LoopbackHttpServer();
    int Port() const;
    std::string Url(const std::string& path) const;

private:
    std::unique_ptr<LoopbackHttpsServer> server;
};
