// The web-service sources: what every one shares (signed-in state, the source's request session, remote
// files and pictures fetched by address, the sign-in and loading notices, the login page, the joining of
// request parameters), their type flags and tree icons. Services not yet connected stay signed out.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <wx/event.h>
#include <wx/image.h>

#include "library/VynNode.h"
#include "sharing/WebSession.h"

class ReloadEventCallbackClass;
class wxWindow;

// The bytes a reply callback collects; data() is always followed by a zero byte.
struct ResponseBuffer {
    std::string bytes;
};

// What a user name and password sign-in asks (LoginDialog's groups, hint and CAPTCHA picture) and what
// the person answered.
struct LoginPrompt {
    wxString firstGroup;
    wxString secondGroup;
    wxString hint;
    bool showCaptcha = false;
    wxImage captcha;
};
struct LoginAnswer {
    bool confirmed = false;  // left with OK
    wxString login;
    wxString password;
    wxString captchaText;
};

class NodeInternet : public VynNode {
public:
    NodeInternet();
    ~NodeInternet() override;

    bool NeedsLogin() override { return true; }
    bool IsLocal() override { return false; }
    bool IsReadOnly() override { return false; }
    int64_t FileSize(const wxString&) override { return -1; }
    // Remote files: each open fetches the address into a private anonymous file of its own, so several
    // threads may read remote files of one source at once.
    NodeFileHandle OpenFile(const wxString& address) override;
    void CloseFile(NodeFileHandle file) override;
    long ReadFile(NodeFileHandle file, void* buffer, long size) override;
    bool LoadImage(MarkedJpegImage& holder, const wxString& address, const wxString& mimeType) override;
    bool LoadThumbnail(wxImage& image, const wxString& address, const wxSize& size, ContentItem* item) override;

    // True when signed in; the services override it.
    virtual bool Login() { return false; }
    bool SignInForTransfer() override { return Login(); }
    // True when already signed in (nothing posted); else posts EVT_WEB_LOGIN and returns false.
    virtual bool BeginLogin();
    virtual void NotifyItemsChanged();
    virtual void NotifyLoginFinished();
    virtual wxString GetUploadTerms() { return wxString(); }
    // Why the source is not signed in after a sign-in, for the person: the service could not be reached,
    // or it was and answered with an error.
    wxString SignInFailureText();

    // Sorted (byte order of the whole strings, stable) when asked; "&" between the strings when asked.
    static std::string JoinRequestParameters(std::vector<std::string> parameters, bool separate, bool sort);
    // libcurl write callbacks: raw bytes, decoded once by the caller when the reply is complete.
    static size_t AppendResponseText(char* data, size_t size, size_t count, std::string* target);
    static size_t AppendResponseBytes(char* data, size_t size, size_t count, ResponseBuffer* target);
    // Fetches and decodes a picture: type by MIME type, else by the address's extension. HTTP and HTTPS only.
    static bool LoadImageFromUrl(wxImage& image, const wxString& address, const wxString& mimeType);

    // Shows a service's sign-in page modally ("Login to %s..."); returns when the user closed it.
    void ShowLoginPage(const wxString& address, ReloadEventCallbackClass* listener = nullptr, wxWindow* parent = nullptr);
    // Tests stand in for the person at the login page; an empty function restores the browser.
    using LoginPageShower = std::function<void(NodeInternet* node, const wxString& address)>;
    static void SetLoginPageShower(LoginPageShower shower);

    // Asks for a user name and password in the modal LoginDialog (GUI thread only). Tests stand in for
    // the person with a function of their own (an empty one restores the dialog).
    LoginAnswer AskForLogin(const LoginPrompt& prompt);
    using LoginAsker = std::function<LoginAnswer(NodeInternet* node, const LoginPrompt& prompt)>;
    static void SetLoginAsker(LoginAsker asker);

    // The address of a service: the setting "/ServiceAddresses/<setting>" (else the fallback) without
    // trailing "/", followed by path.
    static std::string ServiceAddress(const wxString& setting, const char* fallback, const std::string& path);

    WebSession& Web() { return web; }

    // A message box for the user from any thread: a worker hands it to the GUI thread. Tests replace
    // the box with a function of their own (an empty one restores it).
    static void ShowServiceMessage(const wxString& title, const wxString& text);
    using MessageShower = std::function<void(const wxString& title, const wxString& text)>;
    static void SetMessageShower(MessageShower shower);

protected:
    void PostNotice(const wxEventType& type, bool withName);

    // The album view shared by the web sources whose items name their album in the target album:
    // the source's album item list, emptied and made not to own its items, filled with the photo
    // list's items whose target album equals targetAlbum exactly (in the photo list's order) and named
    // albumName. None while the source has no photo list. Sources that keep an album id in their items
    // pass the id as targetAlbum; the others pass the album name twice.
    ContentItemList* GetAlbumView(const wxString& albumName, const wxString& targetAlbum);
    // The same view over the video list, for the sources whose videos name their album by its name.
    ContentItemList* GetVideoAlbumView(const wxString& albumName);

private:
    WebSession web;
};

