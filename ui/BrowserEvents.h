// What a window hosting a WebBrowser learns of it. Every address passes
// OnBeforeNavigate first, which can refuse it: that is how command links are caught.
#pragma once

#include <wx/string.h>

class BrowserEvents
{
public:
    virtual ~BrowserEvents() = default;
    // False stops the navigation.
    virtual bool OnBeforeNavigate(const wxString& address) { (void)address; return true; }
    virtual void OnNavigateComplete(const wxString& address) { (void)address; }
    virtual void OnStatusTextChange(const wxString& text) { (void)text; }
    virtual void OnTitleChange(const wxString& text) { (void)text; }
    // False keeps the page from opening a new browser window.
    virtual bool OnNewWindow() { return true; }
};
