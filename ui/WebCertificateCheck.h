// The embedded browser's server certificates checked against the configured CA bundle ("/Network/CABundle"),
// as every other request of the program is. With a bundle configured, a certificate the bundle vouches for
// is accepted for its host although the engine's store does not know its issuer, and a page whose
// certificate the bundle does not vouch for is stopped once it is committed, before it runs or is shown.
// Without one, the engine's own checks against the system's store stand alone.
#pragma once

class wxString;

// nativeView: the engine's view object (WebKitWebView) of a browser control; owner is passed to the
// signal handlers and must stay valid while the view lives (the handlers are disconnected with it).
void WatchServerCertificates(void* nativeView, void* owner);

// Whether the bundle vouches for the certificate (a GTlsCertificate) of a server reached at the address.
bool BundleVouchesFor(const wxString& bundle, void* certificate, const wxString& address);
