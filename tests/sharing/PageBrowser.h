// The person's browser at a source's login page, for sources that watch the page through a listener
// (ReloadEventCallbackClass): each address goes to the listener before it is opened and again once it
// has loaded, redirects are followed one hop at a time (ten at most), and an address the listener
// refuses is not opened. The pages are real requests to the loopback peers.
#pragma once
#include <mutex>
#include <string>
#include <vector>

class ReloadEventCallbackClass;

class PageBrowser {
public:
    // browse false: the person closes the page at once.
    explicit PageBrowser(bool browse = true);
    ~PageBrowser();
    PageBrowser(const PageBrowser&) = delete;
    PageBrowser& operator=(const PageBrowser&) = delete;

    // The pages the source asked to show, in order.
    std::vector<std::string> Shown();
    // Every address the browser went to, redirects included.
    std::vector<std::string> Visited();

private:
    void Browse(ReloadEventCallbackClass* listener, const std::string& address);

    bool browse;
    std::mutex lock;
    std::vector<std::string> shown, visited;
};
