// Sending through a real SMTP server on the loopback: what arrives is read back with Python's email
// package, and every refusal is checked to happen before anything secret leaves.
#include "platform/mail/SmtpMail.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/peers/LoopbackSmtpServer.h"
#include "tests/peers/MailMessageReader.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/WaitUntil.h"

namespace {

using Security = LoopbackSmtpServer::Security;
using Fault = LoopbackSmtpServer::Fault;

const char kLogin[] = "ann@example.com";
const char kPassword[] = "s3cret pass";

// Account that reaches the test's own server and trusts its certificate authority. The login is
// filled in even without authentication, because it serves as the sender address while sender is
// empty. Tests change single fields afterwards.
SmtpAccount AccountFor(const LoopbackSmtpServer& server, SmtpSecurity security, bool authenticate)
{
    SmtpAccount account;
    account.server = "127.0.0.1";
    account.port = server.Port();
    account.security = security;
    account.authenticate = authenticate;
    account.login = kLogin;
    account.password = authenticate ? kPassword : "";
    account.caBundle = LoopbackHttpsServer::CaFile();
    account.connectTimeoutSeconds = 5;
    account.stallTimeoutSeconds = 5;
    return account;
}

// The size shifts the byte pattern, so the differently sized files of one message start
// differently: size 10 gives 10, 141, 16. From 256 bytes on every byte value occurs, CR, LF and
// zero among them.
std::string WriteFile(const TempFolder& folder, const std::string& name, size_t size)
{
    const std::string path = folder.file(name);
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i)
        out.put(static_cast<char>((i * 131 + size) & 0xff));
    return path;
}

TEST(SmtpMailTest, StartTlsWithLoginDeliversTheWholeMessage)
{
    TempFolder folder;
    LoopbackSmtpServer server(Security::StartTls);
    server.SetAccount(kLogin, kPassword);
    MailMessage message;
    // One typed list has two uses: each address becomes a recipient of its own in the SMTP
    // dialogue, and the To header shows them joined by commas.
    message.recipients = "bob@example.org; carol@example.net";
    message.subject = "Ferien am Bodensee \xC3\xBC\xC3\xA4 \xE2\x82\xAC";
    // A line with a single dot ends the data in SMTP, so leading dots are doubled on the way and
    // reduced by the receiver. The last line would lose its dot if the doubling were left out.
    message.body = "line one\nline two with . dot\n.leading dot";
    const std::vector<std::string> files = {WriteFile(folder, "one.jpg", 3000), WriteFile(folder, "my photo 2.JPG", 10),
                                            WriteFile(folder, "three.png", 70000)};
    message.attachments = files;

    std::string error;
    ASSERT_TRUE(SendSmtpMail(AccountFor(server, SmtpSecurity::StartTls, true), message, &error)) << error;
    // Waits before indexing, since element 0 of an empty list must not be touched.
    ASSERT_TRUE(server.WaitForMessages(1));
    const SmtpPeerMessage got = server.Messages()[0];
    EXPECT_TRUE(got.tls);
    // No sender was set, so the login stands in as the address in MAIL FROM, From and Reply-To.
    EXPECT_EQ(got.login, kLogin);
    EXPECT_EQ(got.mailFrom, kLogin);
    EXPECT_EQ(got.recipients, (std::vector<std::string>{"bob@example.org", "carol@example.net"}));

    const ReadMail mail = ReadMailMessage(got.data);
    ASSERT_TRUE(mail.parsed);
    EXPECT_EQ(mail.from, kLogin);
    EXPECT_EQ(mail.replyTo, kLogin);
    EXPECT_EQ(mail.to, "bob@example.org, carol@example.net");
    EXPECT_EQ(mail.subject, message.subject);
    EXPECT_EQ(mail.contentType, "multipart/mixed");
    EXPECT_EQ(mail.body, "line one\nline two with . dot\n.leading dot");
    ASSERT_EQ(mail.attachments.size(), 3u);
    const char* names[] = {"one.jpg", "my photo 2.JPG", "three.png"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mail.attachments[i].fileName, names[i]);
        // Compares digests of the decoded attachment and of the file on disk, so one changed, lost
        // or added byte is enough to fail.
        EXPECT_EQ(mail.attachments[i].sha256, FileSha256(files[i])) << names[i];
    }
    EXPECT_EQ(mail.attachments[0].contentType, "image/jpeg");
    EXPECT_EQ(mail.attachments[2].contentType, "image/png");
}

