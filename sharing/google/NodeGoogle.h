// What the two Google services share: the ClientLogin sign-in (user name and password posted to the
// account service, an optional CAPTCHA step, the Auth token kept in memory for the run), the feed
// requests authorized with that token, and the two uploads (an Atom entry with the media, the bare
// photo). The account host is "/ServiceAddresses/GoogleAccounts".
#pragma once
#include <string>

#include "sharing/NodeInternet.h"

class wxXmlDocument;

enum GoogleLoginError {
    GOOGLE_BAD_AUTHENTICATION = 0,
    GOOGLE_NOT_VERIFIED,
    GOOGLE_TERMS_NOT_AGREED,
    GOOGLE_CAPTCHA_REQUIRED,
    GOOGLE_ACCOUNT_DELETED,
    GOOGLE_ACCOUNT_DISABLED,
    GOOGLE_SERVICE_DISABLED,
    GOOGLE_SERVICE_UNAVAILABLE,
    GOOGLE_UNKNOWN,
    GOOGLE_NO_ERROR,
};

class NodeGoogle : public NodeInternet {
public:
    NodeGoogle();
    ~NodeGoogle() override;

    bool Login() override { return ClientLogin(false, wxString(), wxString()); }
    // Asks the user (LoginDialog, group "Google" then the service's name) and signs in; a CAPTCHA asked
    // for by the service, or a refused password, asks again. GUI thread only.
    bool ClientLogin(bool withCaptcha, const wxString& captchaAddress, const wxString& captchaToken);
    void ShowLoginError(int code);
    // The CAPTCHA picture: a path relative to "/accounts/" on the account host, over HTTPS.
    bool FetchCaptchaImage(const wxString& captchaAddress, wxImage& picture);

    // GET with the token; with a document, the reply must parse as XML into it. session: the caller's
    // own, else the source's.
    bool AuthorizedGet(const std::string& url, wxXmlDocument* document, WebSession* session = nullptr);
    // POST of an Atom entry (UTF-8) with the token.
    bool AuthorizedPostAtom(const std::string& url, const wxString& entry, wxXmlDocument* document,
        WebSession* session = nullptr);
    // The uploads, each on a connection of its own; the reply must parse as XML.
    bool UploadMediaWithEntry(ContentItem* item, wxXmlDocument& reply, const wxString& uploadUrl, const wxString& entry);
    bool UploadMediaOnly(ContentItem* item, wxXmlDocument& reply, const wxString& uploadUrl);

    // ClientLogin's service name of an index ("lh2", "cl", "blogger", "cp", "writely", "youtube").
    static wxString GetServiceName(int index);
    // A CAPTCHA address the account host may name: relative, no "." or ".." segment, no scheme or host.
    static bool IsRelativeCaptchaPath(const std::string& path);

    int GetLastLoginError() const { return lastLoginError; }
    wxString GetUserName() const { return userName; }
    std::string GetAuthToken() const { return authToken; }

protected:
    std::string AuthorizationHeader() const;

    int serviceIndex = 0;
    bool sendDeveloperKey = false;
    wxString developerKey;
    wxString clientId;
    wxString serviceDisplayName;

private:
    // One attempt: the dialog and the request. Sets the next step when the service asks again.
    enum class Attempt { SignedIn, Failed, AskAgain, AskWithCaptcha };
    Attempt TryClientLogin(bool withCaptcha, const wxString& captchaAddress, const wxString& captchaToken,
        wxString& nextCaptchaAddress, wxString& nextCaptchaToken);

    wxString password;
    wxString captchaAnswer;
    std::string authToken;
    wxString userName;
    int lastLoginError = GOOGLE_NO_ERROR;
};
