/*
 * Checks, builds and sends one mail message over SMTP with libcurl. SendSmtpMail first validates
 * the account, subject, recipients and attached files, so a bad input fails before any connection
 * is made. It then sets up the curl handle, writes the headers and MIME parts into a
 * MimeMessageStream in sending order, and lets curl_easy_perform pull the bytes through
 * ReadMessage while AskCancelled is polled. Failures end in Fail, with ReasonOf turning curl's
 * code into a sentence. The header helpers keep lines and encoded words within their length
 * limits.
 */
#include "platform/mail/SmtpMail.h"

#include "platform/mail/MimeMessageStream.h"

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64 with padding and no line breaks, as encoded words need it; three bytes become
// four characters.
std::string Base64(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two bytes are left over. "Ma" gives "TWE=", and "M" alone gives "TQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strips blanks and tabs only; SplitRecipients has refused line breaks before it calls this.
std::string Trim(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The name is pasted into the URL, where a "/", "@", ":" or "?" would change what the URL means.
// This also refuses IPv6 literals, which need colons.
bool IsPlainHostName(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text after the last dot, so "scan.tar.GZ" gives "gz"; without a dot the result is empty.
std::string LowerExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Judged by the name alone, without looking at the content; an unknown extension falls back to the
// generic binary type.
const char* TypeOfFile(const std::string& name)
{
    const std::string ext = LowerExtension(name);
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "png")
        return "image/png";
    if (ext == "gif")
        return "image/gif";
    if (ext == "bmp")
        return "image/bmp";
    if (ext == "tif" || ext == "tiff")
        return "image/tiff";
    return "application/octet-stream";
}

// The file-name parameter of an attachment: quoted when the name is printable ASCII, else in the
// UTF-8 form of RFC 2231. Quotes, backslashes and control characters would end or break the quoted form.
std::string FileNameParameter(const std::string& name)
{
    // One byte of 0x80 or above is enough to switch the whole name to the percent-encoded form.
    bool ascii = true;
    for (char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string out;
    if (ascii) {
        for (char c : name)
            out += (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || c == 0x7f) ? '_' : c;
        return "filename=\"" + out + "\"";
    }
    static const char hex[] = "0123456789ABCDEF";
    for (char c : name) {
        // Unsigned, so that the shift below gives a table index from 0 to 15. The two bytes of
        // "é", 0xC3 and 0xA9, become "%C3%A9". A "%", "'" or "*" in the name is escaped too, as
        // these have a meaning in this form.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || strchr("!#$&+-.^_`|~", c))
            out += c;
        else
            out += {'%', hex[u >> 4], hex[u & 15]};
    }
    return "filename*=UTF-8''" + out;
}

// A boundary that neither base64 nor quoted-printable text can contain ("=_" never appears in either).
std::string NewBoundary()
{
    // Separates messages built by one process within the same second, where time and process id
    // are equal; atomic because sends may run in several threads.
    static std::atomic<unsigned> counter{0};
    char text[64];
    snprintf(text, sizeof text, "=_vyn_%lx_%x_%x", static_cast<unsigned long>(time(nullptr)),
             static_cast<unsigned>(getpid()), counter++);
    return text;
}

// Larger than libcurl's default, so the encrypted records are fewer and the callback runs less often.
constexpr long kUploadBufferBytes = 512 * 1024;

// libcurl takes a return of 0 as the regular end of the upload, so a zero from Read is checked
// against FailedFile before it is passed on.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* stream)
{
    auto* message = static_cast<MimeMessageStream*>(stream);
    const size_t got = message->Read(buffer, size * count);
    // A file that fails half way must not end the message as if it were complete.
    return got == 0 && !message->FailedFile().empty() ? CURL_READFUNC_ABORT : got;
}

// RFC 5322 date in UTC, independent of the locale.
std::string MailDate()
{
    // Fixed English names, since the mail format demands them whatever the user's language is.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time(nullptr);
    struct tm utc;
    // The reentrant form fills the local struct instead of a buffer shared between threads.
    gmtime_r(&now, &utc);
    char text[64];
    // tm_mon counts from 0 and so indexes the table directly, while tm_year counts from 1900 and
    // needs the addition.
    snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday], utc.tm_mday,
             months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Makes every line end a CRLF, whether it was "\r\n", a lone "\r" or a lone "\n". "a\r\n\nb"
// becomes "a\r\n\r\nb", so the empty line survives.
std::string CrLfLines(const std::string& text)
{
    std::string out;
    // Room for one added byte per 40 characters; a text with more line breaks just makes the
    // string grow.
    out.reserve(text.size() + text.size() / 40);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // Skips the "\n" of a pair, which would otherwise count as a second line end.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// A readable sentence for a curl error, followed in brackets by curl's own detail or, if that is
// empty, by a server code of 400 or more.
std::string ReasonOf(CURLcode code, const char* detail, long response)
{
    std::string reason;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        reason = "The mail server's name could not be found.";
        break;
    case CURLE_COULDNT_CONNECT:
        reason = "The mail server could not be reached.";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        reason = "The mail server did not answer in time.";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        reason = "The mail server's certificate could not be verified.";
        break;
    case CURLE_SSL_CONNECT_ERROR:
        reason = "A secure connection to the mail server could not be made.";
        break;
    case CURLE_USE_SSL_FAILED:
        reason = "The mail server does not offer a secure connection.";
        break;
    case CURLE_LOGIN_DENIED:
        reason = "The mail server refused the login.";
        break;
    case CURLE_WEIRD_SERVER_REPLY:
        reason = "The mail server's answer is not SMTP.";
        break;
    case CURLE_READ_ERROR:
        reason = "An attached file could not be read.";
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // The same curl codes occur for a refusal and for a broken connection. The last SMTP reply
        // decides: 400 and above is an error reply, so 550 reads as a refusal and 0 or 250 as a
        // lost connection.
        reason = response >= 400 ? "The mail server refused the message." : "The connection to the mail server was lost.";
        break;
    default:
        reason = "The message could not be sent.";
        break;
    }
    if (detail && *detail)
        reason += std::string(" (") + detail + ")";
    else if (response >= 400)
        reason += " (" + std::to_string(response) + ")";
    return reason;
}

// Global initialisation is not thread-safe in every libcurl build, so call_once makes concurrent
// first sends wait for a single call.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Deleters for unique_ptr, so that each early return in SendSmtpMail still releases the handle and
// the list.
struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Without a write callback libcurl prints received data to stdout. The full size must be returned,
// as a smaller count is treated as a write error.
size_t DiscardOutput(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero return makes curl_easy_perform stop with CURLE_ABORTED_BY_CALLBACK. The function is
// called without a check, so it must not be an empty std::function.
int AskCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* ask = static_cast<const std::function<bool()>*>(cancelled);
    return (*ask)() ? 1 : 0;
}

bool HasControlCharacter(const std::string& text)
{
    // Without the cast, UTF-8 bytes would be negative where char is signed and would count as
    // control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Returns false in every case, so a check can store its reason and leave in one statement; a null
// `error` drops the text.
bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

}  // namespace

bool IsPlainMailAddress(const std::string& address)
{
    if (address.size() < 3 || address.size() > 254)
        return false;
    const size_t at = address.find('@');
    // Exactly one "@", with text on both sides. The domain is therefore not empty when front() and
    // back() are called below.
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    for (char c : address) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
        // These characters separate, quote or group addresses in a header, or close the "<...>" of
        // an SMTP command.
        if (std::string("<>()[],;:\"\\").find(c) != std::string::npos)
            return false;
    }
    const std::string domain = address.substr(at + 1);
    return domain.find('.') != std::string::npos && domain.front() != '.' && domain.back() != '.';
}

// All or nothing: one invalid address empties the whole result. Empty pieces between separators
// are skipped, and duplicates are kept. On success *error is left untouched.
std::vector<std::string> SplitRecipients(const std::string& text, std::string* error)
{
    std::vector<std::string> addresses;
    if (HasLineBreak(text)) {
        if (error)
            *error = "A recipient address contains a line break.";
        return {};
    }
    size_t start = 0;
    // With "<=" a text ending in a separator gets one last, empty piece, which is skipped. The
    // step past `end` then moves `start` beyond the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string one = Trim(text.substr(start, end - start));
        if (!one.empty()) {
            if (!IsPlainMailAddress(one)) {
                if (error)
                    *error = "\"" + one + "\" is not a valid e-mail address.";
                return {};
            }
            addresses.push_back(one);
        }
        start = end + 1;
    }
    if (addresses.empty() && error)
        *error = "No recipient address was given.";
    return addresses;
}

namespace {

// Line length without the CRLF, as RFC 5322 recommends.
constexpr size_t kHeaderLine = 78;
// The longest encoded word RFC 2047 allows, frame included.
constexpr size_t kEncodedWord = 75;
const char kWordStart[] = "=?UTF-8?B?";
// sizeof counts the terminating zero, hence the -1: 10 characters at the start and 2 at the end
// make 12.
constexpr size_t kWordFrame = sizeof kWordStart - 1 + 2;  // "=?UTF-8?B?" and "?="

bool IsPlainHeaderText(const std::string& utf8)
{
    for (char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e)
            return false;
    }
    // Printable text holding "=?" is not plain, because a mail reader could take it for an encoded
    // word and decode it.
    return utf8.find("=?") == std::string::npos;
}

// The bytes of the text from `at` that fit an encoded word of at most `room` characters, never
// splitting a UTF-8 sequence (at least one byte, so that the words always move on).
size_t EncodedWordBytes(const std::string& utf8, size_t at, size_t room)
{
    // Whole Base64 groups only: a room of 75 leaves 63 characters, which is 15 groups or 45 bytes.
    const size_t most = room > kWordFrame ? (room - kWordFrame) / 4 * 3 : 0;
    size_t end = at + most < utf8.size() ? at + most : utf8.size();
    // If the first byte left out is a continuation byte (10xxxxxx), the cut lies inside a sequence
    // and moves back to its start. It stops one byte after `at`, so malformed text cannot stall
    // the caller.
    while (end < utf8.size() && end > at + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return end > at ? end - at : 1;
}

// Encoded words appended to a header whose current line holds `line` characters: each fills the line's
// rest or starts a new one.
void AppendEncodedWords(std::string& out, size_t line, const std::string& utf8)
{
    // The least room worth a word: its frame and two groups of four, room for any UTF-8 sequence.
    constexpr size_t kLeast = kWordFrame + 8;
    for (size_t at = 0; at < utf8.size();) {
        // A word after another on the same line needs a blank before it.
        const size_t separator = out.back() == ' ' ? 0 : 1;
        // After "Subject: " 9 characters are used and 69 are left: 42 bytes fit, the word takes 68
        // characters and the line stands at 77. The next word finds no room and opens a new line.
        size_t room = line + separator < kHeaderLine ? kHeaderLine - line - separator : 0;
        if (room > kEncodedWord)
            room = kEncodedWord;
        if (room < kLeast) {
            // The blank after the CRLF marks the line as a continuation of the header; it is the
            // one character `line` starts with.
            out += "\r\n ";
            line = 1;
            room = kEncodedWord;
        } else if (separator) {
            out += ' ';
            ++line;
        }
        const size_t bytes = EncodedWordBytes(utf8, at, room);
        const std::string word = kWordStart + Base64(utf8.substr(at, bytes)) + "?=";
        out += word;
        line += word.size();
        at += bytes;
    }
}

// Printable ASCII folded before blanks into lines of at most kHeaderLine; false when some piece between
// fold points does not fit a line or a continued line would hold blanks only.
bool FoldPlainText(std::string& out, size_t line, const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        // A piece: its leading blanks and the word after them.
        size_t end = text.find_first_not_of(' ', at);
        if (end == std::string::npos) {
            end = text.size();
        } else {
            end = text.find(' ', end);
            if (end == std::string::npos)
                end = text.size();
        }
        const size_t length = end - at;
        // True only for trailing blanks at the end of the text, where the search finds nothing and
        // npos is beyond `end`.
        const bool blanksOnly = text.find_first_not_of(' ', at) >= end;
        // With 70 characters on the line, " quarterly" (10) would make 80, so it moves to the next
        // line.
        if (line + length > kHeaderLine) {
            // The first piece cannot be moved down, as it need not start with the blank a
            // continued line requires.
            if (at == 0 || blanksOnly || length > kHeaderLine)
                return false;
            out += "\r\n";
            // Zero, not one: the piece brings its own leading blank, which is part of `length`.
            line = 0;
        }
        out.append(text, at, length);
        line += length;
        at = end;
    }
    return true;
}

}  // namespace

