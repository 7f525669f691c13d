// An SMTP server on 127.0.0.1 (port chosen by the system) for the mail tests: plain, STARTTLS or implicit
// TLS with one of the test certificates, AUTH PLAIN and LOGIN for one account, and on demand a refused
// login, a refused recipient, a connection dropped inside DATA or a server that never says a word, the
// hostile replies of a broken or malicious server (a multi-line reply without end, a reply line without
// end, replies without a reply code or with codes out of place, a server that takes the whole message and never answers), and a
// greeting held back until the test lets it go (a slow server whose pace the test sets). It
// keeps every message it took with its envelope and whether TLS and a login were used, and every command
// line it saw (the AUTH lines reduced to their mechanism).
#pragma once
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

struct SmtpPeerMessage {
    std::string mailFrom;  // inside the angle brackets
    std::vector<std::string> recipients;
    std::string data;  // the message as received, dots unstuffed, without the final "."
    bool tls = false;
    std::string login;  // the account name of a successful AUTH, empty without
};

class LoopbackSmtpServer {
public:
    enum class Security { Plain, StartTls, ImplicitTls };
    enum class Fault {
        None, RefuseLogin, RefuseRecipient, DropInData, Silent,
        EndlessReply, EndlessLine, NoReplyCodes, WrongCodes, StallAfterData
    };
    using Certificate = LoopbackHttpsServer::Certificate;

    explicit LoopbackSmtpServer(Security security, Certificate certificate = Certificate::Loopback);
    ~LoopbackSmtpServer();
    LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
    LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

    int Port() const { return port; }
    // AUTH is offered (also without TLS, so that a client's refusal to log in over plain text shows) and
    // required before MAIL once an account is set.
    void SetAccount(const std::string& login, const std::string& password);
    void SetFault(Fault fault) { this->fault = fault; }
    // While held, every new session waits before its greeting; releasing lets the waiting ones go on.
    void HoldGreeting(bool hold);
    // Sessions that have connected and wait for a held greeting.
    size_t WaitingSessions() const;

    std::vector<SmtpPeerMessage> Messages() const;
    std::vector<std::string> Commands() const;
    bool SawCommand(const std::string& verb) const;  // e.g. "AUTH", "STARTTLS", any letter case
    bool WaitForMessages(size_t count, int timeoutMs = 60000) const;

private:
    void Accept();
    void Serve(int socket);
    void ServeSession(int socket);

    Security security;
    void* tls = nullptr;  // SSL_CTX
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<Fault> fault{Fault::None};

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::string accountLogin, accountPassword;
    std::vector<SmtpPeerMessage> messages;
    std::vector<std::string> commands;
    bool greetingHeld = false;
    size_t waitingSessions = 0;
    std::list<int> openSockets;
    std::list<std::thread> connections;
    std::thread acceptor;
};
