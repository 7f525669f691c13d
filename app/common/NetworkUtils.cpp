/*
 * Makes blocking HTTP and HTTPS requests through libcurl, either to fetch an address into a file
 * or to probe whether a configured address answers. A request takes one copy of the shared
 * settings, builds its handle from that copy and gives the handle back to libcurl when the
 * transfer ends. For a download, the received bytes pass through a write callback that counts
 * them, checks the stop flag and size limit, and hands them to a stream supplied by the file
 * replacement. The settings are the state shared between threads and are read and replaced under a
 * mutex.
 */
#include "app/common/NetworkUtils.h"

#include <curl/curl.h>
#include <mutex>
#include <string>
#include <wx/config.h>
#include <wx/stream.h>

#include "app/common/SafeFileReplace.h"

namespace {

std::mutex settingsLock;
NetworkSettings currentSettings;

// Concurrent first callers wait here until the one global initialisation has finished, so it runs
// before any handle is created below.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl treats a return value smaller than the size it offered as a write error and ends the
// transfer, so a full disk surfaces as a failed request rather than a shortened file.
size_t WriteToStream(char* data, size_t size, size_t count, void* userData)
{
    wxOutputStream* out = static_cast<wxOutputStream*>(userData);
    out->Write(data, size * count);
    return out->IsOk() ? out->LastWrite() : 0;
}

// Claims the whole block as consumed, because a smaller number would abort the transfer. Without a
// write callback libcurl would print the body to standard output.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// A handle restricted to HTTP and HTTPS (also across redirects), with verification and time-outs.
CURL* NewRequest(const std::string& address, const NetworkSettings& settings)
{
    CURL* curl = static_cast<CURL*>(NewVerifiedRequest(address, settings, "http,https"));
    if (!curl)
        return nullptr;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.transferTimeoutSeconds);
    // A status of 400 or above then fails the request, so a server's error page is not stored as
    // if it were the wanted file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    return curl;
}

// State handed to the libcurl callbacks by pointer; it must outlive the transfer. A null stop
// means the download can't be interrupted, and a maxBytes of 0 or less means no limit.
struct DownloadTarget {
    wxOutputStream* out = nullptr;
    const std::atomic<bool>* stop = nullptr;
    long long maxBytes = 0;
    long long received = 0;
};

bool StopRequested(const DownloadTarget& target) { return target.stop && target.stop->load(); }

size_t WriteToTarget(char* data, size_t size, size_t count, void* userData)
{
    DownloadTarget* target = static_cast<DownloadTarget*>(userData);
    // Counted before the check, so the block that crosses the limit is not written: with maxBytes
    // 1000 and 900 received, a block of 200 gives 1100 and returns 0, which aborts. Reaching
    // exactly 1000 is accepted.
    target->received += static_cast<long long>(size * count);
    if (StopRequested(*target) || (target->maxBytes > 0 && target->received > target->maxBytes))
        return 0;
    return WriteToStream(data, size, count, target->out);
}

// libcurl calls this about once a second even while nothing arrives, so a stop never waits for a time-out.
int CheckStop(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Any non-zero result makes libcurl abandon the transfer, and curl_easy_perform then returns
    // an error.
    return StopRequested(*static_cast<const DownloadTarget*>(userData)) ? 1 : 0;
}

bool Download(const wxString& address, const wxString& filePath, const std::atomic<bool>* stop, long long maxBytes)
{
    const NetworkSettings settings = GetNetworkSettings();
    CURL* curl = NewRequest(address.utf8_string(), settings);
    if (!curl)
        return false;
    DownloadTarget target;
    target.stop = stop;
    target.maxBytes = maxBytes;
    if (stop) {
        // libcurl leaves the progress callback uncalled unless NOPROGRESS is switched off.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &target);
    }
    // Refuses a file whose announced size is too large before its body arrives; the count in
    // WriteToTarget covers servers that announce none.
    if (maxBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    // The body goes to a temporary file beside the target, renamed over it only once complete: a failed
    // download leaves a file that was there before as it was.
    const bool done = ReplaceFileQuietly(filePath, [curl, &target](wxOutputStream& out) {
        target.out = &out;
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToTarget);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
        return curl_easy_perform(curl) == CURLE_OK;
    });
    curl_easy_cleanup(curl);
    return done;
}

} // namespace