// Gives one unfolded line with blanks between the words; readers drop the blanks between adjacent
// encoded words, so the text joins up again.
std::string EncodeHeaderText(const std::string& utf8)
{
    if (IsPlainHeaderText(utf8))
        return utf8;
    // Words of at most 45 bytes (60 Base64 characters), never splitting a UTF-8 sequence.
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const size_t bytes = EncodedWordBytes(utf8, at, kWordFrame + 60);
        if (!out.empty())
            out += ' ';
        out += kWordStart + Base64(utf8.substr(at, bytes)) + "?=";
        at += bytes;
    }
    return out;
}

std::string FoldedHeaderField(const std::string& name, const std::string& utf8)
{
    const std::string start = name + ": ";
    if (IsPlainHeaderText(utf8)) {
        // Folding works on a copy, because a failed attempt leaves partial lines behind; the
        // encoded form then starts afresh from the name.
        std::string folded = start;
        if (FoldPlainText(folded, start.size(), utf8))
            return folded;
    }
    std::string out = start;
    AppendEncodedWords(out, start.size(), utf8);
    return out;
}

// Runs the full version with a question that is never answered with yes.
bool SendSmtpMail(const SmtpAccount& account, const MailMessage& message, std::string* error)
{
    return SendSmtpMail(account, message, error, [] { return false; });
}