TEST(SmtpMailTest, ImplicitTlsAndPlainServersTakeTheMessage)
{
    struct Case {
        Security server;
        SmtpSecurity client;
        bool login;
        bool expectTls;
    } cases[] = {
        {Security::ImplicitTls, SmtpSecurity::ImplicitTls, true, true},
        {Security::Plain, SmtpSecurity::None, false, false},
        {Security::StartTls, SmtpSecurity::StartTls, false, true},
    };
    // The third case uses TLS without a login: encryption follows the chosen security and does not
    // depend on authentication.
    for (const Case& c : cases) {
        LoopbackSmtpServer server(c.server);
        if (c.login)
            server.SetAccount(kLogin, kPassword);
        // Only a recipient is set. Empty subject, empty text and no attachment still have to make
        // a message that can be parsed.
        MailMessage message;
        message.recipients = "bob@example.org";
        std::string error;
        ASSERT_TRUE(SendSmtpMail(AccountFor(server, c.client, c.login), message, &error)) << error;
        ASSERT_TRUE(server.WaitForMessages(1));
        EXPECT_EQ(server.Messages()[0].tls, c.expectTls);
        // Checks both ways: AUTH has to appear when a login is asked for and must be absent
        // otherwise.
        EXPECT_EQ(server.SawCommand("AUTH"), c.login);
        const ReadMail mail = ReadMailMessage(server.Messages()[0].data);
        EXPECT_EQ(mail.subject, "");
        EXPECT_EQ(mail.body, "");
    }
}

// A server account whose name is not the sender's address: the login goes to AUTH, the address to
// MAIL FROM and the headers.
TEST(SmtpMailTest, TheLoginAndTheSenderAddressAreKeptApart)
{
    LoopbackSmtpServer server(Security::StartTls);
    server.SetAccount("ann-smtp-7", kPassword);
    SmtpAccount account = AccountFor(server, SmtpSecurity::StartTls, true);
    account.login = "ann-smtp-7";
    account.sender = "ann@example.com";
    MailMessage message;
    message.recipients = "bob@example.org";
    std::string error;
    ASSERT_TRUE(SendSmtpMail(account, message, &error)) << error;
    ASSERT_TRUE(server.WaitForMessages(1));
    const SmtpPeerMessage got = server.Messages()[0];
    EXPECT_EQ(got.login, "ann-smtp-7");
    EXPECT_EQ(got.mailFrom, "ann@example.com");
    const ReadMail mail = ReadMailMessage(got.data);
    EXPECT_EQ(mail.from, "ann@example.com");
    EXPECT_EQ(mail.replyTo, "ann@example.com");

    // The same account has just delivered a message, so only the line break in the login can cause
    // this refusal.
    account.login = "ann\r\nRSET";
    EXPECT_FALSE(SendSmtpMail(account, message, &error));
    EXPECT_NE(error.find("control characters"), std::string::npos) << error;
}

// A server that keeps the client waiting: asked to stop, the send ends at once and says why; the
// overall limit ends it too.
TEST(SmtpMailTest, ASendThatWaitsEndsOnCancelOrAtItsTimeLimit)
{
    for (const bool byLimit : {false, true}) {
        LoopbackSmtpServer server(Security::StartTls);
        server.HoldGreeting(true);
        SmtpAccount account = AccountFor(server, SmtpSecurity::StartTls, false);
        // Far above the overall limit of one second, so in that round the stall limit cannot be
        // what ends the wait.
        account.stallTimeoutSeconds = 120;
        if (byLimit)
            account.totalTimeoutSeconds = 1;
        MailMessage message;
        message.recipients = "bob@example.org";
        // Atomic, because the sending thread polls it through the callback while the test thread
        // sets it.
        std::atomic<bool> stop{false};
        std::string error;
        // Starts as true so that false can only come from the send. The thread writes sent and
        // error, so both are read only after the join.
        bool sent = true;
        std::thread sender([&] { sent = SendSmtpMail(account, message, &error, [&] { return stop.load(); }); });
        if (!byLimit) {
            // Cancels only once the client hangs on the greeting; set earlier, the flag might stop
            // a send that has not begun to wait.
            ASSERT_TRUE(WaitUntil([&] { return server.WaitingSessions() == 1; }, "the client to wait for the greeting"));
            stop = true;
        }
        sender.join();
        EXPECT_FALSE(sent);
        EXPECT_NE(error.find(byLimit ? "did not answer in time" : "cancelled"), std::string::npos) << error;
        EXPECT_TRUE(server.Messages().empty());
    }
}

