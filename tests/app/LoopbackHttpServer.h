// A tiny HTTP/1.0 server on 127.0.0.1 (port chosen by the system) answering from a fixed table of
// paths, for tests of the download code. It serves until destroyed.
#pragma once
#include <atomic>
#include <map>
#include <string>
#include <thread>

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
    int Port() const { return port; }
    std::string Url(const std::string& path) const;

private:
    void Serve();
    std::map<std::string, Reply> replies;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