bool SendSmtpMail(const SmtpAccount& account, const MailMessage& message, std::string* error,
                  const std::function<bool()>& cancelled)
{
    const std::string& sender = account.sender.empty() ? account.login : account.sender;
    if (!IsPlainHostName(account.server))
        return Fail(error, "The mail server name \"" + account.server + "\" is not valid.");
    if (account.port < 1 || account.port > 65535)
        return Fail(error, "The mail server port " + std::to_string(account.port) + " is not valid.");
    if (!sender.empty() && !IsPlainMailAddress(sender))
        return Fail(error, "The sender address \"" + sender + "\" is not valid.");
    if (HasControlCharacter(account.login))
        return Fail(error, "The login must not contain control characters.");
    // Checked here so that a missing password is reported as such and not as a login the server
    // refused.
    if (account.authenticate && (account.login.empty() || account.password.empty()))
        return Fail(error, "This mail server needs a login and a password.");
    if (HasLineBreak(message.subject))
        return Fail(error, "The subject must be a single line.");
    std::string reason;
    const std::vector<std::string> recipients = SplitRecipients(message.recipients, &reason);
    if (recipients.empty())
        return Fail(error, reason);
    // Opened and closed only to report an unreadable file before connecting. A file can still fail
    // later, during the transfer, which the FailedFile check after the transfer covers.
    for (const std::string& path : message.attachments) {
        FILE* file = fopen(path.c_str(), "rb");
        if (!file)
            return Fail(error, "The attached file \"" + BaseName(path) + "\" cannot be read.");
        fclose(file);
    }

    InitCurlOnce();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        return Fail(error, "The mail library could not be started.");
    CURL* c = curl.get();

    const bool implicitTls = account.security == SmtpSecurity::ImplicitTls;
    const std::string url =
        std::string(implicitTls ? "smtps://" : "smtp://") + account.server + ":" + std::to_string(account.port);
    // libcurl copies string options, so the c_str() values need not outlive the call. The
    // recipient list, callback data and error buffer are kept as pointers and must live until
    // curl_easy_perform returns.
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail if the server offers no STARTTLS, instead of going on
    // unencrypted. Only security None without a login skips this.
    if (!implicitTls && (account.security == SmtpSecurity::StartTls || account.authenticate))
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names this host; checking the chain alone would
    // accept a valid certificate of another host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account.caBundle.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, account.caBundle.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, account.connectTimeoutSeconds);
    // Less than one byte per second over the stall time ends the transfer, so a slow but moving
    // upload is left alone.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, account.stallTimeoutSeconds);
    // A reply awaited (the one to the message's end above all) is a stall too: libcurl's own wait is 120 s.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, account.stallTimeoutSeconds);
    if (account.totalTimeoutSeconds > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, account.totalTimeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AskCancelled);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(&cancelled)));
    // Progress reports are off by default, and AskCancelled would then never be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DiscardOutput);
    // Without authentication the login is not given to libcurl, though it may still serve as the
    // sender address.
    if (account.authenticate) {
        curl_easy_setopt(c, CURLOPT_USERNAME, account.login.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    }
    const std::string from = "<" + sender + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    std::unique_ptr<curl_slist, ListFree> envelope;
    for (const std::string& to : recipients)
        envelope.reset(curl_slist_append(envelope.release(), ("<" + to + ">").c_str()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, envelope.get());

    std::string toHeader = "To: ";
    for (size_t i = 0; i < recipients.size(); ++i)
        toHeader += (i ? ", " : "") + recipients[i];
    MimeMessageStream stream;
    const std::string boundary = NewBoundary();
    // The empty line after the boundary parameter ends the message headers; what follows is the
    // first part with headers of its own.
    std::string head = MailDate() + "\r\nFrom: " + sender + "\r\nReply-To: " + sender + "\r\n" +
                       toHeader + "\r\n" + FoldedHeaderField("Subject", message.subject) +
                       "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary +
                       "\"\r\n\r\n--" + boundary +
                       "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable"
                       "\r\n\r\n";
    // Line ends are unified before the encoding, so the encoder meets only CRLF.
    head += EncodeQuotedPrintable(CrLfLines(message.body));
    stream.AddText(std::move(head));
    for (const std::string& path : message.attachments) {
        const std::string name = BaseName(path);
        // The CRLF before "--" belongs to the boundary and not to the part before it, so it adds
        // nothing to the text or file above.
        stream.AddText("\r\n--" + boundary + "\r\nContent-Type: " + TypeOfFile(name) +
                       "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
                       FileNameParameter(name) + "\r\n\r\n");
        stream.AddFile(path);
    }
    // The "--" after the boundary closes the whole message; without it a reader may take the mail
    // for cut off.
    stream.AddText("\r\n--" + boundary + "--\r\n");
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &stream);
    // Upload mode is what makes libcurl send a message, taking its data from ReadMessage.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);

    // Starts empty, so that ReasonOf can tell whether libcurl wrote a detail.
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK)
        return true;
    // Must come before the cancel check: ReadMessage's abort also yields CURLE_ABORTED_BY_CALLBACK
    // and would otherwise be reported as a cancellation.
    if (!stream.FailedFile().empty())
        return Fail(error, "The attached file \"" + BaseName(stream.FailedFile()) + "\" cannot be read.");
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return Fail(error, "The sending was cancelled.");
    // The last reply code received from the server, or 0 if there was none.
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    return Fail(error, ReasonOf(result, detail, response));
}