// The text part and the file names read back as they were typed, whatever they hold.
TEST(SmtpMailTest, BodyAndFileNamesReadBackExactly)
{
    TempFolder folder;
    LoopbackSmtpServer server(Security::StartTls);
    // Each body strains a different rule: overlong lines full of equals signs, blanks and tabs at
    // line edges, mixed line ends with UTF-8, and lines that resemble a part boundary or the
    // closing dot.
    const std::string bodies[] = {
        std::string(300, 'x') + "\n" + std::string(100, '='),
        "trailing blanks   \n\ttab first\ttab last\t\n\nafter an empty line",
        "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x82\xAC 5 = 5\r\nCRLF line\rCR line",
        "--=_vyn_looks like a boundary\n.\n..two dots",
    };
    const std::string names[] = {"Stra\xC3\x9F" "e am See.jpg", "quote\"d.jpg", "plain.jpg", "x.png"};
    for (size_t i = 0; i < 4; ++i) {
        MailMessage message;
        message.recipients = "bob@example.org";
        message.body = bodies[i];
        message.attachments = {WriteFile(folder, names[i], 100 + i)};
        std::string error;
        ASSERT_TRUE(SendSmtpMail(AccountFor(server, SmtpSecurity::StartTls, false), message, &error)) << error;
        // The server is shared by all rounds and keeps its messages, so round i waits for i + 1 of
        // them and reads the one at index i.
        ASSERT_TRUE(server.WaitForMessages(i + 1));
        const ReadMail mail = ReadMailMessage(server.Messages()[i].data);
        std::string expected = bodies[i];
        // CRLF and a lone CR both count as line breaks in the typed text, and both read back as a
        // plain LF.
        if (i == 2)
            expected = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x82\xAC 5 = 5\nCRLF line\nCR line";
        EXPECT_EQ(mail.body, expected) << i;
        ASSERT_EQ(mail.attachments.size(), 1u) << i;
        // A double quote would end the quoted file name in the header, so it arrives as an
        // underscore. Names with UTF-8 letters are kept.
        EXPECT_EQ(mail.attachments[0].fileName, i == 1 ? "quote_d.jpg" : names[i]) << i;
        EXPECT_EQ(mail.attachments[0].sha256, FileSha256(message.attachments[0])) << i;
    }
}

