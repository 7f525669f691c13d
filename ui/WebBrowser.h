// The embedded web browser: a control hosting the toolkit's web view, reporting what
// happens in it to a BrowserEvents sink (the hosting window).
#pragma once

#include <wx/control.h>

class BrowserEvents;
class wxWebView;
class wxWebViewEvent;

class WebBrowser : public wxControl
{
public:
    // Without a web view backend the control stays empty and says so in the log.
    WebBrowser(wxWindow* parent, wxWindowID id, BrowserEvents* sink);
    ~WebBrowser() override;

    // An empty address shows an empty page.
    void Navigate(const wxString& address);
    bool GoBack();
    bool GoForward();
    bool Stop();
    // Reloads the current page.
    void RefreshPage();
    // Pages loaded from files may read other local files (a local page reading the data file it is given).
    void AllowPagesToReadFiles();

    // The address of the page shown now (empty without a web view). Hosts that accept
    // commands from pages use it to check where a link comes from.
    wxString GetCurrentAddress() const;
    // Hosts clear their sink before they are destroyed.
    void SetSink(BrowserEvents* newSink) { sink = newSink; }
    BrowserEvents* GetSink() const { return sink; }
    wxWebView* GetWebView() const { return browser; }

private:
    void OnSize(wxSizeEvent& event);
    void OnNavigating(wxWebViewEvent& event);
    void OnNavigated(wxWebViewEvent& event);
    void OnTitleChanged(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void ConnectStatusText();

public:
    // Called from the web engine's hover signal.
    void ReportStatusText(const wxString& text);

private:
    BrowserEvents* sink;
    wxWebView* browser;
    void* nativeView;  // the engine's view object the status signal is connected on
};
