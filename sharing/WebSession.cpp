#include "sharing/WebSession.h"

#include "app/common/NetworkUtils.h"

namespace {

struct Collector {
    std::string* body;
    size_t maxBytes;
};

size_t Collect(char* data, size_t size, size_t count, void* target)
{
    auto* collector = static_cast<Collector*>(target);
    const size_t n = size * count;
    if (collector->body->size() + n > collector->maxBytes)
        return 0;
    collector->body->append(data, n);
    return n;
}

size_t WriteFile(char* data, size_t size, size_t count, void* target)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(target)) * size;
}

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
    std::lock_guard<std::mutex> guard(lock);
    if (!handle)
        handle = curl_easy_init();
    WebReply reply;
    if (!handle)
        return reply;
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    ApplyRequestSafety(handle, GetNetworkSettings());
    Collector collector{&reply.body, kReplyLimit};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collector);
    prepare(handle);
    reply.result = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

WebReply WebSession::Get(const std::string& url)
{
    return Perform(url, [](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    });
}

WebReply WebSession::PostForm(const std::string& url, const std::string& body)
{
    return Perform(url, [&body](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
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
    curl_mime* mime = nullptr;
    WebReply reply = Perform(url, [&](CURL* curl) {
        mime = curl_mime_init(curl);
        for (const auto& part : parts) {
            curl_mimepart* field = curl_mime_addpart(mime);
            curl_mime_name(field, part.name.c_str());
            if (!part.filePath.empty()) {
                curl_mime_filedata(field, part.filePath.c_str());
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

bool FetchUrlToFile(const std::string& url, FILE* file)
{
    CURL* curl = NewFetch(url);
    if (!curl)
        return false;
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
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
    reply.result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}
