// Sending one message with attached files through an SMTP server over libcurl: implicit TLS (smtps://) or
// STARTTLS, TLS always before a login, certificates and host names checked.
// The message is built here (multipart/mixed, a text part and one base64 part per file), so every address
// and the subject are checked first: nothing typed by the user can add a header or an SMTP command.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum class SmtpSecurity { None, StartTls, ImplicitTls };

struct SmtpAccount {
    std::string server;
    int port = 25;
    // None is raised to StartTls when there is a login: a password never crosses the wire in clear.
    SmtpSecurity security = SmtpSecurity::None;
    bool authenticate = false;
    std::string login;   // the name the server knows the account by
    std::string sender;  // the From address; empty: the login, which is then an address
    std::string password;
    std::string caBundle;  // PEM file to trust instead of the system's; empty for the system's
    long connectTimeoutSeconds = 60;
    long stallTimeoutSeconds = 60;
    long totalTimeoutSeconds = 0;  // the whole exchange, attachments included; 0 for no limit
};

struct MailMessage {
    std::string recipients;  // as typed: addresses separated by "," or ";"
    std::string subject;     // UTF-8
    std::string body;        // UTF-8, lines separated by "\n" or "\r\n"
    std::vector<std::string> attachments;  // file paths; each is sent under its own file name
};

// The addresses of a typed recipient list, or an empty list with the reason in *error.
std::vector<std::string> SplitRecipients(const std::string& text, std::string* error);
// One plain address "local@domain.tld": no blanks, control characters or the characters that would make it
// something else in a header or an SMTP command.
bool IsPlainMailAddress(const std::string& address);
// The text as a header value: unchanged when it is printable ASCII, else RFC 2047 "=?UTF-8?B?...?=" words.
std::string EncodeHeaderText(const std::string& utf8);
// "<name>: <text>" as header lines of at most 78 characters (without CRLF), continued lines starting with
// a blank: printable ASCII folded before its blanks, other text (or ASCII that cannot be folded so) as
// encoded words of at most 75 characters, one or more to a line. No CRLF after the last line.
std::string FoldedHeaderField(const std::string& name, const std::string& utf8);

// True once the server has taken the message; otherwise false with a readable reason in *error. The
// password goes only to the server, after TLS.
bool SendSmtpMail(const SmtpAccount& account, const MailMessage& message, std::string* error);
// The same, asking `cancelled` about once a second and while data flows; a true answer ends the attempt.
bool SendSmtpMail(const SmtpAccount& account, const MailMessage& message, std::string* error,
                  const std::function<bool()>& cancelled);
