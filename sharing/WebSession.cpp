/*
 * Runs a web source's HTTP requests through libcurl and collects the replies in memory. The
 * session's methods differ only in the options they set: each passes them as a function to
 * Perform, which locks, resets and reuses the one handle. Request bodies come from a string, a
 * multipart form or BodyReader, which streams pieces in order. The free fetch functions share none
 * of this state; they build a handle with NewFetch and clean it up themselves.
 */
#include "sharing/WebSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include <cstring>

#include "app/common/NetworkUtils.h"

namespace {

// What Collect needs to append a reply to a caller's string; both must live until the transfer
// ends.
struct Collector {
    std::string* body;
    size_t maxBytes;
};

size_t Collect(char* data, size_t size, size_t count, void* target)
{
    auto* collector = static_cast<Collector*>(target);
    const size_t n = size * count;
    // A body of exactly maxBytes still passes. Returning fewer bytes than were offered makes
    // libcurl stop the transfer with a write error.
    if (collector->body->size() + n > collector->maxBytes)
        return 0;
    collector->body->append(data, n);
    return n;
}

struct FileWriter {
    FILE* file;
    size_t written;
    size_t maxBytes;
};

size_t WriteFile(char* data, size_t size, size_t count, void* target)
{
    auto* writer = static_cast<FileWriter*>(target);
    const size_t n = size * count;
    // Subtracting cannot wrap, because written never exceeds maxBytes. With a limit of 100 and 90
    // written, 10 more bytes pass and 11 are refused.
    if (n > writer->maxBytes - writer->written)
        return 0;
    writer->written += n;
    // fwrite counts items, libcurl expects bytes. A short write, as on a full disk, gives a
    // smaller number and ends the transfer.
    return std::fwrite(data, size, count, writer->file) * size;
}

// Feeds the pieces of a body to libcurl in order; files are opened before the request starts.
struct BodyReader {
    // Either bytes or file is set. The bytes are not copied, so the caller's body list must
    // outlive the reader.
    struct Piece {
        const std::string* bytes = nullptr;
        FILE* file = nullptr;
        curl_off_t size = 0;
    };
    std::vector<Piece> pieces;
    size_t current = 0;
    curl_off_t offset = 0;

    ~BodyReader()
    {
        for (auto& piece : pieces)
            if (piece.file)
                std::fclose(piece.file);
    }

    bool Open(const std::vector<WebBodyPiece>& body)
    {
        for (const auto& part : body) {
            Piece piece;
            if (part.filePath.empty()) {
                piece.bytes = &part.bytes;
                piece.size = static_cast<curl_off_t>(part.bytes.size());
            } else {
                piece.file = std::fopen(part.filePath.c_str(), "rb");
                struct stat info;
                // Measured on the open file rather than by path, so the size belongs to the very
                // file that will be read. It is fixed here and becomes part of the announced
                // length.
                if (!piece.file || fstat(fileno(piece.file), &info) != 0 || !S_ISREG(info.st_mode)) {
                    // This piece is not in the list yet, so the destructor would miss its file;
                    // files of earlier pieces are closed there.
                    if (piece.file)
                        std::fclose(piece.file);
                    return false;
                }
                piece.size = static_cast<curl_off_t>(info.st_size);
            }
            pieces.push_back(piece);
        }
        return true;
    }

    curl_off_t Total() const
    {
        curl_off_t total = 0;
        for (const auto& piece : pieces)
            total += piece.size;
        return total;
    }

    static size_t Read(char* buffer, size_t size, size_t count, void* self)
    {
        auto* reader = static_cast<BodyReader*>(self);
        const size_t room = size * count;
        size_t written = 0;
        // Fills the buffer across piece borders. With 10 bytes, then a file of 100, and room for
        // 64, the first call delivers 10 + 54 and the second the remaining 46. Empty pieces are
        // stepped over, so 0 is returned only at the end of the body, which is how libcurl
        // understands it.
        while (written < room && reader->current < reader->pieces.size()) {
            Piece& piece = reader->pieces[reader->current];
            const curl_off_t left = piece.size - reader->offset;
            if (left <= 0) {
                ++reader->current;
                reader->offset = 0;
                continue;
            }
            // Bounded by the size taken in Open: what a file gained since then is not sent.
            const size_t want = static_cast<size_t>(std::min<curl_off_t>(left, static_cast<curl_off_t>(room - written)));
            size_t got;
            if (piece.bytes) {
                std::memcpy(buffer + written, piece.bytes->data() + reader->offset, want);
                got = want;
            } else {
                got = std::fread(buffer + written, 1, want, piece.file);
                if (got == 0)
                    return CURL_READFUNC_ABORT;  // the file became shorter than announced
            }
            written += got;
            reader->offset += static_cast<curl_off_t>(got);
        }
        return written;
    }
};

// 64 MiB, that is 67,108,864 bytes, for one reply of a session.
constexpr size_t kReplyLimit = 64u << 20;

// A GET on a handle of its own, redirects followed within HTTP and HTTPS.
CURL* NewFetch(const std::string& url)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    ApplyRequestSafety(curl, GetNetworkSettings());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    return curl;
}

}  // namespace

WebSession::~WebSession()
{
    if (handle)
        curl_easy_cleanup(handle);
}

