/*
 * Implements what the web sources have in common: reading remote files and pictures, posting
 * notices to the top window, joining request parameters and talking to the user. Remote files are
 * downloaded whole into a temporary file, which then serves the reads. The login page, the message
 * box and the login question each look first for a replacement function kept in a static variable
 * and use the real window when there is none. One mutex guards these three variables.
 */
#include "sharing/NodeInternet.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "app/common/FileTypes.h"
#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/NetworkUtils.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/AlbumItemsView.h"
#include "sharing/LoginDialog.h"
#include "ui/WebBrowserDialog.h"

namespace {

// Guards the three functions below. Each user copies its function under the lock and calls the
// copy after releasing it, so a replacement may run for long or call a setter itself; std::mutex
// cannot be locked twice by one thread.
std::mutex showerLock;
NodeInternet::LoginPageShower loginPageShower;
NodeInternet::MessageShower messageShower;
NodeInternet::LoginAsker loginAsker;

}  // namespace

NodeInternet::NodeInternet()
{
    typeFlags |= NODE_INTERNET;
    loggedIn = false;
}

NodeInternet::~NodeInternet() = default;

NodeFileHandle NodeInternet::OpenFile(const wxString& address)
{
    // The temporary file has no lasting name and disappears when it is closed, so CloseFile is all
    // the cleanup a handle needs.
    FILE* file = std::tmpfile();
    if (!file)
        return nullptr;
    if (!FetchUrlToFile(address.utf8_string(), file, static_cast<size_t>(GetNetworkSettings().maxFileBytes))) {
        std::fclose(file);
        return nullptr;
    }
    // The download leaves the position at the end of the file; without this the first read would
    // return nothing.
    std::rewind(file);
    return file;
}

void NodeInternet::CloseFile(NodeFileHandle file)
{
    if (file)
        std::fclose(static_cast<FILE*>(file));
}

long NodeInternet::ReadFile(NodeFileHandle file, void* buffer, long size)
{
    if (!file || size <= 0)
        return 0;
    // With an element size of 1, fread returns a count of bytes: if 1000 bytes are left and 4096
    // are asked for, the result is 1000, and the next call returns 0.
    return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(file)));
}

bool NodeInternet::LoadImage(MarkedJpegImage& holder, const wxString& address, const wxString& mimeType)
{
    wxImage* image = new wxImage();
    if (!LoadImageFromUrl(*image, address, mimeType)) {
        delete image;
        return false;
    }
    // The picture is deleted here only on failure; from this call on the pointer is left to the
    // holder.
    holder.SetImage(image);
    return true;
}

// Downloads the full picture and scales it down to a size that FitSize derives from the wanted
// one. For a photo item the real dimensions are recorded on the way, before scaling, so they are
// stored even if the fitted size turns out unusable and the call returns false.
bool NodeInternet::LoadThumbnail(wxImage& image, const wxString& address, const wxSize& size, ContentItem* item)
{
    wxImage picture;
    if (!LoadImageFromUrl(picture, address, item ? item->GetMimeType() : wxString()))
        return false;
    // The media type is what makes the cast to CIPhoto valid, so it must be checked first.
    if (item && item->MediaType() == MEDIA_PHOTO) {
        CIPhoto* photo = static_cast<CIPhoto*>(item);
        photo->fileSize = 0;
        photo->width = picture.GetWidth();
        photo->height = picture.GetHeight();
    }
    const wxSize fitted = FitSize(picture.GetWidth(), picture.GetHeight(), size.GetWidth(), size.GetHeight(), true);
    if (fitted.GetWidth() <= 0 || fitted.GetHeight() <= 0)
        return false;
    image = picture.Scale(fitted.GetWidth(), fitted.GetHeight(), wxIMAGE_QUALITY_NORMAL);
    return image.IsOk();
}

bool NodeInternet::LoadImageFromUrl(wxImage& image, const wxString& address, const wxString& mimeType)
{
    // A given MIME type decides alone: if it is unknown, the extension is not tried. The type is
    // settled before the download, so a picture of an unknown type costs no request.
    int type = mimeType.empty() ? -1 : GetImageTypeFromMimeType(mimeType);
    if (mimeType.empty()) {
        // The extension of the path, not of the query.
        wxString path = address.BeforeFirst(wxT('?')).BeforeFirst(wxT('#'));
        type = GetImageTypeFromExtension(path);
    }
    if (type < 0)
        return false;
    WebReply reply = FetchUrl(address.utf8_string(), static_cast<size_t>(GetNetworkSettings().maxPictureBytes));
    if (!reply.Ok())
        return false;
    // The stream reads straight from the reply's body without copying it, so reply must stay alive
    // and unchanged until decoding is done.
    wxMemoryInputStream stream(reply.body.data(), reply.body.size());
    wxSize declared;
    if (!IsPictureDecodable(stream, declared))
        return false;
    wxLogNull quiet;
    return image.LoadFile(stream, static_cast<wxBitmapType>(type)) && image.IsOk();
}

// Queues the event for the top window and returns without waiting for its handling. With no GUI
// application or no top window the notice is dropped. wxQueueEvent takes ownership of the event,
// so it is created only once a receiver is known.
void NodeInternet::PostNotice(const wxEventType& type, bool withName)
{
    wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
    wxWindow* top = app ? app->GetTopWindow() : nullptr;
    if (!top)
        return;
    wxCommandEvent* event = new wxCommandEvent(type);
    if (withName)
        event->SetString(GetName());
    wxQueueEvent(top, event);
}

bool NodeInternet::BeginLogin()
{
    if (loggedIn)
        return true;
    PostNotice(EVT_WEB_LOGIN, true);
    return false;
}

