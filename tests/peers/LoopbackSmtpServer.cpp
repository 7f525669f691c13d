/*
 * Runs scripted SMTP sessions over loopback sockets and records what clients send. The accept
 * thread passes each socket to Serve, where ServeSession talks through an SmtpConnection that
 * reads and writes the same way with or without TLS. Tests set the account, fault and greeting
 * hold from their own thread. One mutex guards the account, the records, the hold and the socket
 * list, while the stop flag and the fault are atomics. A session copies account and fault when it
 * starts, so set them before the client connects. Teardown depends on its order: accept thread,
 * sockets, session threads, then the TLS context.
 */
#include "tests/peers/LoopbackSmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Collects six bits per character and emits a byte once eight are there. For "YQ==", Y is 24 and Q
// is 16, so value is 1552 with 12 bits; shifting right by 4 gives 97, 'a', and the 4 left over are
// dropped. Old bits that overflow out of value have already been emitted.
std::string DecodeBase64(const std::string& text)
{
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        // strchr also finds the terminating NUL, so a zero byte would get index 64; the test for
        // !c keeps it out.
        const char* at = strchr(kBase64, c);
        if (c == '=' || !at || !c)
            continue;
        value = (value << 6) | static_cast<unsigned>(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xff);
        }
    }
    return out;
}

