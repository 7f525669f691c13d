// Connectivity probe and plain download. Both block the calling thread; certificates and host names
// are always verified.
#pragma once
#include <atomic>
#include <curl/curl.h>
#include <string>
#include <wx/string.h>

struct NetworkSettings {
    wxString probeAddress = wxT("http://www.example.com/");
    // Extra CA bundle (PEM file) to trust instead of the system's; empty for the system's.
    wxString caBundle;
    long connectTimeoutSeconds = 15;
    long transferTimeoutSeconds = 300;
    // A transfer that moves no byte for this long is given up (long uploads have no overall limit).
    long stallTimeoutSeconds = 60;
    // Replies larger than these are refused: a picture shown from a service, a file copied from one.
    long maxPictureBytes = 64L << 20;
    long maxFileBytes = 4L << 30;
};

// The settings are read from the configuration on the GUI thread (LoadNetworkSettings) and kept as a
// snapshot, because downloads run on worker threads and the configuration has no lock.
void SetNetworkSettings(const NetworkSettings& settings);
NetworkSettings GetNetworkSettings();
// Reads "/Network/ProbeAddress", "/Network/CABundle", "/Network/ConnectTimeout" and
// "/Network/TransferTimeout", "/Network/StallTimeout", "/Network/MaxPictureBytes" and "/Network/MaxFileBytes"
// from the process-wide configuration.
void LoadNetworkSettings();

// What every request of ours carries: HTTP and HTTPS only (redirects too), certificate and host name
// checks against the configured CA, connect and stall time-outs, no signals.
void ApplyRequestSafety(CURL* curl, const NetworkSettings& settings);

// A libcurl handle (CURL*) set up the way every request of the programs is made: only the given
// protocols ("http,https", or "https"), also across redirects; certificate and host checks; the CA bundle
// and the connect time-out of the settings; no signals. The transfer time-out is left to the caller.
// Null when libcurl cannot make one; the caller frees it with curl_easy_cleanup.
void* NewVerifiedRequest(const std::string& address, const NetworkSettings& settings, const char* protocols);

bool IsInternetAvailable();
// Writes everything the address returns into the file, replacing it only once the whole body is on disk
// (a new file gets the mode the umask allows, a replaced one keeps its mode). False, with the target as it
// was before, when the request fails, the server answers with an error status or the file cannot be
// written.
bool DownloadUrlToFile(const wxString& address, const wxString& filePath);
// The same for a worker that may be told to stop: the transfer is given up (false, the target as it was)
// within about a second of `stop` turning true, also while the server sends nothing, and as soon as the body
// would exceed maxBytes (no limit when it is 0 or less).
bool DownloadUrlToFile(const wxString& address, const wxString& filePath, const std::atomic<bool>& stop,
                       long long maxBytes);
