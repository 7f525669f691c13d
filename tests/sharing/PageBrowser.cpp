#include "tests/sharing/PageBrowser.h"

#include <curl/curl.h>

#include "sharing/NodeInternet.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "ui/ReloadEventCallbackClass.h"

namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// One GET without following redirects; the next address when the page sends the browser on.
std::string Open(const std::string& address)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return std::string();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, LoopbackHttpsServer::CaFile().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    std::string next;
    if (curl_easy_perform(curl) == CURLE_OK) {
        char* location = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            next = location;
    }
    curl_easy_cleanup(curl);
    return next;
}

}  // namespace

PageBrowser::PageBrowser(bool browsing) : browse(browsing)
{
    NodeInternet::SetLoginPageShower([this](NodeInternet* node, const wxString& address) {
        {
            std::lock_guard<std::mutex> guard(lock);
            shown.push_back(address.utf8_string());
        }
        if (browse)
            Browse(dynamic_cast<ReloadEventCallbackClass*>(node), address.utf8_string());
    });
}

PageBrowser::~PageBrowser() { NodeInternet::SetLoginPageShower(nullptr); }

void PageBrowser::Browse(ReloadEventCallbackClass* listener, const std::string& first)
{
    std::string address = first;
    for (int hop = 0; hop < 10 && !address.empty(); ++hop) {
        if (listener && !listener->OnReload(wxString::FromUTF8(address)))
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            visited.push_back(address);
        }
        const std::string next = Open(address);
        if (next.empty() && listener)
            listener->OnReload(wxString::FromUTF8(address));
        address = next;
    }
}

std::vector<std::string> PageBrowser::Shown()
{
    std::lock_guard<std::mutex> guard(lock);
    return shown;
}

std::vector<std::string> PageBrowser::Visited()
{
    std::lock_guard<std::mutex> guard(lock);
    return visited;
}