std::string Upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char above 127 can have, hence the
    // cast to unsigned char.
    for (auto& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The address between the angle brackets of "MAIL FROM:<a@b>" or "RCPT TO:<a@b> ...".
std::string AngleAddress(const std::string& line)
{
    const size_t open = line.find('<');
    // Looks for '>' from the '<' onward, so an earlier '>' cannot give a negative length. "MAIL
    // FROM:<>" yields an empty string, the same as a line without brackets.
    const size_t close = line.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return std::string();
    return line.substr(open + 1, close - open - 1);
}

// One accepted connection that starts plain or with TLS and can switch to TLS on the way.
class SmtpConnection {
public:
    explicit SmtpConnection(int socket) : socket(socket) {}
    // Leaves the socket open: Serve closes it after this destructor has run, so the TLS goodbye
    // still has a descriptor to go out on.
    ~SmtpConnection()
    {
        if (ssl) {
            // OpenSSL forbids SSL_shutdown after a fatal error on the connection, so a failed
            // handshake, read or write skips it.
            if (!broken)
                SSL_shutdown(ssl);
            SSL_free(ssl);
        }
    }
    bool StartTls(SSL_CTX* context)
    {
        ssl = SSL_new(context);
        SSL_set_fd(ssl, socket);
        if (SSL_accept(ssl) != 1) {
            // OpenSSL's error queue belongs to the thread; emptying it keeps these entries from
            // being taken for the result of a later call.
            ERR_clear_error();
            broken = true;
            return false;
        }
        // Drops plain bytes that arrived behind STARTTLS, so they are not read as commands sent
        // under TLS.
        buffer.clear();
        return true;
    }
    bool Secure() const { return ssl != nullptr; }

    // One line without its CRLF; false when the peer is gone.
    bool ReadLine(std::string& line)
    {
        for (;;) {
            const size_t end = buffer.find("\r\n");
            // Text after the CRLF stays in the buffer for the next call, so several commands
            // arriving in one read come out one by one. A bare "\n" does not end a line.
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            // Gives up on a line once more than 1 MiB is buffered without a CRLF. The size is
            // tested before reading, so the buffer can pass the limit by up to one chunk.
            if (buffer.size() > (1u << 20) || !ReadMore())
                return false;
        }
    }
    // Sends the same text until the client leaves or the server ends.
    void SayForever(const std::string& text, const std::atomic<bool>& stopping)
    {
        // A send blocked on a client that does not read is woken when the server's destructor
        // shuts the socket down; SendAll then fails and the loop ends.
        while (!stopping && SendAll(text.data(), text.size())) {
        }
    }
    bool Say(const std::string& text)
    {
        const std::string line = text + "\r\n";
        return SendAll(line.data(), line.size());
    }

private:
    bool SendAll(const char* data, size_t length)
    {
        while (length > 0) {
            // send may take just part of the data, so the loop goes on with the rest. MSG_NOSIGNAL
            // turns a vanished peer into an error return; SSL_write has no such flag and relies on
            // the constructor ignoring SIGPIPE.
            long sent = ssl ? SSL_write(ssl, data, static_cast<int>(length)) : send(socket, data, length, MSG_NOSIGNAL);
            if (sent <= 0) {
                ERR_clear_error();
                broken = true;
                return false;
            }
            data += sent;
            length -= static_cast<size_t>(sent);
        }
        return true;
    }

    bool ReadMore()
    {
        char chunk[64 * 1024];
        long got = ssl ? SSL_read(ssl, chunk, sizeof chunk) : recv(socket, chunk, sizeof chunk, 0);
        // Zero means the peer closed in good order, below zero an error; both end the session the
        // same way.
        if (got <= 0) {
            ERR_clear_error();
            broken = true;
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }

    // Borrowed, not owned: Serve closes it.
    int socket;
    SSL* ssl = nullptr;
    bool broken = false;
    std::string buffer;
};

}  // namespace

LoopbackSmtpServer::LoopbackSmtpServer(Security security, Certificate certificate) : security(security)
{
    // Applies to the whole process, not just to this server.
    signal(SIGPIPE, SIG_IGN);
    if (security != Security::Plain) {
        const PeerCertificates& certificates = PeerCertificates::Get();
        const PeerCertificate& chosen = certificate == Certificate::WrongHost ? certificates.wrongHost
                                        : certificate == Certificate::Foreign ? certificates.foreign
                                                                              : certificates.loopback;
        tls = MakePeerTlsContext(chosen);
    }
    // The listener must exist before the thread starts, because Accept uses it at once.
    listener = ListenOnLoopback(port);
    acceptor = std::thread([this] { Accept(); });
}

LoopbackSmtpServer::~LoopbackSmtpServer()
{
    stopping = true;
    // Joined first, so that no new socket or session thread is added while the steps below walk
    // through those lists.
    acceptor.join();
    {
        // Shutting the sockets down wakes sessions blocked in a read or write. The lock is
        // released before the joins because Serve needs it to finish.
        std::lock_guard<std::mutex> guard(lock);
        for (int s : openSockets)
            shutdown(s, SHUT_RDWR);
    }
    for (auto& t : connections)
        t.join();
    close(listener);
    // Freed after the joins, since a session may use the context until its thread ends.
    if (tls)
        SSL_CTX_free(static_cast<SSL_CTX*>(tls));
}

void LoopbackSmtpServer::SetAccount(const std::string& login, const std::string& password)
{
    std::lock_guard<std::mutex> guard(lock);
    accountLogin = login;
    accountPassword = password;
}

void LoopbackSmtpServer::HoldGreeting(bool hold)
{
    std::lock_guard<std::mutex> guard(lock);
    greetingHeld = hold;
    // Wakes held sessions at once instead of at their next 50 ms poll.
    changed.notify_all();
}

size_t LoopbackSmtpServer::WaitingSessions() const
{
    std::lock_guard<std::mutex> guard(lock);
    return waitingSessions;
}

std::vector<SmtpPeerMessage> LoopbackSmtpServer::Messages() const
{
    return Copy(lock, messages);
}

std::vector<std::string> LoopbackSmtpServer::Commands() const
{
    return Copy(lock, commands);
}

// Compares the first word of each logged line, so "mail" matches "MAIL FROM:<a@b>". A line without
// a space is compared whole.
bool LoopbackSmtpServer::SawCommand(const std::string& verb) const
{
    const std::string wanted = Upper(verb);
    for (const std::string& line : Commands())
        if (Upper(line.substr(0, line.find(' '))) == wanted)
            return true;
    return false;
}

bool LoopbackSmtpServer::WaitForMessages(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(lock);
    // The condition is tested before waiting, so messages that came earlier count too. The count
    // runs from the server's start, as messages are not removed.
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return messages.size() >= count; });
}

void LoopbackSmtpServer::Accept()
{
    AcceptPeerClients(listener, stopping, lock, openSockets, connections, [this](int socket) { Serve(socket); });
}