wxString NodeInternet::SignInFailureText()
{
    wxString text;
    if (web.LastRequestReachedServer()) {
        text = _("Unable to sign in to %s: the service answered with an error.\n\nPlease try again later. If "
                 "you closed the login window before signing in, try again and sign in there.");
    } else {
        text = _("Unable to Connect to %s");
        text += _(",\n\nPlease verify that you have a valid internet connection.\n\nIf you are connected to "
                  "the internet, click the desired social network button to try again.\nRemember, you "
                  "must wait until you have logged in successfully before closing the login window");
    }
    // The name is put in by Replace, not Format, so a percent sign in the text or the name does no
    // harm. The last argument limits it to the first "%s".
    text.Replace(wxT("%s"), GetName(), false);
    return text;
}

void NodeInternet::NotifyItemsChanged()
{
    PostNotice(EVT_WEB_LOADING, true);
}

void NodeInternet::NotifyLoginFinished()
{
    PostNotice(EVT_WEB_DONE, false);
}

std::string NodeInternet::JoinRequestParameters(std::vector<std::string> parameters, bool separate, bool sort)
{
    // Whole "name=value" strings are compared, so the equals sign counts too: "a1=x" comes before
    // "a=x", because "1" is a lower byte than "=". With separate set the result is "a1=x&a=x",
    // without it "a1=xa=x". The vector is a copy, so the caller's order is kept.
    if (sort)
        std::stable_sort(parameters.begin(), parameters.end());
    std::string joined;
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (separate && i > 0)
            joined += '&';
        joined += parameters[i];
    }
    return joined;
}

size_t NodeInternet::AppendResponseText(char* data, size_t size, size_t count, std::string* target)
{
    // Chunks end anywhere, inside a character too: the text is decoded once it is complete.
    if (!target)
        return 0;
    target->append(data, size * count);
    return size * count;
}

size_t NodeInternet::AppendResponseBytes(char* data, size_t size, size_t count, ResponseBuffer* target)
{
    if (!target)
        return 0;
    target->bytes.append(data, size * count);
    return size * count;
}

void NodeInternet::SetLoginPageShower(LoginPageShower shower)
{
    std::lock_guard<std::mutex> guard(showerLock);
    loginPageShower = std::move(shower);
}

void NodeInternet::ShowLoginPage(const wxString& address, ReloadEventCallbackClass* listener, wxWindow* parent)
{
    LoginPageShower shower;
    {
        std::lock_guard<std::mutex> guard(showerLock);
        shower = loginPageShower;
    }
    if (shower) {
        shower(this, address);
        return;
    }
    wxString title = _("Login to %s...");
    title.Replace(wxT("%s"), GetName(), false);
    WebBrowserDialog dialog(parent, WebBrowserDialog::kDialogId, title);
    dialog.SetListener(listener);
    dialog.Navigate(address);
    dialog.ShowModal();
}



void NodeInternet::SetMessageShower(MessageShower shower)
{
    std::lock_guard<std::mutex> guard(showerLock);
    messageShower = std::move(shower);
}

void NodeInternet::ShowServiceMessage(const wxString& title, const wxString& text)
{
    MessageShower shower;
    {
        std::lock_guard<std::mutex> guard(showerLock);
        shower = messageShower;
    }
    if (shower) {
        shower(title, text);
        return;
    }
    // The texts are captured by value because a worker returns from this function before the GUI
    // thread runs the lambda.
    auto show = [title, text] { wxMessageBox(text, title, wxOK); };
    if (wxThread::IsMain())
        show();
    else if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(show);
}

void NodeInternet::SetLoginAsker(LoginAsker asker)
{
    std::lock_guard<std::mutex> guard(showerLock);
    loginAsker = std::move(asker);
}

LoginAnswer NodeInternet::AskForLogin(const LoginPrompt& prompt)
{
    LoginAsker asker;
    {
        std::lock_guard<std::mutex> guard(showerLock);
        asker = loginAsker;
    }
    if (asker)
        return asker(this, prompt);
    LoginAnswer answer;
    LoginDialog dialog(nullptr, prompt.showCaptcha, prompt.captcha, prompt.firstGroup, prompt.secondGroup, prompt.hint,
        10012, wxEmptyString, wxDefaultPosition, wxSize(400, 300),
        wxRESIZE_BORDER | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // Closing the dialog in another way than OK returns the blank answer with confirmed false,
    // even if the dialog had offered a saved login.
    if (dialog.ShowModal() != LoginDialog::kOkId)
        return answer;
    answer.confirmed = true;
    answer.login = dialog.GetLogin();
    answer.password = dialog.GetPassword();
    answer.captchaText = dialog.GetCaptchaText();
    return answer;
}

std::string NodeInternet::ServiceAddress(const wxString& setting, const char* fallback, const std::string& path)
{
    wxString base = wxString::FromUTF8(fallback);
    // Get(false) does not create a configuration object when none is set; the fallback is then
    // used.
    if (wxConfigBase* config = wxConfigBase::Get(false))
        base = config->Read(wxT("/ServiceAddresses/") + setting, base);
    // The loop removes every trailing slash, so path has to bring its own: "host/api//" and "/v1"
    // give "host/api/v1".
    while (base.EndsWith(wxT("/")))
        base.RemoveLast();
    return base.utf8_string() + path;
}

ContentItemList* NodeInternet::GetAlbumView(const wxString& albumName, const wxString& targetAlbum)
{
    return FillAlbumItemsView(*this, albumList, photoList, albumName, targetAlbum);
}

ContentItemList* NodeInternet::GetVideoAlbumView(const wxString& albumName)
{
    return FillAlbumItemsView(*this, albumList, videoList, albumName, albumName);
}