template <typename Prepare>
WebReply WebSession::Perform(const std::string& url, Prepare prepare)
{
    // Held through the whole transfer, so requests from several threads queue up here. The mutex
    // is not recursive: prepare must not start another request on this session.
    std::lock_guard<std::mutex> guard(lock);
    if (!handle)
        handle = curl_easy_init();
    WebReply reply;
    if (!handle)
        return reply;
    // Clears the method, headers and body options of the previous request but keeps live
    // connections for reuse. The common options must follow it, since it would wipe them, and
    // prepare comes last so that it can add to them.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    ApplyRequestSafety(handle, GetNetworkSettings());
    Collector collector{&reply.body, kReplyLimit};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collector);
    prepare(handle);
    reply.result = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    // The status stays 0 when no HTTP response arrived; a 404 or 500 counts as reached.
    lastReached = reply.status > 0;
    return reply;
}

namespace {

curl_slist* HeaderList(const std::vector<std::string>& headers)
{
    curl_slist* list = nullptr;
    for (const auto& header : headers)
        list = curl_slist_append(list, header.c_str());
    return list;
}

}  // namespace

WebReply WebSession::Get(const std::string& url, const std::vector<std::string>& headers)
{
    curl_slist* list = HeaderList(headers);
    WebReply reply = Perform(url, [list](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        if (list)
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    });
    // libcurl uses the list during the transfer without copying it, so it is freed only after
    // Perform. A null list, from no headers, is fine here.
    curl_slist_free_all(list);
    return reply;
}

WebReply WebSession::PostBody(const std::string& url, const std::vector<std::string>& headers,
                              const std::vector<WebBodyPiece>& body)
{
    BodyReader reader;
    if (!reader.Open(body)) {
        WebReply refused;
        refused.result = CURLE_READ_ERROR;
        return refused;
    }
    curl_slist* list = HeaderList(headers);
    WebReply reply = Perform(url, [&](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, BodyReader::Read);
        curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
        // With no POSTFIELDS set, libcurl takes the body from the read function; this total
        // becomes its announced length.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, reader.Total());
        if (list)
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    });
    curl_slist_free_all(list);
    return reply;
}

WebReply WebSession::Delete(const std::string& url)
{
    return Perform(url, [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE"); });
}

WebReply WebSession::SendParameters(const std::string& method, const std::string& url, const std::string& parameters)
{
    if (method == "POST")
        return PostForm(url, parameters);
    if (method == "DELETE")
        return Delete(url + "?" + parameters);
    return Get(url + "?" + parameters);
}

WebReply WebSession::PostForm(const std::string& url, const std::string& body)
{
    return Perform(url, [&body](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, and body outlives the call. The explicit size lets the
        // data contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    });
}

WebReply WebSession::PostMultipart(const std::string& url, const std::vector<WebFormPart>& parts)
{
    // A file that cannot be read sends nothing at all.
    for (const auto& part : parts) {
        if (part.filePath.empty())
            continue;
        FILE* file = std::fopen(part.filePath.c_str(), "rb");
        if (!file) {
            WebReply refused;
            refused.result = CURLE_READ_ERROR;
            return refused;
        }
        std::fclose(file);
    }
    // Declared outside because building it needs the handle, which only prepare sees, while
    // freeing must wait for the end of the transfer. It stays null if prepare never ran, which
    // curl_mime_free accepts.
    curl_mime* mime = nullptr;
    WebReply reply = Perform(url, [&](CURL* curl) {
        mime = curl_mime_init(curl);
        for (const auto& part : parts) {
            curl_mimepart* field = curl_mime_addpart(mime);
            curl_mime_name(field, part.name.c_str());
            if (!part.filePath.empty()) {
                curl_mime_filedata(field, part.filePath.c_str());
                // Has to follow curl_mime_filedata, which sets the local file's base name as the
                // one sent.
                curl_mime_filename(field, part.fileName.c_str());
            } else {
                curl_mime_data(field, part.value.data(), part.value.size());
            }
            if (!part.contentType.empty())
                curl_mime_type(field, part.contentType.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    });
    curl_mime_free(mime);
    return reply;
}

bool IsHttpsAddress(const std::string& url)
{
    static const char scheme[] = "https://";
    // sizeof counts the terminating zero, so 8 characters are compared.
    if (url.size() < sizeof scheme - 1)
        return false;
    for (size_t i = 0; i < sizeof scheme - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

bool IsPlainHostAndPort(const std::string& text)
{
    const size_t colon = text.find(':');
    const std::string host = text.substr(0, colon);
    // Text starting with a colon, such as "::1", ends here with an empty host.
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-' || host.back() == '.')
        return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            return false;
    if (colon == std::string::npos)
        return true;
    const std::string port = text.substr(colon + 1);
    // Five digits at most keep std::stol from overflowing. "65535" passes; "0", "70000" and the
    // empty port of "host:" do not.
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return std::stol(port) > 0 && std::stol(port) <= 65535;
}

bool FetchUrlToFile(const std::string& url, FILE* file, size_t maxBytes)
{
    CURL* curl = NewFetch(url);
    if (!curl)
        return false;
    FileWriter writer{file, 0, maxBytes};
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Refuses at once when the server announces too large a length; WriteFile catches bodies whose
    // length is not known beforehand.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &writer);
    // Buffered bytes may fail to reach the disk only at the flush, so it is part of success. The
    // file stays open for the caller, and may hold part of the body after a failure.
    const bool ok = curl_easy_perform(curl) == CURLE_OK && std::fflush(file) == 0;
    curl_easy_cleanup(curl);
    return ok;
}

WebReply FetchUrl(const std::string& url, size_t maxBytes)
{
    WebReply reply;
    CURL* curl = NewFetch(url);
    if (!curl)
        return reply;
    Collector collector{&reply.body, maxBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collector);
    // Error statuses are not failures here: their body and status are returned, so callers need
    // Ok(). A body over the limit leaves a write error in result and the part received so far in
    // body.
    reply.result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}