void LoopbackSmtpServer::Serve(int socket)
{
    ServeSession(socket);
    // Removing and closing happen under one lock. Otherwise the destructor could shut down a
    // descriptor number that the system had already given to something else.
    std::lock_guard<std::mutex> guard(lock);
    openSockets.remove(socket);
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

void LoopbackSmtpServer::ServeSession(int socket)
{
    SmtpConnection connection(socket);
    auto log = [this](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        commands.push_back(line);
    };
    std::string login, password;
    {
        std::lock_guard<std::mutex> guard(lock);
        login = accountLogin;
        password = accountPassword;
    }
    // Read once, so a SetFault during a session affects later sessions, not this one.
    const Fault faultNow = fault;
    bool ok = true;
    if (faultNow == Fault::Silent) {
        // Reads and drops whatever comes until the client or the server gives up.
        std::string line;
        while (!stopping && connection.ReadLine(line)) {
        }
        ok = false;
    }
    if (ok) {
        std::unique_lock<std::mutex> guard(lock);
        // The lock is let go just while waiting, so WaitingSessions sees this count if the
        // greeting is held and does not see sessions that pass straight through.
        ++waitingSessions;
        // Polled, so that the server's end is noticed too.
        while (greetingHeld && !stopping)
            changed.wait_for(guard, std::chrono::milliseconds(50));
        --waitingSessions;
    }
    // Comes after the hold, so with implicit TLS a held session delays the handshake as well as
    // the greeting.
    if (ok && security == Security::ImplicitTls)
        ok = connection.StartTls(static_cast<SSL_CTX*>(tls));
    ok = ok && connection.Say(faultNow == Fault::WrongCodes ? "354 127.0.0.1 go ahead" : "220 127.0.0.1 loopback ESMTP");

    SmtpPeerMessage current;
    std::string signedIn;
    std::string line;
    while (ok && !stopping && connection.ReadLine(line)) {
        const std::string verb = Upper(line.substr(0, line.find(' ')));
        // Keeps credentials out of the log: in "AUTH PLAIN abc" the search from position 5 finds
        // the space at 10, leaving "AUTH PLAIN". Lines read inside AUTH and DATA do not pass
        // through here and are not logged.
        log(verb == "AUTH" ? line.substr(0, line.find(' ', 5)) : line);
        if (faultNow == Fault::NoReplyCodes) {
            ok = connection.Say("hello, this is no reply code");
            continue;
        }
        if ((verb == "EHLO" || verb == "HELO") && faultNow == Fault::EndlessReply) {
            connection.SayForever("250-127.0.0.1 and one more line\r\n", stopping);
            break;
        }
        if ((verb == "EHLO" || verb == "HELO") && faultNow == Fault::EndlessLine) {
            // The text has no CRLF, so the repeated sends join into one reply line that does not
            // end.
            connection.SayForever("250-" + std::string(64 * 1024, 'x'), stopping);
            break;
        }
        if (verb == "EHLO" || verb == "HELO") {
            std::string reply = "250-127.0.0.1\r\n";
            if (security == Security::StartTls && !connection.Secure())
                reply += "250-STARTTLS\r\n";
            if (!login.empty())
                reply += "250-AUTH PLAIN LOGIN\r\n";
            // A space after the code, instead of a hyphen, marks the last line of a multi-line
            // reply.
            reply += "250 8BITMIME";
            ok = connection.Say(reply);
        } else if (verb == "STARTTLS" && security == Security::StartTls && !connection.Secure()) {
            // The 220 must leave in plain text before the handshake, as the client waits for it
            // before starting TLS.
            ok = connection.Say("220 go ahead") && connection.StartTls(static_cast<SSL_CTX*>(tls));
        } else if (verb == "AUTH" && !login.empty()) {
            const std::string rest = line.size() > 5 ? line.substr(5) : std::string();
            const std::string mechanism = Upper(rest.substr(0, rest.find(' ')));
            std::string user, secret;
            if (mechanism == "PLAIN") {
                std::string initial = rest.find(' ') != std::string::npos ? rest.substr(rest.find(' ') + 1) : "";
                if (initial.empty()) {
                    // Without an initial response on the AUTH line, an empty challenge asks for it
                    // on a line of its own.
                    ok = connection.Say("334 ") && connection.ReadLine(initial);
                }
                const std::string decoded = DecodeBase64(initial);
                // The decoded text is an identity, NUL, the user, NUL, the password. For
                // "\0jane\0pw" first is 0 and second is 5, giving "jane" and "pw". With fewer than
                // two NULs user stays empty, which cannot match because this branch requires a
                // non-empty login.
                const size_t first = decoded.find('\0');
                const size_t second = first == std::string::npos ? first : decoded.find('\0', first + 1);
                if (second != std::string::npos) {
                    user = decoded.substr(first + 1, second - first - 1);
                    secret = decoded.substr(second + 1);
                }
            } else if (mechanism == "LOGIN") {
                std::string a, b;
                std::string initial = rest.find(' ') != std::string::npos ? rest.substr(rest.find(' ') + 1) : "";
                // LOGIN asks for name and password in two rounds; a name already given on the AUTH
                // line skips the first.
                if (initial.empty())
                    ok = connection.Say("334 VXNlcm5hbWU6") && connection.ReadLine(a);
                else
                    a = initial;
                ok = ok && connection.Say("334 UGFzc3dvcmQ6") && connection.ReadLine(b);
                user = DecodeBase64(a);
                secret = DecodeBase64(b);
            }
            if (!ok)
                break;
            if (faultNow != Fault::RefuseLogin && user == login && secret == password) {
                signedIn = user;
                ok = connection.Say("235 2.7.0 Authentication successful");
            } else {
                ok = connection.Say("535 5.7.8 Authentication credentials invalid");
            }
        } else if (verb == "MAIL") {
            if (!login.empty() && signedIn.empty()) {
                ok = connection.Say("530 5.7.0 Authentication required");
                continue;
            }
            // A new MAIL starts a fresh envelope and forgets earlier recipients.
            current = SmtpPeerMessage();
            current.mailFrom = AngleAddress(line);
            ok = connection.Say("250 OK");
        } else if (verb == "RCPT") {
            if (faultNow == Fault::RefuseRecipient) {
                ok = connection.Say("550 5.1.1 No such user");
            } else {
                current.recipients.push_back(AngleAddress(line));
                ok = connection.Say("250 OK");
            }
        } else if (verb == "DATA") {
            // Also reached when RefuseRecipient turned down each RCPT, since those addresses are
            // not stored.
            if (current.recipients.empty()) {
                ok = connection.Say("554 No valid recipients");
                continue;
            }
            ok = connection.Say("354 End data with <CR><LF>.<CR><LF>");
            std::string data, dataLine;
            bool ended = false;
            while (ok && connection.ReadLine(dataLine)) {
                // Checked after a line has arrived, so the connection ends with the message under
                // way and no reply sent.
                if (faultNow == Fault::DropInData) {
                    ok = false;
                    break;
                }
                if (dataLine == ".") {
                    ended = true;
                    break;
                }
                // Undoes SMTP dot stuffing: "..x" becomes ".x". It must follow the test for the
                // lone "." or a stuffed ".." would be taken for the end.
                if (!dataLine.empty() && dataLine[0] == '.')
                    dataLine.erase(0, 1);
                data += dataLine + "\r\n";
            }
            // A message cut off before its final "." is not recorded.
            if (!ok || !ended)
                break;
            if (faultNow == Fault::StallAfterData) {
                // Takes everything and never answers, until the client gives up.
                while (!stopping && connection.ReadLine(dataLine)) {
                }
                break;
            }
            current.data = data;
            current.tls = connection.Secure();
            current.login = signedIn;
            {
                // Stored before the 250 goes out, so a client that has seen the reply can count on
                // Messages() holding the message.
                std::lock_guard<std::mutex> guard(lock);
                messages.push_back(current);
            }
            changed.notify_all();
            ok = connection.Say("250 OK queued");
        } else if (verb == "RSET" || verb == "NOOP") {
            ok = connection.Say("250 OK");
        } else if (verb == "QUIT") {
            connection.Say("221 Bye");
            break;
        } else {
            ok = connection.Say("502 Command not implemented");
        }
    }
}
