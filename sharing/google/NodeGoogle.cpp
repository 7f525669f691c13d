/*
 * Signs in to a Google account with name and password and sends authorized requests and uploads
 * for the service chosen by serviceIndex. ClientLogin repeats TryClientLogin until the user is
 * signed in or an attempt fails; each attempt shows a prompt, posts the form and reads the
 * name=value lines of the answer. A good answer leaves authToken, which AuthorizationHeader puts
 * into the later requests, so those need a login first. Uploads send the media alone or together
 * with an Atom entry, and hand back the parsed reply.
 */
#include "sharing/google/NodeGoogle.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "app/common/TextUtils.h"
#include "app/common/ImageUtils.h"
#include "library/ContentItem.h"
#include "sharing/MediaMimeTypes.h"
#include "sharing/UploadFile.h"
#include "sharing/XmlReply.h"

namespace {

// 1,048,576 bytes, the limit passed along when the CAPTCHA picture is fetched.
constexpr size_t kCaptchaLimit = 1u << 20;

// The position is the serviceIndex: 5 is "youtube", which UploadMediaWithEntry tests by number.
const char* const kServiceNames[] = {"lh2", "cl", "blogger", "cp", "writely", "youtube"};

struct LoginErrorText {
    // The text after "Error=" in a refused login.
    const char* value;
    // Null where no message is to be shown.
    const char* message;
};

// The row number is the error code: TryClientLogin stores the index it finds and ShowLoginError
// reads the message back with it. Rows must keep the order of the GOOGLE_ constants, with one for
// each code below GOOGLE_NO_ERROR. CaptchaRequired has no message because it leads to a new
// prompt.
const LoginErrorText kLoginErrors[] = {
    {"BadAuthentication", wxTRANSLATE("The login request used a username or password that is not recognized.")},
    {"NotVerified",
        wxTRANSLATE("The account email address has not been verified. The user will need to access their Google "
                    "account directly to resolve the issue before logging in using a non-Google application.")},
    {"TermsNotAgreed",
        wxTRANSLATE("The user has not agreed to terms. The user will need to access their Google account directly to "
                    "resolve the issue before logging in using a non-Google application.")},
    {"CaptchaRequired", nullptr},
    {"AccountDeleted", wxTRANSLATE("The user account has been deleted.")},
    {"AccountDisabled", wxTRANSLATE("The user account has been disabled.")},
    {"ServiceDisabled",
        wxTRANSLATE("The user's access to the specified service has been disabled. (The user account may still be "
                    "valid.)")},
    {"ServiceUnavailable", wxTRANSLATE("The service is not available; try again later.")},
    {"Unknown",
        wxTRANSLATE("The error is unknown or unspecified; the request contained invalid input or was malformed.")},
};

const char kYouTubeHint[]
    = "If you used your Gmail account to register on YouTube, your username will be your full Gmail address, and "
      "your password will be Gmail password.If you used another email account, your username will be the email "
      "address you registered with, and your password will be your YouTube password.";

// The text after the two leading dashes must equal the boundary named in the Content-Type header
// of UploadMediaWithEntry. The CR LF in front belongs to the delimiter, not to the part before it.
const char kBoundaryLine[] = "\r\n--DATA--BOUNDARY\r\n";
const char kClosingBoundary[] = "\r\n--DATA--BOUNDARY--\r\n\r\n";

std::string AccountAddress(const std::string& path)
{
    return NodeInternet::ServiceAddress(wxT("GoogleAccounts"), "https://www.google.com", path);
}

WebFormPart TextPart(const char* name, const std::string& value)
{
    WebFormPart part;
    part.name = name;
    part.value = value;
    return part;
}

bool ParseUploadReply(const WebReply& answer, wxXmlDocument& reply)
{
    // The HTTP status is not looked at: an error answer with an XML body gives true, and the
    // caller finds the error in the document.
    return answer.result == CURLE_OK && ParseXmlReply(answer.body, reply);
}

}  // namespace

NodeGoogle::NodeGoogle() = default;
NodeGoogle::~NodeGoogle() = default;

