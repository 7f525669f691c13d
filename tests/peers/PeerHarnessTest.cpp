// The loopback HTTPS peer as libcurl meets it: the certificate cases, the request forms uploads use, and
// a silent peer.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "tests/peers/LoopbackHttpsServer.h"
#include "tests/peers/MultipartForm.h"

namespace {

// libcurl may hand over a body in several pieces, so each call appends. Returning anything other
// than size * count would make the transfer end with a write error.
size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Owns one easy handle and its header list. The handle keeps a pointer to this object's reply, so
// a Client has to stay where it was constructed. A test that fills headers must still set
// CURLOPT_HTTPHEADER itself before Perform.
struct Client {
    CURL* curl = curl_easy_init();
    std::string reply;
    curl_slist* headers = nullptr;

    explicit Client(const std::string& url, const std::string& ca = LoopbackHttpsServer::CaFile())
    {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 makes libcurl match the certificate's names against the host in the URL; the WrongHost
        // case fails because of this check, not because of the CA.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Keeps a stuck peer from hanging the whole test run; a test that needs a shorter limit
        // sets its own afterwards, and the last setting counts.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    }
    ~Client()
    {
        // libcurl uses the list without copying it, so it can be freed only when no further
        // transfer will run on this handle.
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    // reply is not cleared here, so a second call on the same Client appends its body to the first
    // one.
    CURLcode Perform() { return curl_easy_perform(curl); }
};

// The target includes the query, so a GET of "/a?b=1" comes back as "GET /a?b=1" and shows that
// the request line arrived unchanged.
PeerReply Echo(const PeerRequest& request)
{
    return PeerReply::Text(request.method + " " + request.target, "text/plain");
}

}  // namespace

// Each case pairs the certificate the server presents with the CA the client trusts; only the
// loopback certificate under the test CA may succeed. A fresh server and client per case keep
// connections and request counts apart.
TEST(PeerHarnessTest, CertificateCases)
{
    struct Case {
        LoopbackHttpsServer::Certificate certificate;
        bool trustForeign;
        CURLcode expected;
    } cases[] = {
        {LoopbackHttpsServer::Certificate::Loopback, false, CURLE_OK},
        {LoopbackHttpsServer::Certificate::WrongHost, false, CURLE_PEER_FAILED_VERIFICATION},
        {LoopbackHttpsServer::Certificate::Foreign, false, CURLE_PEER_FAILED_VERIFICATION},
        // The foreign CA does not vouch for the test CA's certificate either.
        {LoopbackHttpsServer::Certificate::Loopback, true, CURLE_PEER_FAILED_VERIFICATION},
    };
    for (const auto& c : cases) {
        LoopbackHttpsServer server(Echo, c.certificate);
        Client client(server.Url("/a?b=1"),
                      c.trustForeign ? PeerCertificates::Get().foreignCaFile : LoopbackHttpsServer::CaFile());
        EXPECT_EQ(client.Perform(), c.expected) << static_cast<int>(c.certificate) << " " << c.trustForeign;
        // A failed verification ends the TLS handshake before any HTTP is sent, so the server must
        // have counted no request at all.
        if (c.expected == CURLE_OK)
            EXPECT_EQ(client.reply, "GET /a?b=1");
        else
            EXPECT_EQ(server.RequestCount(), 0u);
    }
}

// Both requests go through one easy handle, which lets libcurl reuse the connection if the server
// leaves it open.
TEST(PeerHarnessTest, HeadersInOrderAndKeepAlive)
{
    LoopbackHttpsServer server(Echo);
    Client client(server.Url("/first?x=a%20b&y=2"));
    client.headers = curl_slist_append(client.headers, "X-Zeta: 1");
    client.headers = curl_slist_append(client.headers, "X-Alpha: two words");
    curl_easy_setopt(client.curl, CURLOPT_HTTPHEADER, client.headers);
    ASSERT_EQ(client.Perform(), CURLE_OK);
    // Only the URL changes; the custom headers and other options stay set on the handle for the
    // second transfer.
    curl_easy_setopt(client.curl, CURLOPT_URL, server.Url("/second").c_str());
    ASSERT_EQ(client.Perform(), CURLE_OK);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/first");
    // The parameter is compared in decoded form: "a%20b" in the URL reads back as "a b".
    EXPECT_EQ(requests[0].QueryParameter("x"), "a b");
    EXPECT_EQ(requests[0].QueryParameter("y"), "2");
    std::vector<std::string> names;
    for (const auto& h : requests[0].headers)
        names.push_back(h.first);
    auto zeta = std::find(names.begin(), names.end(), "X-Zeta");
    auto alpha = std::find(names.begin(), names.end(), "X-Alpha");
    ASSERT_NE(zeta, names.end());
    ASSERT_NE(alpha, names.end());
    // The iterators point into the names as received, so the smaller one came first. Both were
    // checked against end() above, since a missing header would make this comparison meaningless.
    EXPECT_LT(zeta, alpha);
    // Asks in lower case for a header sent as "X-Alpha", so the lookup has to ignore case.
    EXPECT_EQ(requests[0].Header("x-alpha"), "two words");
    EXPECT_EQ(requests[1].path, "/second");
}

TEST(PeerHarnessTest, LargeBodyWithContinueAndChunkedBody)
{
    LoopbackHttpsServer server(Echo);
    std::string body(3 << 20, 'q');
    // In 3,145,728 equal letters a shifted piece would go unnoticed; the single 'z' fixes one
    // position.
    body[12345] = 'z';
    {
        Client client(server.Url("/upload"));
        // Asks the server for an interim 100 reply before the body is sent; sentContinue below
        // confirms that it gave one.
        client.headers = curl_slist_append(client.headers, "Expect: 100-continue");
        curl_easy_setopt(client.curl, CURLOPT_HTTPHEADER, client.headers);
        // libcurl keeps only the pointer, so body has to outlive the transfer. The size is given
        // separately on the next line.
        curl_easy_setopt(client.curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(client.curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        ASSERT_EQ(client.Perform(), CURLE_OK);
    }
    {
        Client client(server.Url("/chunked"));
        // No upload size is set, so the body goes out in chunks, and CURLOPT_UPLOAD turns the
        // request into a PUT.
        client.headers = curl_slist_append(client.headers, "Transfer-Encoding: chunked");
        curl_easy_setopt(client.curl, CURLOPT_HTTPHEADER, client.headers);
        curl_easy_setopt(client.curl, CURLOPT_UPLOAD, 1L);
        struct Source {
            const std::string* text;
            size_t at;
        } source{&body, 0};
        curl_easy_setopt(client.curl, CURLOPT_READDATA, &source);
        // The plus sign turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs.
        curl_easy_setopt(client.curl, CURLOPT_READFUNCTION, +[](char* out, size_t size, size_t count, void* data) {
            auto* s = static_cast<Source*>(data);
            // Takes the smallest of libcurl's buffer, the bytes left and 70000. Once at reaches
            // the end this is 0, which tells libcurl that the body is complete.
            size_t take = std::min(size * count, std::min<size_t>(s->text->size() - s->at, 70000));
            std::memcpy(out, s->text->data() + s->at, take);
            s->at += take;
            return take;
        });
        ASSERT_EQ(client.Perform(), CURLE_OK);
    }
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].sentContinue);
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 3 MB.
    EXPECT_TRUE(requests[0].body == body);
    EXPECT_EQ(requests[1].method, "PUT");
    // The length must be that of the decoded body, without the chunk size lines.
    EXPECT_EQ(requests[1].bodyLength, body.size());
    EXPECT_TRUE(requests[1].body == body);
}

TEST(PeerHarnessTest, MultipartFormIsReadBack)
{
    LoopbackHttpsServer server(Echo);
    Client client(server.Url("/form"));
    curl_mime* mime = curl_mime_init(client.curl);
    curl_mimepart* field = curl_mime_addpart(mime);
    curl_mime_name(field, "title");
    curl_mime_data(field, "Tom & Jerry", CURL_ZERO_TERMINATED);
    curl_mimepart* file = curl_mime_addpart(mime);
    curl_mime_name(file, "photo");
    const std::string bytes("\xff\xd8\r\n--not-a-boundary\0\xff\xd9", 22);
    // The length is passed because the data holds a NUL byte, where a zero-terminated string would
    // end. The line break and dashes inside must not be taken for a boundary.
    curl_mime_data(file, bytes.data(), bytes.size());
    curl_mime_filename(file, "IMG 1.jpg");
    curl_mime_type(file, "image/jpeg");
    curl_easy_setopt(client.curl, CURLOPT_MIMEPOST, mime);
    ASSERT_EQ(client.Perform(), CURLE_OK);
    // The form has to live until Perform returns, because the handle reads the parts from it
    // during the transfer.
    curl_mime_free(mime);

    auto request = server.Requests().at(0);
    auto parts = ParseMultipartForm(request.body, MultipartBoundary(request.Header("Content-Type")));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "title");
    EXPECT_EQ(parts[0].data, "Tom & Jerry");
    EXPECT_FALSE(parts[0].hasFileName);
    const MultipartPart* photo = FindPart(parts, "photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->fileName, "IMG 1.jpg");
    EXPECT_EQ(photo->contentType, "image/jpeg");
    EXPECT_EQ(photo->data, bytes);

    // Malformed input yields no parts: the first text has no boundary line, and the second opens a
    // part that no closing boundary ends.
    EXPECT_TRUE(ParseMultipartForm("garbage", "b").empty());
    EXPECT_TRUE(ParseMultipartForm("--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\ncut", "b").empty());
}

TEST(PeerHarnessTest, SilentPeerLetsTheClientTimeOutAndStopsPromptly)
{
    // The clock starts before the inner block and is read after it, so the limit covers the
    // server's shutdown as well as the client's 300 ms timeout.
    auto started = std::chrono::steady_clock::now();
    {
        LoopbackHttpsServer server([](const PeerRequest&) {
            PeerReply reply;
            reply.silent = true;
            return reply;
        });
        Client client(server.Url("/stall"));
        curl_easy_setopt(client.curl, CURLOPT_TIMEOUT_MS, 300L);
        EXPECT_EQ(client.Perform(), CURLE_OPERATION_TIMEDOUT);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}