// A file that fails while it is being sent aborts the message: the server never takes a cut-off one.
TEST(SmtpMailTest, FileFailingWhileSentDeliversNothing)
{
    TempFolder folder;
    LoopbackSmtpServer server(Security::StartTls);
    MailMessage message;
    message.recipients = "bob@example.org";
    // The readable file comes first, so there are 200000 good bytes ahead of the folder, which
    // cannot be read as a file. A message cut off at that point would show up in the server's
    // list.
    message.attachments = {WriteFile(folder, "first.jpg", 200000), folder.path()};
    std::string error;
    EXPECT_FALSE(SendSmtpMail(AccountFor(server, SmtpSecurity::StartTls, false), message, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    EXPECT_TRUE(server.Messages().empty());
}

// A login goes out only over a verified TLS connection: without TLS on offer, or with a certificate the
// client does not trust, the server never sees AUTH.
TEST(SmtpMailTest, LoginIsNeverSentWithoutVerifiedTls)
{
    struct Case {
        Security server;
        LoopbackSmtpServer::Certificate certificate;
        SmtpSecurity client;
        const char* reason;
    } cases[] = {
        {Security::Plain, LoopbackSmtpServer::Certificate::Loopback, SmtpSecurity::None, "secure connection"},
        {Security::StartTls, LoopbackSmtpServer::Certificate::Foreign, SmtpSecurity::None, "certificate"},
        {Security::StartTls, LoopbackSmtpServer::Certificate::WrongHost, SmtpSecurity::StartTls, "certificate"},
        {Security::ImplicitTls, LoopbackSmtpServer::Certificate::Foreign, SmtpSecurity::ImplicitTls, "certificate"},
    };
    // In the second case the client is set to no security, yet the reason names the certificate:
    // with a login to send, the TLS on offer is used and verified all the same. The third has a
    // certificate for another host, which trust in its issuer alone would not catch.
    for (const Case& c : cases) {
        LoopbackSmtpServer server(c.server, c.certificate);
        server.SetAccount(kLogin, kPassword);
        MailMessage message;
        message.recipients = "bob@example.org";
        std::string error;
        EXPECT_FALSE(SendSmtpMail(AccountFor(server, c.client, true), message, &error));
        // The text is checked too, so that a send failing for some unrelated cause does not pass
        // as a refusal.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(server.SawCommand("AUTH"));
        EXPECT_TRUE(server.Messages().empty());
    }
}

TEST(SmtpMailTest, ServerFailuresGiveClearReasons)
{
    struct Case {
        Fault fault;
        const char* reason;
    } cases[] = {
        {Fault::RefuseLogin, "refused the login"},
        {Fault::RefuseRecipient, "refused"},
        {Fault::DropInData, "lost"},
        {Fault::Silent, "did not answer in time"},
    };
    TempFolder folder;
    // 2 << 20 is 2097152 bytes, enough that the message is still under way when the connection
    // drops in the middle of the data.
    const std::string file = WriteFile(folder, "big.jpg", 2 << 20);
    for (const Case& c : cases) {
        LoopbackSmtpServer server(Security::StartTls);
        // The account makes the client log in, without which the fault that refuses the login
        // could not show.
        server.SetAccount(kLogin, kPassword);
        server.SetFault(c.fault);
        MailMessage message;
        message.recipients = "bob@example.org";
        message.attachments = {file};
        SmtpAccount account = AccountFor(server, SmtpSecurity::StartTls, true);
        // Short limits keep the silent server from holding up the test; both are set, as silence
        // may be met while connecting or later.
        account.connectTimeoutSeconds = 1;
        account.stallTimeoutSeconds = 1;
        std::string error;
        EXPECT_FALSE(SendSmtpMail(account, message, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The reason is handed to the caller as plain text and must not carry the password.
        EXPECT_EQ(error.find(kPassword), std::string::npos);
        EXPECT_TRUE(server.Messages().empty());
    }
}

// Replies no working server gives, at the speed of the loopback: the send ends by itself (no overall
// time limit set; replies without a code are waited for like silence, the reply to the message's end
// no longer than the stall limit), holds no more than a bounded reply, and says what went wrong.
TEST(SmtpMailTest, HostileRepliesEndTheSendWithAReason)
{
    // No new malloc arena per contended thread: each maps 64 MB, which would count as a reply's cost.
    mallopt(M_ARENA_MAX, 1);
    struct Case {
        Fault fault;
        const char* reason;
    } cases[] = {
        // libcurl ends these at its own bound of reply bytes, as a lost connection saying why.
        {Fault::EndlessReply, "Too large response"},
        {Fault::EndlessLine, "Too large response"},
        {Fault::NoReplyCodes, "did not answer in time"},
        {Fault::WrongCodes, "answer is not SMTP"},
        {Fault::StallAfterData, "did not answer in time"},
        {Fault::DropInData, "lost"},
    };
    TempFolder folder;
    const std::string file = WriteFile(folder, "photo.jpg", 300000);
    for (const Case& c : cases) {
        LoopbackSmtpServer server(Security::StartTls);
        server.SetFault(c.fault);
        MailMessage message;
        message.recipients = "bob@example.org";
        message.attachments = {file};
        SmtpAccount account = AccountFor(server, SmtpSecurity::StartTls, false);
        // Limits for this send alone: the cases that expect "did not answer in time" have to run
        // into them, as no overall limit is set.
        account.connectTimeoutSeconds = 2;
        account.stallTimeoutSeconds = 2;
        // Taken right before the send, so memory used while setting up the server and the account
        // is not charged to the reply. The bound of 32 * 1024 kB is 32 MB.
        const long before = PeakResidentKilobytes();
        std::string error;
        EXPECT_FALSE(SendSmtpMail(account, message, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_LT(PeakResidentKilobytes() - before, 32 * 1024) << c.reason << ": peak grew by kB";
        EXPECT_TRUE(server.Messages().empty()) << c.reason;
    }
}

// Bad input is refused before a connection is made, so the server hears nothing at all.
TEST(SmtpMailTest, BadInputIsRefusedBeforeConnecting)
{
    TempFolder folder;
    // A readable attachment goes into every case, so each message is in order except for the one
    // thing its row names.
    const std::string good = WriteFile(folder, "ok.jpg", 10);
    struct Case {
        const char* what;
        const char* recipients;
        const char* subject;
        std::string server;
        int port;  // 0: the server's
        bool missingFile;
        bool noPassword;
        const char* reason;
    } cases[] = {
        {"recipient with CRLF", "bob@example.org\r\nRCPT TO:<eve@evil.example>", "", "127.0.0.1", 0, false, false,
         "line break"},
        {"subject with LF", "bob@example.org", "hi\nBcc: eve@evil.example", "127.0.0.1", 0, false, false,
         "single line"},
        {"recipient without domain dot", "bob@example", "", "127.0.0.1", 0, false, false, "not a valid"},
        {"recipient with angle", "bob@example.org>, <eve@x.org", "", "127.0.0.1", 0, false, false, "not a valid"},
        {"second recipient bad", "bob@example.org, nobody", "", "127.0.0.1", 0, false, false, "\"nobody\""},
        {"no recipient", " ; , ", "", "127.0.0.1", 0, false, false, "No recipient"},
        {"port -1", "bob@example.org", "", "127.0.0.1", -1, false, false, "port -1"},
        {"port 70000", "bob@example.org", "", "127.0.0.1", 70000, false, false, "port 70000"},
        {"server with slash", "bob@example.org", "", "127.0.0.1/x", 0, false, false, "server name"},
        {"empty server", "bob@example.org", "", "", 0, false, false, "server name"},
        {"unreadable photo", "bob@example.org", "", "127.0.0.1", 0, true, false, "missing.jpg"},
        {"login without password", "bob@example.org", "", "127.0.0.1", 0, false, true, "password"},
    };
    // The rows with line breaks would smuggle in a second recipient or a Bcc header if the text
    // were passed on as it is. The row with a good and a bad recipient expects the bad one quoted
    // in the reason, and one bad address refuses the whole message.
    for (const Case& c : cases) {
        LoopbackSmtpServer server(Security::StartTls);
        server.SetAccount(kLogin, kPassword);
        SmtpAccount account = AccountFor(server, SmtpSecurity::StartTls, true);
        account.server = c.server;
        // Zero keeps the port of the running server. The value -1 counts as set and reaches the
        // account.
        if (c.port)
            account.port = c.port;
        if (c.noPassword)
            account.password.clear();
        MailMessage message;
        message.recipients = c.recipients;
        message.subject = c.subject;
        message.attachments = {good};
        if (c.missingFile)
            message.attachments.push_back(folder.file("missing.jpg"));
        std::string error;
        EXPECT_FALSE(SendSmtpMail(account, message, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // Matters as much as the failure itself: an input error found only during the dialogue
        // would leave commands here.
        EXPECT_TRUE(server.Commands().empty()) << c.what;
    }
}

// The header lines from the start of a message to its first empty line, without their CRLF.
std::vector<std::string> HeaderLines(const std::string& data)
{
    // Stops at the empty line, where the next CRLF stands right at the start, or when no CRLF is
    // left. "A: 1\r\n b\r\n\r\nbody" gives "A: 1" and " b". Continuation lines stay separate, and
    // no returned line is empty, so callers may look at its first character.
    std::vector<std::string> lines;
    for (size_t at = 0; at < data.size();) {
        const size_t end = data.find("\r\n", at);
        if (end == std::string::npos || end == at)
            break;
        lines.push_back(data.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Subjects of any length are folded into header lines of at most 78 characters, each encoded word of at
// most 75, and read back (by Python's email package) exactly as typed.
TEST(SmtpMailTest, LongSubjectsAreFoldedAndReadBackAsTyped)
{
    std::string words300;  // 300 characters of ASCII words
    while (words300.size() < 300)
        words300 += "holiday photos from the lake ";
    // The phrase has 29 characters, so the loop stops at 319 and this cuts back to 300, ending in
    // a letter.
    words300.resize(300);
    std::string umlauts300;  // 300 characters, half of them two bytes long
    // Each round adds 10 characters in 15 bytes, 450 bytes in all. The subject ends in a blank,
    // which has to survive as well.
    for (int i = 0; i < 30; ++i)
        umlauts300 += "Gr\xC3\xBC\xC3\x9F" "e \xC3\xA4\xC3\xB6\xC3\xBC ";  // "Grüße äöü " is 10
    const std::string cases[] = {
        "Holiday photos",
        words300,
        std::string(120, 'x'),  // no blank to fold at
        "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln",
        umlauts300,
        words300 + "\xE2\x82\xAC",
    };
    LoopbackSmtpServer server(Security::StartTls);
    size_t sent = 0;
    for (const std::string& subject : cases) {
        MailMessage message;
        message.recipients = "bob@example.org";
        message.subject = subject;
        std::string error;
        ASSERT_TRUE(SendSmtpMail(AccountFor(server, SmtpSecurity::StartTls, false), message, &error)) << error;
        // Counts up over the cases because one server collects all the messages; the newest is
        // then the last in its list.
        ASSERT_TRUE(server.WaitForMessages(++sent));
        const std::string data = server.Messages().back().data;
        EXPECT_EQ(ReadMailMessage(data).subject, subject);
        bool inSubject = false;
        size_t subjectLines = 0;
        for (const std::string& line : HeaderLines(data)) {
            const bool continued = line[0] == ' ' || line[0] == '\t';
            // Turns true at the Subject line, stays true over the continuation lines that start
            // with a blank or tab, and turns false at the next header.
            inSubject = line.rfind("Subject: ", 0) == 0 || (inSubject && continued);
            if (!inSubject)
                continue;
            ++subjectLines;
            EXPECT_LE(line.size(), 78u) << line;
            // A reader could take such a line for the end of the headers.
            EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << "a line of blanks only";
            // Walks through the encoded words of the line. The search for the closing "?=" skips
            // the 10 characters of "=?UTF-8?B?", so the prefix cannot be mistaken for the end.
            // "=?UTF-8?B?w7w=?=" closes at 14 and measures 16.
            for (size_t word = line.find("=?"); word != std::string::npos; word = line.find("=?", word + 2)) {
                const size_t end = line.find("?=", word + 10);
                ASSERT_NE(end, std::string::npos) << line;
                EXPECT_LE(end + 2 - word, 75u) << line;
                word = end;
            }
        }
        // The fewest lines that could hold the subject's bytes: 14 give 1, 120 give 2 and 450 give
        // 6. It also fails when no Subject line was found, in which case the checks above would
        // not have run.
        EXPECT_GE(subjectLines, subject.size() / 78 + 1) << subject;
    }
}

TEST(SmtpMailTest, HeaderTextAndRecipientLists)
{
    EXPECT_EQ(EncodeHeaderText("Holiday photos"), "Holiday photos");
    EXPECT_EQ(EncodeHeaderText(""), "");
    // The two bytes C3 BC become "w7w=", while plain ASCII above stays readable and unencoded.
    EXPECT_EQ(EncodeHeaderText("\xC3\xBC"), "=?UTF-8?B?w7w=?=");
    // A long text is cut into words between UTF-8 sequences, never inside one.
    std::string longText;
    // 40 euro signs are 120 bytes or 160 base64 characters. A word of 75 has room for 60 of them
    // beside its 12 characters of frame, so at least three words are needed.
    for (int i = 0; i < 40; ++i)
        longText += "\xE2\x82\xAC";
    const std::string encoded = EncodeHeaderText(longText);
    // The result has no line feed in it, even for a text that needs several words.
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // One header and an empty line are enough of a message for the reader to decode the text.
    EXPECT_EQ(ReadMailMessage("Subject: " + encoded + "\r\n\r\n").subject, longText);
    // Text that looks encoded already is encoded, so it reads back as typed.
    EXPECT_EQ(ReadMailMessage("Subject: " + EncodeHeaderText("=?UTF-8?B?w7w=?=") + "\r\n\r\n").subject,
              "=?UTF-8?B?w7w=?=");

    std::string error;
    // Commas and semicolons both separate, blanks around an address are dropped, and the empty
    // entry between two semicolons is skipped without an error.
    EXPECT_EQ(SplitRecipients(" a@b.cd ,e.f@g.hi;; j@k.lm ", &error),
              (std::vector<std::string>{"a@b.cd", "e.f@g.hi", "j@k.lm"}));
    // Covers blanks and tabs inside, a doubled @, nothing before the @, a domain that starts or
    // ends with a dot, and a quoted name.
    for (const char* bad : {"a b@c.de", "a@@c.de", "@c.de", "a@.de", "a@de.", "a\t@c.de", "\"a\"@c.de"})
        EXPECT_FALSE(IsPlainMailAddress(bad)) << bad;
}

}  // namespace