wxString NodeGoogle::GetServiceName(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof kServiceNames / sizeof kServiceNames[0]))
        return wxString();
    return wxString::FromUTF8(kServiceNames[index]);
}

// The path comes from a login reply and is appended to the accounts address, so it must not lead
// out of that folder. "Captcha?ctoken=ab" passes; "/x" and "a/../b" do not.
bool NodeGoogle::IsRelativeCaptchaPath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    for (char c : path) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string("-_.~/?=&+;").find(c) != std::string::npos;
        if (!allowed)
            return false;  // no "%" (an encoded dot), ":", "@", "\\", "#" or blank
    }
    // Dots matter only in the route, so the part from "?" on is left out of the segment check.
    const std::string route = path.substr(0, path.find('?'));
    size_t start = 0;
    // For "a/b" the segments are "a" and "b"; start then becomes 4, past the size of 3, and the
    // loop ends. With "<=" an empty last segment after a slash is visited too.
    while (start <= route.size()) {
        size_t end = route.find('/', start);
        if (end == std::string::npos)
            end = route.size();
        const std::string segment = route.substr(start, end - start);
        if (segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void NodeGoogle::ShowLoginError(int code)
{
    // GOOGLE_NO_ERROR lies outside the table, so a login that failed without a known error shows
    // nothing.
    if (code < 0 || code >= GOOGLE_NO_ERROR || !kLoginErrors[code].message)
        return;
    ShowServiceMessage(_("Google Login Error!"), wxGetTranslation(wxString::FromUTF8(kLoginErrors[code].message)));
}

bool NodeGoogle::FetchCaptchaImage(const wxString& captchaAddress, wxImage& picture)
{
    const std::string path = captchaAddress.utf8_string();
    if (!IsRelativeCaptchaPath(path))
        return false;
    WebReply reply = FetchUrl(AccountAddress("/accounts/" + path), kCaptchaLimit);
    if (reply.result != CURLE_OK || reply.body.empty())
        return false;
    wxMemoryInputStream stream(reply.body.data(), reply.body.size());
    wxSize declared;
    // The picture is checked before LoadFile decodes it in full.
    if (!IsPictureDecodable(stream, declared))
        return false;
    // Silences wxWidgets' own log messages until the function returns, so a broken picture shows
    // up only as false.
    wxLogNull quiet;
    return picture.LoadFile(stream, wxBITMAP_TYPE_JPEG) && picture.IsOk();
}

bool NodeGoogle::ClientLogin(bool withCaptcha, const wxString& captchaAddress, const wxString& captchaToken)
{
    // Every further attempt (CAPTCHA, refused password) is a new round of this loop, not a deeper call.
    wxString address = captchaAddress;
    wxString token = captchaToken;
    for (;;) {
        wxString nextAddress, nextToken;
        switch (TryClientLogin(withCaptcha, address, token, nextAddress, nextToken)) {
        case Attempt::SignedIn:
            return true;
        case Attempt::Failed:
            return false;
        case Attempt::AskAgain:
            // A refused password starts afresh: the old CAPTCHA address and token are not carried
            // into the next prompt.
            withCaptcha = false;
            address.clear();
            token.clear();
            break;
        case Attempt::AskWithCaptcha:
            withCaptcha = true;
            address = nextAddress;
            token = nextToken;
            break;
        }
    }
}

// One round of prompt, request and answer. The two next values are filled only for AskWithCaptcha;
// the other results leave them empty, as ClientLogin passed them in.
NodeGoogle::Attempt NodeGoogle::TryClientLogin(bool withCaptcha, const wxString& captchaAddress,
    const wxString& captchaToken, wxString& nextCaptchaAddress, wxString& nextCaptchaToken)
{
    if (BeginLogin())
        return Attempt::SignedIn;
    lastLoginError = GOOGLE_NO_ERROR;
    LoginPrompt prompt;
    prompt.showCaptcha = withCaptcha;
    // Without its picture the user could not answer the CAPTCHA, so the attempt ends before the
    // prompt.
    if (withCaptcha && !FetchCaptchaImage(captchaAddress, prompt.captcha)) {
        NotifyLoginFinished();
        return Attempt::Failed;
    }
    prompt.firstGroup = wxT("Google");
    prompt.secondGroup = serviceDisplayName;
    if (serviceDisplayName == wxT("YouTube"))
        prompt.hint = wxString::FromUTF8(kYouTubeHint);
    LoginAnswer answer = AskForLogin(prompt);
    if (!answer.confirmed) {
        NotifyLoginFinished();
        return Attempt::Failed;
    }
    userName = answer.login;
    password = answer.password;
    if (withCaptcha)
        captchaAnswer = answer.captchaText;

    std::vector<WebFormPart> form = {TextPart("accountType", "HOSTED_OR_GOOGLE"),
        TextPart("Email", userName.utf8_string()), TextPart("Passwd", password.utf8_string()),
        TextPart("service", GetServiceName(serviceIndex).utf8_string()),
        TextPart("source", "Brenmoric-Glimmerdx-0.1")};
    if (withCaptcha) {
        // The token tells the service which picture the typed answer belongs to.
        form.push_back(TextPart("logintoken", captchaToken.utf8_string()));
        form.push_back(TextPart("logincaptcha", captchaAnswer.utf8_string()));
    }
    WebReply reply = Web().PostMultipart(AccountAddress("/accounts/ClientLogin"), form);
    // Called once the answer is in, whatever it says, so the returns below need no call of their
    // own.
    NotifyLoginFinished();
    if (reply.result == CURLE_UNSUPPORTED_PROTOCOL) {
        wxLogError(wxT("Curl library does not support requested protocol."));
        return Attempt::Failed;
    }
    if (reply.result != CURLE_OK || reply.body.empty())
        return Attempt::Failed;
    // A 200 is read for the Auth line and a 403 for the error lines; other statuses are not
    // parsed.
    if (reply.status != 200 && reply.status != 403)
        return Attempt::Failed;

    std::string remembered[2];  // CaptchaUrl, CaptchaToken
    size_t start = 0;
    while (start < reply.body.size()) {
        size_t end = reply.body.find('\n', start);
        if (end == std::string::npos)
            end = reply.body.size();
        std::string line = reply.body.substr(start, end - start);
        start = end + 1;
        // Replies end their lines with CR LF: a CR left on the token would break every later request.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first "=" parts the line, so "CaptchaUrl=Captcha?ctoken=ab" keeps
        // "Captcha?ctoken=ab" as its value.
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (reply.status == 200) {
            if (name == "Auth" && !value.empty()) {
                authToken = value;
                SetLoggedIn(true);
                return Attempt::SignedIn;
            }
            continue;
        }
        if (name == "Error") {
            // An unknown error name matches no row and leaves GOOGLE_NO_ERROR, which ends as
            // Failed without a message.
            for (int code = 0; code < GOOGLE_NO_ERROR; ++code)
                if (value == kLoginErrors[code].value)
                    lastLoginError = code;
        } else if (name == "CaptchaUrl") {
            remembered[0] = value;
        } else if (name == "CaptchaToken") {
            remembered[1] = value;
        }
    }
    // Decided after the last line, since the address and token may come before or after the Error
    // line.
    if (lastLoginError == GOOGLE_CAPTCHA_REQUIRED) {
        nextCaptchaAddress = FromUtf8Text(remembered[0]);
        nextCaptchaToken = FromUtf8Text(remembered[1]);
        return Attempt::AskWithCaptcha;
    }
    ShowLoginError(lastLoginError);
    // A wrong password asks the user again; other errors end the login. A 200 without an Auth line
    // also ends here as Failed.
    return lastLoginError == GOOGLE_BAD_AUTHENTICATION ? Attempt::AskAgain : Attempt::Failed;
}

// Uses the caller's session when one is given, otherwise the source's own. With a null document
// any non-empty body counts as success; the HTTP status is not tested, so callers that care must
// read the document.
bool NodeGoogle::AuthorizedGet(const std::string& url, wxXmlDocument* document, WebSession* session)
{
    WebReply reply = (session ? *session : Web()).Get(url, {AuthorizationHeader()});
    if (reply.result != CURLE_OK || reply.body.empty())
        return false;
    return !document || ParseXmlReply(reply.body, *document);
}

bool NodeGoogle::AuthorizedPostAtom(
    const std::string& url, const wxString& entry, wxXmlDocument* document, WebSession* session)
{
    // A body piece holds either text or a file path; here the entry is the single piece, as text.
    WebReply reply = (session ? *session : Web())
                         .PostBody(url, {AuthorizationHeader(), "Content-Type: application/atom+xml"},
                             {WebBodyPiece{entry.utf8_string(), std::string()}});
    if (reply.result != CURLE_OK || reply.body.empty())
        return false;
    return !document || ParseXmlReply(reply.body, *document);
}

bool NodeGoogle::UploadMediaWithEntry(
    ContentItem* item, wxXmlDocument& reply, const wxString& uploadUrl, const wxString& entry)
{
    UploadFile file;
    if (!file.Prepare(item) || file.Size() < 0)
        return false;
    const wxString extension = wxString::FromUTF8(file.Name()).AfterLast(wxT('.'));
    // AfterLast returns the whole name when there is no dot, so "clip" would pass for an
    // extension; the dot is therefore tested separately.
    std::string type = file.Name().find('.') == std::string::npos ? std::string()
                                                                    : MimeTypeForExtension(extension).utf8_string();
    // For YouTube, types other than these two are sent as plain binary data.
    if (serviceIndex == 5 && type != "video/mp4" && type != "video/mpeg")
        type = "application/octet-stream";
    std::vector<std::string> headers = {AuthorizationHeader()};
    if (sendDeveloperKey) {
        headers.push_back(HeaderSafe("X-GData-Key: key=" + developerKey.utf8_string()));
        headers.push_back(HeaderSafe("X-GData-Client: " + clientId.utf8_string()));
    }
    headers.push_back(HeaderSafe("Slug: " + file.Name()));
    headers.push_back("Content-Type: multipart/related; boundary=\"DATA--BOUNDARY\"");
    // The first part is the Atom entry, the second the media. The blank line at the end closes the
    // second part's headers, so the file's bytes must follow directly.
    const std::string opening = std::string(kBoundaryLine) + "Content-Type: application/atom+xml; charset=UTF-8\r\n\r\n"
        + entry.utf8_string() + kBoundaryLine + "Content-Type: " + type
        + "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    WebSession session;
    // Text, file, text: the file goes by its path between the two, so its content is not joined
    // into a string here.
    WebReply answer = session.PostBody(uploadUrl.utf8_string(), headers,
        {WebBodyPiece{opening, std::string()}, WebBodyPiece{std::string(), file.Path()},
            WebBodyPiece{kClosingBoundary, std::string()}});
    return ParseUploadReply(answer, reply);
}

bool NodeGoogle::UploadMediaOnly(ContentItem* item, wxXmlDocument& reply, const wxString& uploadUrl)
{
    UploadFile file;
    if (!file.Prepare(item) || file.Size() < 0)
        return false;
    const std::string name = file.Name();
    // A name without a dot has no extension to judge by, so the item's own type is used. The body
    // is the bare file, and its name travels in the Slug header.
    const std::string type = name.find('.') == std::string::npos
        ? item->GetMimeType().utf8_string()
        : MimeTypeForExtension(wxString::FromUTF8(name).AfterLast(wxT('.'))).utf8_string();
    // The length goes as curl's own Content-Length, counted in 64 bits.
    WebSession session;
    WebReply answer = session.PostBody(uploadUrl.utf8_string(),
        {AuthorizationHeader(), HeaderSafe("Content-Type: " + type), HeaderSafe("Slug: " + name)},
        {WebBodyPiece{std::string(), file.Path()}});
    return ParseUploadReply(answer, reply);
}

std::string NodeGoogle::AuthorizationHeader() const
{
    // Built anew for each request, so it carries the token of the latest sign-in.
    return HeaderSafe("Authorization: GoogleLogin auth=" + authToken);
}
