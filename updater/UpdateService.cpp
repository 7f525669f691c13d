/*
 * Talks to the update service over https. The check is one blocking request, whose size-limited
 * body is then classified. The installer comes through a libcurl multi handle instead, so that
 * each Read advances the transfer briefly and returns to its caller. Receive fills a buffer that
 * Read empties, and pauses the transfer while too much is unread. Start must succeed before Read
 * can deliver anything, and the handles live as long as the Transfer.
 */
#include "updater/UpdateService.h"

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <wx/translation.h>

#include "app/common/TextUtils.h"
#include "platform/text/Utf8Decoder.h"

namespace {

wxString Escaped(const wxString& value)
{
    const std::string text = ToNarrowString(value);
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return wxString();
    const wxString result = wxString::FromUTF8(escaped);
    curl_free(escaped);
    return result;
}

struct ReplyCollector {
    std::string* body;
    size_t limit;
    bool tooLong = false;
};

// Returning less than was delivered makes libcurl abort the request, so a reply over the limit is
// given up, not cut short.
size_t CollectReply(char* data, size_t size, size_t count, void* userData)
{
    auto* collector = static_cast<ReplyCollector*>(userData);
    const size_t bytes = size * count;
    if (collector->body->size() + bytes > collector->limit) {
        collector->tooLong = true;
        return 0;
    }
    collector->body->append(data, bytes);
    return bytes;
}

// The setup common to both requests: https only, failing on an error status, giving up on a stall.
CURL* NewUpdateRequest(const wxString& address, const NetworkSettings& settings, const UpdateLimits& limits)
{
    CURL* curl = static_cast<CURL*>(NewVerifiedRequest(ToNarrowString(address), settings, "https"));
    if (!curl)
        return nullptr;
    // Makes an HTTP error such as 404 fail the request, so its error page is not taken for a reply
    // or an installer.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    return curl;
}

} // namespace

// Locale "fr_FR", system "Mac OS" and version "1.2" give "?locale=fr_FR&os=Mac%20OS&ver=1.2".
wxString BuildUpdateQuery(const wxString& locale, const wxString& os, const wxString& version)
{
    return wxT("?locale=") + Escaped(locale) + wxT("&os=") + Escaped(os) + wxT("&ver=") + Escaped(version);
}

// "nothing" must match exactly; even a trailing line break makes the reply unusable. From "do:abc"
// the list receives "abc"; for the other kinds it is not a result to use.
UpdateReplyKind ClassifyUpdateReply(const std::string& body, wxString& list)
{
    if (body == "nothing")
        return UpdateReplyKind::UpToDate;
    // Commands are taken only as sent: a reply with bytes that are no UTF-8 is not mended into a list.
    if (!qn::IsWellFormedUtf8(body.data(), body.size()))
        return UpdateReplyKind::Unusable;
    const wxString text = FromUtf8Text(body);
    if (text.StartsWith(wxT("do:"), &list))
        return UpdateReplyKind::CommandList;
    return UpdateReplyKind::Unusable;
}

bool FetchUpdateReply(const wxString& address, const NetworkSettings& settings, const UpdateLimits& limits,
                      std::string& body)
{
    body.clear();
    CURL* curl = NewUpdateRequest(address, settings, limits);
    if (!curl)
        return false;
    ReplyCollector collector{&body, limits.maxReplyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collector);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxReplyBytes));
    // Limits the whole request, not just its stalls: with a connect timeout of 10 and a stall
    // limit of 30 seconds it ends after 50.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 2 * settings.connectTimeoutSeconds + limits.stallSeconds);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || collector.tooLong) {
        body.clear();
        return false;
    }
    return true;
}

// The unread bytes are those of pending from pendingStart on. total counts all bytes accepted so
// far, read or not.
struct InstallerDownload::Transfer {
    NetworkSettings settings;
    UpdateLimits limits;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string pending;  // bytes received and not yet read
    size_t pendingStart = 0;
    int64_t total = 0;
    bool paused = false;
    bool done = false;
    bool failed = false;

