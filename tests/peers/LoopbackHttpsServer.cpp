/*
 * Accepts loopback connections and turns their bytes into logged requests and scripted replies,
 * good or deliberately broken. The constructor opens the listening socket and starts the acceptor
 * thread, which hands each client to a thread running Serve. Serve reads through a Connection,
 * which hides whether TLS is in use, logs the request, calls the handler and writes the reply,
 * looping while the connection is kept alive. One mutex guards the log, the socket list and the
 * thread list, and one condition variable announces both new requests and the stop. The destructor
 * depends on its order: flag, acceptor, sockets, connection threads, then listener and TLS
 * context.
 */
#include "tests/peers/LoopbackHttpsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "sharing/crypto/HexText.h"

namespace {

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, so a char above 127 must pass through unsigned
    // char first.
    for (auto& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    // A carriage return is dropped at the end only; blanks and tabs go from both ends.
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

std::string FormDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // "a+b%3D" becomes "a b=". A percent sign without two hex digits after it, as in "5%"
            // or "%zz", is kept literally.
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // An unlisted code still gets a reason phrase: 204 goes out as "204 Status".
    default: return "Status";
    }
}

// One accepted connection, with or without TLS.
class Connection {
public:
    // The handshake runs here, on the connection's own thread, so a slow client does not hold up
    // the acceptor. If it fails the object is marked broken and Serve's loop is never entered. The
    // socket itself stays Serve's to close.
    Connection(int socket, SSL_CTX* context) : socket(socket)
    {
        if (context) {
            ssl = SSL_new(context);
            SSL_set_fd(ssl, socket);
            if (SSL_accept(ssl) != 1) {
                ERR_clear_error();
                broken = true;
            }
        }
    }
    ~Connection()
    {
        if (ssl) {
            // OpenSSL forbids SSL_shutdown after a fatal error on the connection, so a broken one
            // is freed without the closing alert.
            if (!broken)
                SSL_shutdown(ssl);
            SSL_free(ssl);
        }
    }
    bool Broken() const { return broken; }

    // Appends what arrives to the buffer; false when the peer closed or the socket failed.
    bool ReadMore(std::string& buffer)
    {
        char chunk[256 * 1024];
        long got;
        if (ssl) {
            got = SSL_read(ssl, chunk, sizeof chunk);
            if (got <= 0)
                ERR_clear_error();
        } else {
            got = recv(socket, chunk, sizeof chunk, 0);
        }
        if (got <= 0) {
            broken = true;
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }

    // Loops because a socket may take only part of the data; returns true once the whole length is
    // out. A zero length succeeds without touching the socket.
    bool Write(const char* data, size_t length)
    {
        while (length > 0) {
            long sent;
            if (ssl) {
                sent = SSL_write(ssl, data, static_cast<int>(length));
                if (sent <= 0)
                    ERR_clear_error();
            } else {
                // MSG_NOSIGNAL covers plain sockets only; SSL_write has no such flag and relies on
                // SIGPIPE being ignored by the server's constructor.
                sent = send(socket, data, length, MSG_NOSIGNAL);
            }
            if (sent <= 0) {
                broken = true;
                return false;
            }
            data += sent;
            length -= static_cast<size_t>(sent);
        }
        return true;
    }

private:
    int socket;
    SSL* ssl = nullptr;
    bool broken = false;
};

}  // namespace

std::string PeerRequest::Header(const std::string& name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return h.second;
    return std::string();
}

