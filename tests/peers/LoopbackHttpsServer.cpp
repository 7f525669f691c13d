#include "tests/peers/LoopbackHttpsServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

struct LoopbackHttpsServer::Context {
    SSL_CTX* ssl = nullptr;
    ~Context() { SSL_CTX_free(ssl); }
};

struct HttpConnection::State {
    SSL* ssl = nullptr;
    int socket = -1;
    const std::atomic<bool>* stopping = nullptr;
};

namespace {

// Waits for the socket to become ready; false when the server stops first.
bool WaitFor(int socket, short events, const std::atomic<bool>& stopping, int timeoutMs = -1)
{
    const auto start = std::chrono::steady_clock::now();
    while (!stopping) {
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, 50);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return false;
    }
    return false;
}

// One step of a non-blocking SSL call: true to retry after waiting, false on a real failure.
bool ShouldRetry(SSL* ssl, int result, int socket, const std::atomic<bool>& stopping)
{
    const int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ)
        return WaitFor(socket, POLLIN, stopping, 10000);
    if (error == SSL_ERROR_WANT_WRITE)
        return WaitFor(socket, POLLOUT, stopping, 10000);
    return false;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

bool ReadRequest(SSL* ssl, int socket, const std::atomic<bool>& stopping, HttpRequest& request)
{
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n > 0) {
            head.append(buffer, static_cast<size_t>(n));
            if (head.size() > 65536)
                return false;
            continue;
        }
        if (!ShouldRetry(ssl, n, socket, stopping))
            return false;
    }
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t firstBlank = line.find(' ');
    const size_t secondBlank = line.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos)
        return false;
    request.method = line.substr(0, firstBlank);
    request.target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    size_t at = lineEnd + 2;
    while (true) {
        const size_t end = head.find("\r\n", at);
        if (end == std::string::npos || end == at)
            break;
        const std::string header = head.substr(at, end - at);
        const size_t colon = header.find(':');
        if (colon != std::string::npos) {
            std::string name = header.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            size_t valueStart = colon + 1;
            while (valueStart < header.size() && header[valueStart] == ' ')
                ++valueStart;
            request.headers[name] = header.substr(valueStart);
        }
        at = end + 2;
    }
    return true;
}

} // namespace

bool HttpConnection::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20));
        const int n = SSL_write(state->ssl, bytes.data() + sent, chunk);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (!ShouldRetry(state->ssl, n, state->socket, *state->stopping))
            return false;
    }
    return true;
}

bool HttpConnection::Respond(int status, const std::string& body, const std::vector<std::string>& headerLines,
                             long long announcedLength)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (announcedLength != -2)
        head += "Content-Length: " +
                std::to_string(announcedLength == -1 ? static_cast<long long>(body.size()) : announcedLength) + "\r\n";
    head += "Connection: close\r\n";
    for (const std::string& line : headerLines)
        head += line + "\r\n";
    head += "\r\n";
    return Send(head) && Send(body);
}

void HttpConnection::Stall(std::chrono::milliseconds atMost)
{
    const auto until = std::chrono::steady_clock::now() + atMost;
    char byte;
    while (!*state->stopping && std::chrono::steady_clock::now() < until) {
        pollfd entry{state->socket, POLLIN, 0};
        if (poll(&entry, 1, 50) > 0 && recv(state->socket, &byte, 1, MSG_PEEK) == 0)
            return;  // the client closed
    }
}

bool HttpConnection::Stopping() const { return *state->stopping; }

LoopbackHttpsServer::LoopbackHttpsServer(HttpHandler handler, const PemCertificate& certificate)
    : handler(std::move(handler)), context(std::make_unique<Context>())
{
    context->ssl = SSL_CTX_new(TLS_server_method());
    BIO* certBio = BIO_new_mem_buf(certificate.certificate.data(), static_cast<int>(certificate.certificate.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO* keyBio = BIO_new_mem_buf(certificate.key.data(), static_cast<int>(certificate.key.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    const bool loaded = cert && key && SSL_CTX_use_certificate(context->ssl, cert) == 1 &&
                        SSL_CTX_use_PrivateKey(context->ssl, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!loaded)
        throw std::runtime_error("test server certificate refused");

    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { Serve(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    stopping = true;
    acceptor.join();
    for (std::thread& worker : workers)
        worker.join();
    close(listener);
}

std::string LoopbackHttpsServer::Url(const std::string& path, const std::string& host) const
{
    return "https://" + host + ":" + std::to_string(port) + path;
}

std::vector<std::string> LoopbackHttpsServer::Targets() const
{
    std::lock_guard<std::mutex> guard(lock);
    return targets;
}

void LoopbackHttpsServer::Serve()
{
    while (WaitFor(listener, POLLIN, stopping)) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> guard(lock);
        workers.emplace_back([this, client] { Handle(client); });
    }
}

void LoopbackHttpsServer::Handle(int socket)
{
    SSL* ssl = SSL_new(context->ssl);
    SSL_set_fd(ssl, socket);
    bool ready = false;
    while (!stopping) {
        const int result = SSL_accept(ssl);
        if (result == 1) {
            ready = true;
            break;
        }
        if (!ShouldRetry(ssl, result, socket, stopping))
            break;
    }
    HttpRequest request;
    if (ready && ReadRequest(ssl, socket, stopping, request)) {
        {
            std::lock_guard<std::mutex> guard(lock);
            targets.push_back(request.target);
        }
        HttpConnection::State state{ssl, socket, &stopping};
        HttpConnection connection(&state);
        handler(request, connection);
        SSL_shutdown(ssl);
    }
    ERR_clear_error();
    SSL_free(ssl);
    close(socket);
}

HttpHandler CannedReplies(std::map<std::string, CannedReply> replies)
{
    return [replies = std::move(replies)](const HttpRequest& request, HttpConnection& connection) {
        auto found = replies.find(request.target);
        if (found == replies.end())
            found = replies.find(request.target.substr(0, request.target.find('?')));
        if (found == replies.end())
            connection.Respond(404, "not found");
        else
            connection.Respond(found->second.status, found->second.body);
    };
}