// Returns null when no handle can be created; otherwise the caller owns it and must release it
// with curl_easy_cleanup. libcurl copies the string options, so the address and the temporary
// UTF-8 text need not outlive these calls.
void* NewVerifiedRequest(const std::string& address, const NetworkSettings& settings, const char* protocols)
{
    InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted, in addition to the
    // chain check above.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caBundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caBundle.utf8_str().data());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    // Keeps libcurl from using signals for its time-outs, which is needed when requests run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    return curl;
}

// Prepares a handle the caller already has. Unlike NewRequest it sets no limit on the total time,
// so a long transfer may go on while data keeps moving.
void ApplyRequestSafety(CURL* curl, const NetworkSettings& settings)
{
    InitCurlOnce();
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caBundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caBundle.utf8_str().data());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    // Together with the next option, gives up once the speed stays below 1 byte per second for
    // stallTimeoutSeconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

void SetNetworkSettings(const NetworkSettings& settings)
{
    std::lock_guard<std::mutex> guard(settingsLock);
    currentSettings = settings;
}

// Returns a copy, so a request under way keeps consistent values even if the settings are replaced
// meanwhile.
NetworkSettings GetNetworkSettings()
{
    std::lock_guard<std::mutex> guard(settingsLock);
    return currentSettings;
}

void LoadNetworkSettings()
{
    // Passing false avoids creating a configuration object on demand; with none set, the current
    // settings stay as they are.
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;
    NetworkSettings settings;
    // The member's default doubles as the fallback for a missing key.
    settings.probeAddress = config->Read(wxT("/Network/ProbeAddress"), settings.probeAddress);
    settings.caBundle = config->Read(wxT("/Network/CABundle"), settings.caBundle);
    settings.connectTimeoutSeconds = config->Read(wxT("/Network/ConnectTimeout"), settings.connectTimeoutSeconds);
    settings.transferTimeoutSeconds = config->Read(wxT("/Network/TransferTimeout"), settings.transferTimeoutSeconds);
    settings.stallTimeoutSeconds = config->Read(wxT("/Network/StallTimeout"), settings.stallTimeoutSeconds);
    settings.maxPictureBytes = config->Read(wxT("/Network/MaxPictureBytes"), settings.maxPictureBytes);
    settings.maxFileBytes = config->Read(wxT("/Network/MaxFileBytes"), settings.maxFileBytes);
    // Zero or negative entries are replaced, since libcurl reads a transfer time-out of 0 as no
    // time-out, and Download reads a maximum of 0 as no limit.
    if (settings.connectTimeoutSeconds <= 0)
        settings.connectTimeoutSeconds = 15;
    if (settings.transferTimeoutSeconds <= 0)
        settings.transferTimeoutSeconds = 300;
    if (settings.stallTimeoutSeconds <= 0)
        settings.stallTimeoutSeconds = 60;
    if (settings.maxPictureBytes <= 0)
        settings.maxPictureBytes = NetworkSettings().maxPictureBytes;
    if (settings.maxFileBytes <= 0)
        settings.maxFileBytes = NetworkSettings().maxFileBytes;
    SetNetworkSettings(settings);
}

// True only if the probe address answers with a status below 400. It blocks the calling thread, at
// worst until the transfer time-out.
bool IsInternetAvailable()
{
    const NetworkSettings settings = GetNetworkSettings();
    CURL* curl = NewRequest(settings.probeAddress.utf8_string(), settings);
    if (!curl)
        return false;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    return ok;
}

bool DownloadUrlToFile(const wxString& address, const wxString& filePath)
{
    return Download(address, filePath, nullptr, 0);
}

// The flag is polled by reference during the transfer, so it must live until this returns. A stop
// or an exceeded limit gives false, like any other failure.
bool DownloadUrlToFile(const wxString& address, const wxString& filePath, const std::atomic<bool>& stop,
                       long long maxBytes)
{
    return Download(address, filePath, &stop, maxBytes);
}
