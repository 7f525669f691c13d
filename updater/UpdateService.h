// Talking to the update service over HTTPS: the question "is there something newer" and the download of
// an installer, cut into chunks so that the setup window stays responsive between them. Certificates and
// host names are always checked; only https addresses are served, also across redirects.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

#include "app/common/NetworkUtils.h"

// "?locale=...&os=...&ver=..." with each value percent-encoded.
wxString BuildUpdateQuery(const wxString& locale, const wxString& os, const wxString& version);

enum class UpdateReplyKind { UpToDate, CommandList, Unusable };
// Exactly "nothing" is up to date; "do:..." a command list (list gets the text after "do:"); anything
// else, text that is not UTF-8 included, is unusable.
UpdateReplyKind ClassifyUpdateReply(const std::string& body, wxString& list);

struct UpdateLimits {
    // A reply longer than this is refused.
    size_t maxReplyBytes = 64 * 1024;
    // An installer longer than this is refused.
    int64_t maxInstallerBytes = int64_t(2) * 1024 * 1024 * 1024;
    // A transfer that brings no byte for this long has failed.
    long stallSeconds = 15;
};

// One GET of the address; true with the whole body when the server answered 2xx with a body that came
// complete (as long as it announced) and no longer than the limit.
bool FetchUpdateReply(const wxString& address, const NetworkSettings& settings, const UpdateLimits& limits,
                      std::string& body);

class InstallerDownload {
public:
    InstallerDownload(const NetworkSettings& settings, const UpdateLimits& limits);
    ~InstallerDownload();
    InstallerDownload(const InstallerDownload&) = delete;
    InstallerDownload& operator=(const InstallerDownload&) = delete;

    // Sends the request; false when the address is not https or the request cannot be made.
    bool Start(const wxString& address);

    enum class Status { Data, Finished, Failed };
    // Waits for the next bytes (at most about a tenth of a second when none come) and moves up to
    // capacity of them into buffer. Data: received bytes (possibly 0, the transfer goes on); Finished:
    // everything has come and received holds the last bytes (possibly 0); Failed: error status, broken
    // or stalled connection, a body shorter or longer than announced, or one above the size limit.
    Status Read(char* buffer, size_t capacity, size_t& received);

    // The length the server announced, -1 while unknown or when it announced none.
    int64_t AnnouncedSize() const;

private:
    struct Transfer;
    std::unique_ptr<Transfer> transfer;
};
