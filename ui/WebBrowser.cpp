/*
 * Wraps a wxWebView and passes its events on to a sink. Navigation, title and new-window events
 * arrive through wxWidgets, the link under the pointer through a GObject signal of the native
 * view. The sink can refuse a navigation or a new window; without a sink both go ahead. If the
 * view could not be created, browser stays null, and the commands do nothing or return false.
 */
#include "ui/WebBrowser.h"

#include <dlfcn.h>
#include <glib-object.h>
#include <wx/log.h>
#include <wx/webview.h>

#include <cstring>

#include "app/common/TextUtils.h"
#include "ui/BrowserEvents.h"
#include "ui/WebBrowserFrame.h"
#include "ui/WebCertificateCheck.h"

namespace {

// WebKit's "mouse-target-changed": the link under the pointer is the status text that
// the browser would show.
void OnMouseTargetChanged(GObject*, GObject* hitTest, guint, gpointer data)
{
    gchar* uri = nullptr;
    if (hitTest && g_object_class_find_property(G_OBJECT_GET_CLASS(hitTest), "link-uri"))
        g_object_get(hitTest, "link-uri", &uri, nullptr);
    // With no link under the pointer uri is still null, and the empty text replaces the last
    // address.
    static_cast<WebBrowser*>(data)->ReportStatusText(uri ? FromUtf8Text(uri, std::strlen(uri)) : wxString());
    g_free(uri);
}

}  // namespace

WebBrowser::WebBrowser(wxWindow* parent, wxWindowID id, BrowserEvents* eventSink)
    : sink(eventSink), browser(nullptr), nativeView(nullptr)
{
    if (!Create(parent, id, wxPoint(0, 0), wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                wxT("control")))
        return;
    Bind(wxEVT_SIZE, &WebBrowser::OnSize, this);
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        wxLogWarning(wxT("The embedded web browser is not available: no web view backend."));
        return;
    }
    browser = wxWebView::New(this, id, wxASCII_STR(wxWebViewDefaultURLStr), wxDefaultPosition,
                             wxDefaultSize, wxASCII_STR(wxWebViewBackendDefault), wxBORDER_NONE,
                             wxT("panel"));
    if (!browser) {
        wxLogWarning(wxT("The embedded web browser could not be created."));
        return;
    }
    browser->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebBrowser::OnNavigating, this);
    browser->Bind(wxEVT_WEBVIEW_NAVIGATED, &WebBrowser::OnNavigated, this);
    browser->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &WebBrowser::OnTitleChanged, this);
    browser->Bind(wxEVT_WEBVIEW_NEWWINDOW, &WebBrowser::OnNewWindow, this);
    // Has to come before the test below, since it is what sets nativeView.
    ConnectStatusText();
    if (nativeView)
        WatchServerCertificates(nativeView, this);
}

// The web view is a child and outlives this body, so the signal handlers, which hold a bare
// pointer to this object, are cut off here. Matching on that pointer also removes the handlers
// connected by WatchServerCertificates.
WebBrowser::~WebBrowser()
{
    sink = nullptr;
    if (nativeView)
        g_signal_handlers_disconnect_by_data(nativeView, this);
}

void WebBrowser::AllowPagesToReadFiles()
{
    // The engine's settings object is reached through its own accessor (the view's property is write-only);
    // the engine library is loaded with the toolkit's web view, so it is looked up rather than linked.
    using SettingsOf = GObject* (*)(GObject*);
    // Looked up once for all browsers; a failed lookup is kept as well.
    static const auto settingsOf = reinterpret_cast<SettingsOf>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_settings"));
    void* native = browser ? browser->GetNativeBackend() : nullptr;
    if (!settingsOf || !native || !G_IS_OBJECT(native))
        return;
    GObject* settings = settingsOf(G_OBJECT(native));
    if (settings && g_object_class_find_property(G_OBJECT_GET_CLASS(settings), "allow-file-access-from-file-urls"))
        g_object_set(settings, "allow-file-access-from-file-urls", TRUE, nullptr);
}

void WebBrowser::ConnectStatusText()
{
    void* native = browser->GetNativeBackend();
    if (!native || !G_IS_OBJECT(native))
        return;
    if (g_signal_lookup("mouse-target-changed", G_OBJECT_TYPE(native)) == 0)
        return;
    g_signal_connect(native, "mouse-target-changed", G_CALLBACK(OnMouseTargetChanged), this);
    // Set only after the connection, so the destructor can take null to mean that no handler is
    // connected.
    nativeView = native;
}

void WebBrowser::ReportStatusText(const wxString& text)
{
    if (sink)
        sink->OnStatusTextChange(text);
}

void WebBrowser::Navigate(const wxString& address)
{
    if (browser)
        browser->LoadURL(address.empty() ? wxString(wxASCII_STR(wxWebViewDefaultURLStr)) : address);
}

// True means that a step back was requested, not that the page has loaded.
bool WebBrowser::GoBack()
{
    if (!browser || !browser->CanGoBack())
        return false;
    browser->GoBack();
    return true;
}

bool WebBrowser::GoForward()
{
    if (!browser || !browser->CanGoForward())
        return false;
    browser->GoForward();
    return true;
}

bool WebBrowser::Stop()
{
    if (!browser)
        return false;
    browser->Stop();
    return true;
}

void WebBrowser::RefreshPage()
{
    if (browser)
        browser->Reload();
}

wxString WebBrowser::GetCurrentAddress() const
{
    return browser ? browser->GetCurrentURL() : wxString();
}

// No sizer manages the web view, so it is fitted to the client area by hand.
void WebBrowser::OnSize(wxSizeEvent& event)
{
    if (browser)
        browser->SetSize(GetClientSize());
    event.Skip();
}

// The blank page passes without asking the sink: Navigate loads it for an empty address, and the
// certificate check puts it in place of a stopped page.
void WebBrowser::OnNavigating(wxWebViewEvent& event)
{
    const wxString address = event.GetURL();
    if (!sink || address == wxT("about:blank"))
        return;
    if (!sink->OnBeforeNavigate(address))
        event.Veto();
}

// Blank pages are not filtered out here, so the sink hears of them too.
void WebBrowser::OnNavigated(wxWebViewEvent& event)
{
    if (sink)
        sink->OnNavigateComplete(event.GetURL());
}

void WebBrowser::OnTitleChanged(wxWebViewEvent& event)
{
    if (sink)
        sink->OnTitleChange(event.GetString());
}

// The new frame is its own sink and answers false, so pages in it open no further windows. No
// pointer to it is kept; as a top-level frame it destroys itself when closed.
void WebBrowser::OnNewWindow(wxWebViewEvent& event)
{
    if (sink && !sink->OnNewWindow())
        return;
    // The web view opens no window itself: an allowed one becomes a browser frame.
    WebBrowserFrame* frame = new WebBrowserFrame(nullptr, wxID_ANY, wxString(),
                                                 wxDefaultPosition, wxSize(800, 600));
    frame->Navigate(event.GetURL());
    frame->Show();
}
