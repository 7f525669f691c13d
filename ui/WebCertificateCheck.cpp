/*
 * Judges server certificates by the configured CA bundle through two signals of the native view.
 * OnTlsErrors takes up certificates the engine refused, OnLoadChanged pages it accepted, and both
 * leave the verdict to BundleVouchesFor. A page admitted by the first is loaded again and then
 * meets the second. With no bundle configured, both return without acting.
 */
#include "ui/WebCertificateCheck.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <wx/string.h>

#include "app/common/NetworkUtils.h"

namespace {

// The engine library comes with the toolkit's web view: its functions are looked up, not linked.
template <typename Function>
Function EngineFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

using ContextOf = GObject* (*)(GObject*);
using AllowCertificate = void (*)(GObject*, GTlsCertificate*, const gchar*);
using LoadUri = void (*)(GObject*, const gchar*);
using StopLoading = void (*)(GObject*);
using GetUri = const gchar* (*)(GObject*);
using GetTlsInfo = gboolean (*)(GObject*, GTlsCertificate**, GTlsCertificateFlags*);

constexpr int kLoadCommitted = 2;  // WEBKIT_LOAD_COMMITTED

wxString ConfiguredBundle() { return GetNetworkSettings().caBundle; }

// The port is left out: example.org:8443 gives example.org. Null, unparsable and hostless
// addresses, such as about:blank, give an empty string.
wxString HostOf(const gchar* address)
{
    GUri* uri = address ? g_uri_parse(address, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!uri)
        return wxString();
    const wxString host = wxString::FromUTF8(g_uri_get_host(uri) ? g_uri_get_host(uri) : "");
    g_uri_unref(uri);
    return host;
}

// A certificate the engine refused: accepted for its host when the configured bundle vouches for it, and
// the page asked for again.
gboolean OnTlsErrors(GObject* view, gchar* failingUri, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer)
{
    static const auto contextOf = EngineFunction<ContextOf>("webkit_web_view_get_context");
    static const auto allow = EngineFunction<AllowCertificate>("webkit_web_context_allow_tls_certificate_for_host");
    static const auto load = EngineFunction<LoadUri>("webkit_web_view_load_uri");
    const wxString bundle = ConfiguredBundle();
    if (bundle.empty() || !contextOf || !allow || !load || !failingUri || !certificate)
        return FALSE;
    const wxString address = wxString::FromUTF8(failingUri);
    const wxString host = HostOf(failingUri);
    if (host.empty() || !BundleVouchesFor(bundle, certificate, address))
        return FALSE;  // the engine shows its own error page
    // The exception must exist before the page is loaded again, or the same error would come back.
    allow(contextOf(view), certificate, host.utf8_str());
    load(view, failingUri);
    // TRUE marks the failure as handled, which keeps the engine's error page away.
    return TRUE;
}

// A page the engine accepted (its store vouched for the server): stopped when the configured bundle does not.
void OnLoadChanged(GObject* view, int event, gpointer)
{
    static const auto tlsInfo = EngineFunction<GetTlsInfo>("webkit_web_view_get_tls_info");
    static const auto uriOf = EngineFunction<GetUri>("webkit_web_view_get_uri");
    static const auto stop = EngineFunction<StopLoading>("webkit_web_view_stop_loading");
    static const auto load = EngineFunction<LoadUri>("webkit_web_view_load_uri");
    if (event != kLoadCommitted || !tlsInfo || !uriOf || !stop || !load)
        return;
    const wxString bundle = ConfiguredBundle();
    const gchar* address = uriOf(view);
    // Only https pages are checked. This also lets the about:blank loaded below through, which
    // would otherwise be stopped in its turn.
    if (bundle.empty() || !address || g_ascii_strncasecmp(address, "https:", 6) != 0)
        return;
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = G_TLS_CERTIFICATE_NO_FLAGS;
    // The engine's own error flags are fetched but not consulted. A page without certificate
    // details counts as not vouched for.
    if (tlsInfo(view, &certificate, &errors) && BundleVouchesFor(bundle, certificate, wxString::FromUTF8(address)))
        return;
    stop(view);
    load(view, "about:blank");
}

}  // namespace

// Opens the bundle anew on each call and verifies the certificate chain, for server use, against
// the host in the address. A bundle that cannot be read counts as a refusal.
bool BundleVouchesFor(const wxString& bundle, void* certificate, const wxString& address)
{
    if (bundle.empty() || !certificate || !G_IS_TLS_CERTIFICATE(certificate))
        return false;
    GError* error = nullptr;
    GTlsDatabase* database = g_tls_file_database_new(bundle.fn_str(), &error);
    if (!database) {
        g_clear_error(&error);
        return false;
    }
    GSocketConnectable* identity = g_network_address_parse_uri(address.utf8_str(), 443, nullptr);
    const GTlsCertificateFlags flags = g_tls_database_verify_chain(
        database, G_TLS_CERTIFICATE(certificate), G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity, nullptr,
        G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
    // A null identity would leave the host name unchecked, so it counts as a refusal. The result
    // is taken before g_clear_error sets error back to null.
    const bool vouched = !error && flags == G_TLS_CERTIFICATE_NO_FLAGS && identity;
    g_clear_error(&error);
    if (identity)
        g_object_unref(identity);
    g_object_unref(database);
    return vouched;
}

// The handlers do not read owner; it is the key by which the browser's destructor disconnects
// them. Each signal is looked up on its own, so an engine lacking one still gets the other
// connected.
void WatchServerCertificates(void* nativeView, void* owner)
{
    if (!nativeView || !G_IS_OBJECT(nativeView))
        return;
    GObject* view = G_OBJECT(nativeView);
    if (g_signal_lookup("load-failed-with-tls-errors", G_OBJECT_TYPE(view)) != 0)
        g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), owner);
    if (g_signal_lookup("load-changed", G_OBJECT_TYPE(view)) != 0)
        g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), owner);
}