    static size_t Receive(char* data, size_t size, size_t count, void* userData)
    {
        auto* self = static_cast<Transfer*>(userData);
        const size_t bytes = size * count;
        // Checked before anything is stored, so a file of exactly the limit passes and one more
        // byte fails the transfer.
        if (self->total + static_cast<int64_t>(bytes) > self->limits.maxInstallerBytes)
            return 0;
        // Keep at most a few chunks in memory: the transfer waits while they are read.
        if (self->pending.size() - self->pendingStart >= 4 * 65536) {
            // libcurl keeps a refused block and delivers it again once the pause is lifted, so it
            // must not be added to pending or total here.
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        self->pending.append(data, bytes);
        self->total += static_cast<int64_t>(bytes);
        return bytes;
    }

    // curl_multi_perform reports only trouble with the multi handle itself; how the transfer ended
    // has to be fetched from the message queue.
    void Finish()
    {
        CURLMsg* message;
        int left = 0;
        while ((message = curl_multi_info_read(multi, &left))) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                failed = message->data.result != CURLE_OK;
            }
        }
    }

    ~Transfer()
    {
        if (easy) {
            // The easy handle must leave the multi handle before either is cleaned up.
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        if (multi)
            curl_multi_cleanup(multi);
    }
};

InstallerDownload::InstallerDownload(const NetworkSettings& settings, const UpdateLimits& limits)
    : transfer(std::make_unique<Transfer>())
{
    transfer->settings = settings;
    transfer->limits = limits;
}

InstallerDownload::~InstallerDownload() = default;

bool InstallerDownload::Start(const wxString& address)
{
    if (!address.StartsWith(wxT("https://")))
        return false;
    transfer->easy = NewUpdateRequest(address, transfer->settings, transfer->limits);
    transfer->multi = curl_multi_init();
    if (!transfer->easy || !transfer->multi)
        return false;
    curl_easy_setopt(transfer->easy, CURLOPT_WRITEFUNCTION, &Transfer::Receive);
    curl_easy_setopt(transfer->easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(transfer->easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(transfer->limits.maxInstallerBytes));
    curl_easy_setopt(transfer->easy, CURLOPT_BUFFERSIZE, 65536L);
    return curl_multi_add_handle(transfer->multi, transfer->easy) == CURLM_OK;
}

// Data with received at 0 means that nothing has arrived yet, not the end. Finished may come with
// the last bytes, so the caller must use received in both cases.
InstallerDownload::Status InstallerDownload::Read(char* buffer, size_t capacity, size_t& received)
{
    received = 0;
    Transfer& t = *transfer;
    if (!t.multi || !t.easy || t.failed)
        return Status::Failed;
    // Bounds the time spent in one call, so that a slow connection does not hold up the window.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!t.done && t.pending.size() - t.pendingStart < capacity) {
        if (t.paused) {
            t.paused = false;
            curl_easy_pause(t.easy, CURLPAUSE_CONT);
        }
        int running = 0;
        if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
            t.failed = true;
            return Status::Failed;
        }
        t.Finish();
        if (t.done || t.paused)
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            break;
        const int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
        curl_multi_poll(t.multi, nullptr, 0, std::max(1, wait), nullptr);
    }
    // A failed transfer gives up its unread bytes too, as the file can no longer be completed.
    if (t.failed)
        return Status::Failed;
    received = std::min(capacity, t.pending.size() - t.pendingStart);
    std::copy_n(t.pending.data() + t.pendingStart, received, buffer);
    // With 100000 bytes pending and a capacity of 65536, this call hands out 65536 and leaves
    // 34464 for the next.
    t.pendingStart += received;
    if (t.pendingStart == t.pending.size()) {
        t.pending.clear();
        t.pendingStart = 0;
    } else if (t.pendingStart > 4 * 65536) {
        // Read bytes are cut off only once they exceed 262144, which saves moving the rest of the
        // buffer after each read.
        t.pending.erase(0, t.pendingStart);
        t.pendingStart = 0;
    }
    if (t.done && t.pending.empty())
        return Status::Finished;
    return Status::Data;
}

// Gives -1 when the server announced no length or its headers have not arrived yet.
int64_t InstallerDownload::AnnouncedSize() const
{
    curl_off_t length = -1;
    if (!transfer->easy || curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return length;
}