// Tells a header sent with an empty value from a missing one, which Header cannot: both give an
// empty string there.
bool PeerRequest::HasHeader(const std::string& name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// Splits on '&' and '=' before decoding, so escaped separators survive inside a value:
// "a=1&b=x%26y" gives "x&y" for b. The first match wins. A missing name, an empty value and a name
// without '=' all give an empty string.
std::string PeerRequest::Parameter(const std::string& form, const std::string& name)
{
    size_t at = 0;
    while (at <= form.size()) {
        size_t end = form.find('&', at);
        if (end == std::string::npos)
            end = form.size();
        std::string pair = form.substr(at, end - at);
        size_t equals = pair.find('=');
        if (FormDecode(pair.substr(0, equals)) == name)
            return equals == std::string::npos ? std::string() : FormDecode(pair.substr(equals + 1));
        // After the last pair this is size + 1, which ends the loop.
        at = end + 1;
    }
    return std::string();
}

PeerReply PeerReply::Text(const std::string& body, const std::string& type)
{
    PeerReply reply;
    reply.body = body;
    reply.headers.push_back({"Content-Type", type});
    return reply;
}

PeerReply PeerReply::Status(int status, const std::string& body)
{
    PeerReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

PeerReply PeerReply::Redirect(const std::string& location)
{
    PeerReply reply;
    reply.status = 302;
    reply.headers.push_back({"Location", location});
    return reply;
}

// Returned as void* so that the header needs no OpenSSL types. The caller owns the context and
// releases it with SSL_CTX_free.
void* MakePeerTlsContext(const PeerCertificate& certificate)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_use_certificate_chain_file(context, certificate.certificateFile.c_str());
    SSL_CTX_use_PrivateKey_file(context, certificate.keyFile.c_str(), SSL_FILETYPE_PEM);
    return context;
}

int ListenOnLoopback(int& port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still zero here, which asks the system for a free port; getsockname then reads
    // back the one it chose.
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 32);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

LoopbackHttpsServer::LoopbackHttpsServer(Handler handler, Certificate certificate)
    : handler(std::move(handler)), certificate(certificate)
{
    // A client that hangs up must not end the test program.
    signal(SIGPIPE, SIG_IGN);
    if (certificate != Certificate::None) {
        const PeerCertificates& certificates = PeerCertificates::Get();
        const PeerCertificate& chosen = certificate == Certificate::Loopback    ? certificates.loopback
                                        : certificate == Certificate::WrongHost ? certificates.wrongHost
                                                                                : certificates.foreign;
        // The context, listener and port must be set before the acceptor starts, since its threads
        // read them without the lock. Clients can connect as soon as the constructor returns: the
        // kernel queues them until they are accepted.
        tls = MakePeerTlsContext(chosen);
    }
    listener = ListenOnLoopback(port);
    acceptor = std::thread([this] { Accept(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    stopping = true;
    // Once the acceptor has ended, nothing adds to openSockets or connections, so the thread list
    // can be walked below without the lock.
    acceptor.join();
    {
        // shutdown wakes threads blocked in a read or write. Taking the lock after setting
        // stopping also means a silent reply's thread has either seen the flag or is already
        // waiting when notify_all comes, so the wake-up is not lost. The lock must be released
        // before the joins, because Serve takes it on its way out.
        std::lock_guard<std::mutex> guard(lock);
        for (int s : openSockets)
            shutdown(s, SHUT_RDWR);
    }
    changed.notify_all();
    for (auto& t : connections)
        t.join();
    close(listener);
    if (tls)
        SSL_CTX_free(static_cast<SSL_CTX*>(tls));
}

std::string LoopbackHttpsServer::Url(const std::string& path) const
{
    return std::string(certificate == Certificate::None ? "http" : "https") + "://127.0.0.1:" + std::to_string(port) +
           path;
}

std::string LoopbackHttpsServer::CaFile()
{
    return PeerCertificates::Get().caFile;
}

std::vector<PeerRequest> LoopbackHttpsServer::Requests() const
{
    return Copy(lock, log);
}

// Spares the copy of the logged bodies that Requests makes.
size_t LoopbackHttpsServer::RequestCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log.size();
}

// Counts from the server's construction, as the log is never emptied. To wait for one more
// request, pass an earlier RequestCount() plus 1.
bool LoopbackHttpsServer::WaitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return log.size() >= count; });
}

void AcceptPeerClients(int listener, const std::atomic<bool>& stopping, std::mutex& lock, std::list<int>& openSockets,
    std::list<std::thread>& connections, const std::function<void(int)>& serve)
{
    while (!stopping) {
        pollfd waiting{listener, POLLIN, 0};
        // The 50 ms time-out bounds how long a stop goes unnoticed when no client comes.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> guard(lock);
        // Listed before its thread starts, so that Serve's removal at the end finds the entry. The
        // lambda copies serve and thus does not depend on the caller's reference.
        openSockets.push_back(client);
        connections.emplace_back([serve, client] { serve(client); });
    }
}

void LoopbackHttpsServer::Accept()
{
    AcceptPeerClients(listener, stopping, lock, openSockets, connections, [this](int socket) { Serve(socket); });
}

void LoopbackHttpsServer::Serve(int socket)
{
    {
        Connection connection(socket, static_cast<SSL_CTX*>(tls));
        // Lives across requests: bytes read beyond one request stay here and begin the next.
        std::string buffer;
        while (!connection.Broken() && !stopping) {
            size_t headerEnd;
            // The first byte is tested after each read, so a client not speaking HTTP is dropped
            // at once instead of being waited on for a blank line that may never come. Breaking
            // out leaves headerEnd at npos, even if the blank line has just arrived.
            while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
                if (!connection.ReadMore(buffer) || !isupper(static_cast<unsigned char>(buffer[0])))
                    break;
            // Anything but a request line (a TLS greeting on the plain server, say) ends the connection.
            if (headerEnd == std::string::npos)
                break;

            PeerRequest request;
            std::string head = buffer.substr(0, headerEnd);
            buffer.erase(0, headerEnd + 4);
            size_t lineEnd = head.find("\r\n");
            std::string requestLine = head.substr(0, lineEnd);
            // The first and last spaces delimit the target: in "GET /x HTTP/1.1" they are at 3 and
            // 6, giving "/x". With a single space both positions coincide and the connection ends.
            size_t space1 = requestLine.find(' ');
            size_t space2 = requestLine.rfind(' ');
            if (space1 == std::string::npos || space2 <= space1)
                break;
            request.method = requestLine.substr(0, space1);
            request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
            const bool http10 = requestLine.compare(space2 + 1, std::string::npos, "HTTP/1.0") == 0;
            size_t question = request.target.find('?');
            request.path = request.target.substr(0, question);
            if (question != std::string::npos)
                request.query = request.target.substr(question + 1);
            size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
            while (at < head.size()) {
                size_t end = head.find("\r\n", at);
                if (end == std::string::npos)
                    end = head.size();
                std::string line = head.substr(at, end - at);
                size_t colon = line.find(':');
                if (colon != std::string::npos)
                    request.headers.push_back({line.substr(0, colon), Trim(line.substr(colon + 1))});
                at = end + 2;
            }

            // Must go out before the body is read, since the client may be holding the body back
            // until it arrives.
            if (Lower(request.Header("Expect")) == "100-continue") {
                static const char proceed[] = "HTTP/1.1 100 Continue\r\n\r\n";
                request.sentContinue = connection.Write(proceed, sizeof proceed - 1);
            }
            // Read once per request, so a SetBodyLimit during a transfer applies from the next
            // request. With a limit of 10, two pieces of 6 bytes leave 10 in body and 12 in
            // bodyLength.
            const size_t limit = bodyLimit;
            auto keep = [&](const char* data, size_t length) {
                request.bodyLength += length;
                if (request.body.size() < limit)
                    request.body.append(data, std::min(length, limit - request.body.size()));
            };
            bool complete = true;
            if (Lower(request.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
                for (;;) {
                    size_t sizeEnd;
                    while ((sizeEnd = buffer.find("\r\n")) == std::string::npos && connection.ReadMore(buffer)) {
                    }
                    if (sizeEnd == std::string::npos) {
                        complete = false;
                        break;
                    }
                    // strtoul stops at the first character that is not a hex digit, so a chunk
                    // extension after ';' is ignored. For "5\r\nhello\r\n", 3 bytes go with the
                    // size line, then 7 are awaited: 5 kept, and the closing CRLF dropped.
                    size_t chunk = std::strtoul(buffer.c_str(), nullptr, 16);
                    buffer.erase(0, sizeEnd + 2);
                    while (buffer.size() < chunk + 2 && connection.ReadMore(buffer)) {
                    }
                    if (buffer.size() < chunk + 2) {
                        complete = false;
                        break;
                    }
                    keep(buffer.data(), chunk);
                    buffer.erase(0, chunk + 2);
                    if (chunk == 0)
                        break;
                }
            } else if (request.HasHeader("Content-Length")) {
                size_t remaining = std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
                while (remaining > 0) {
                    // Reads only when the buffer is empty, so a large body passes through piece by
                    // piece and memory follows the body limit, not the announced length.
                    if (buffer.empty() && !connection.ReadMore(buffer)) {
                        complete = false;
                        break;
                    }
                    // With 10 bytes remaining and 14 buffered, 10 are taken and 4 stay for the
                    // next request.
                    size_t take = std::min(remaining, buffer.size());
                    keep(buffer.data(), take);
                    buffer.erase(0, take);
                    remaining -= take;
                }
            }
            // A request cut short is neither logged nor answered.
            if (!complete)
                break;

            {
                // Logged before the handler runs, so a client that has its reply can count on the
                // request being in Requests().
                std::lock_guard<std::mutex> guard(lock);
                log.push_back(request);
            }
            changed.notify_all();

            // Called without the lock, so the handler may query this server, but connections can
            // run it at the same time and it must guard its own state.
            PeerReply reply = handler ? handler(request) : PeerReply::Status(404);
            if (reply.silent) {
                std::unique_lock<std::mutex> guard(lock);
                // New requests also signal this condition; the predicate keeps the thread waiting
                // until the stop.
                changed.wait(guard, [this] { return stopping.load(); });
                break;
            }
            std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
            for (const auto& h : reply.headers)
                response += h.first + ": " + h.second + "\r\n";
            // Declaring the body's true length counts as an ordinary reply. Declaring 1000 for a
            // 10-byte body sends the 10 bytes and closes, leaving the client 990 short.
            const bool brokenOff = reply.declaredLength >= 0 && static_cast<size_t>(reply.declaredLength) != reply.body.size();
            if (!reply.endless)
                response += "Content-Length: " +
                            std::to_string(brokenOff ? static_cast<size_t>(reply.declaredLength) : reply.body.size()) +
                            "\r\n";
            const bool closeAfter = http10 || Lower(request.Header("Connection")) == "close" || reply.cutAfter >= 0 ||
                                    brokenOff || reply.endless;
            if (closeAfter)
                response += "Connection: close\r\n";
            response += "\r\n";
            // A HEAD reply still announces the body's length but leaves the body out.
            if (request.method != "HEAD")
                response += reply.body;
            // Counted from the first byte of the status line, so a small value cuts inside the
            // headers and 0 sends nothing at all.
            if (reply.cutAfter >= 0 && static_cast<size_t>(reply.cutAfter) < response.size())
                response.resize(static_cast<size_t>(reply.cutAfter));
            bool written = connection.Write(response.data(), response.size());
            if (written && reply.endless) {
                const std::string block(64 * 1024, '\0');
                // Ends when the client hangs up or when the destructor shuts the socket, which
                // makes a blocked write fail.
                while (!stopping && connection.Write(block.data(), block.size())) {
                }
            }
            if (!written || closeAfter)
                break;
        }
    }
    // The inner scope has already destroyed the Connection, so the TLS closing alert went out
    // while the socket was open. Removal and close share the lock because the system may reuse the
    // number at once: the destructor must not shut a descriptor that now belongs to something
    // else.
    std::lock_guard<std::mutex> guard(lock);
    openSockets.remove(socket);
    close(socket);
}
