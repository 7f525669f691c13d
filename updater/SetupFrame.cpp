/*
 * Drives the updater's window as a chain of posted events. A "do:" link on one of the program's
 * own pages becomes a command list, and each command runs in an event of its own. A command posts
 * its step first and the event for the next command after it, so the queue keeps them in order;
 * installer and wait commands break that chain. The list, its pieces and the index of the next one
 * are the state these steps share. File paths given by commands must resolve to files below the
 * program folder.
 */
#include "updater/SetupFrame.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/uri.h>
#include <wx/utils.h>

#include "app/common/NetworkUtils.h"
#include "app/common/SystemFamilyName.h"
#include "ui/WebBrowser.h"
#include "ui/ZKBitmapButton.h"
#include "updater/DownloadStatus.h"
#include "updater/MyFrame.h"
#include "updater/SetupEvents.h"
#include "updater/SetupSession.h"
#include "updater/UpdateService.h"

wxBEGIN_EVENT_TABLE(SetupFrame, wxFrame)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_COMMAND_LIST, SetupFrame::OnCommandListStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_NEXT_COMMAND, SetupFrame::OnNextCommandStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_SHOW_PAGE, SetupFrame::OnShowPageStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_STATUS, SetupFrame::OnStatusStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_MESSAGE, SetupFrame::OnMessageStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_CLOSE, SetupFrame::OnCloseStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_LAUNCH, SetupFrame::OnLaunchStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_AFTER_LAUNCH, SetupFrame::OnAfterLaunchStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_INSTALLER, SetupFrame::OnInstallerStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_DOWNLOAD, SetupFrame::OnDownloadStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_PROGRESS, SetupFrame::OnProgressStep)
    EVT_COMMAND(wxID_ANY, EVT_SETUP_INSTALL, SetupFrame::OnInstallStep)
    EVT_TIMER(SetupFrame::kPulseTimerId, SetupFrame::OnTimer)
    EVT_TIMER(SetupFrame::kWaitTimerId, SetupFrame::OnWaitTimer)
    EVT_ERASE_BACKGROUND(SetupFrame::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {

// The real path of an existing file or folder: "..", "." and links resolved; empty when missing.
wxString RealPath(const wxString& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.utf8_str(), resolved))
        return wxString();
    return wxString::FromUTF8(resolved);
}

// A local path becomes a file address; addresses pass unchanged.
wxString BrowserAddress(const wxString& address)
{
    if (address.StartsWith(wxT("/")))
        return wxFileSystem::FileNameToURL(wxFileName(address));
    return address;
}

// Without an active event loop nothing can be yielding, so the answer is false.
bool InsideYield()
{
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && loop->IsYielding();
}

} // namespace

SetupFrame::SetupFrame(SetupSession& session, const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(700, 500),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxCLIP_CHILDREN, wxT("frame")),
      session(session), pulseTimer(this, kPulseTimerId), waitTimer(this, kWaitTimerId)
{
    CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY, wxT("status_line"));
    sizer = new wxBoxSizer(wxVERTICAL);
    browser = new WebBrowser(this, kBrowserId, this);
    browser->SetBackgroundColour(*wxWHITE);
    sizer->Add(browser, 1, wxEXPAND);
    progress = new DownloadStatus(this, kStatusId, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                  wxT("DownloadStatus"));
    sizer->Add(progress, 0, wxEXPAND);
    SetSizer(sizer);

    // The object SetupApp installed with wxConfigBase::Set; it has to exist before this
    // constructor runs.
    configuration = wxConfigBase::Get();
    const wxString version = configuration->Read(wxT("/Version"), wxT("0"));
    applicationDataFolder = configuration->Read(wxT("/AppDataFolder"), wxT("/Setup"));
    const wxString failSetting = configuration->Read(wxT("/FailURL"), wxString());
    applicationName = configuration->Read(wxT("/AppName"), wxT("VQSetup"));
    registrySubKey = configuration->Read(wxT("/RegKey"), wxString());
    const wxString startSetting = configuration->Read(wxT("/InitialURL"), wxT("pages/start_%s.html"));
    publicKeyPath = session.ProgramFolder() + configuration->Read(wxT("/InstallerKey"), wxT("product-key.pem"));
    LoadNetworkSettings();

    const int captionHeight = wxSystemSettings::GetMetric(wxSYS_CAPTION_Y, this);
    // Must come before LocaleShortName is read, since the page names and the update query are
    // built from it. Its first two letters choose the page, "de" for "de_DE".
    session.SetLanguage(wxLocale::GetSystemLanguage());
    const wxString languageCode = session.LocaleShortName().Left(2);
    failPage = LocalPage(failSetting, languageCode);
    startPage = LocalPage(startSetting, languageCode);
    queryString = BuildUpdateQuery(session.LocaleShortName(), SystemFamilyName(),
                                   version);

    progress->Hide();
    Layout();
    const wxSize size = GetSize();
    // An unknown metric is negative and counts as 0. From 700 by 500 with a caption of 30 the
    // window grows to 740 by 594.
    SetSize(size.GetWidth() + 40, size.GetHeight() + 32 + (captionHeight > 0 ? captionHeight : 0) + 32);
    Centre(wxBOTH);
}

// The browser is a child window and outlives this body, so its sink is cleared first; otherwise it
// could call into a frame already half destroyed.
SetupFrame::~SetupFrame()
{
    if (browser)
        browser->SetSink(nullptr);
    CloseDownloadFile();
}

// "pages/start_%s.html" with "fr" gives pages/start_fr.html if that file exists, otherwise
// pages/start_en.html, which is returned without a check.
wxString SetupFrame::LocalPage(const wxString& setting, const wxString& languageCode) const
{
    const wxString page = session.ProgramFolder() + SubstituteFirst(setting, languageCode);
    if (wxFileName::FileExists(page))
        return page;
    return session.ProgramFolder() + SubstituteFirst(setting, wxT("en"));
}

void SetupFrame::Start()
{
    if (session.Options().updateMode)
        RunUpdateCheck();
    else
        ShowPage(startPage);
}

// Update paints at once instead of waiting for the event loop, which the sleep in ShowPage holds
// up.
void SetupFrame::Repaint()
{
    Refresh();
    Update();
}

void SetupFrame::ShowPage(const wxString& address)
{
    const bool webAddress = !session.Options().updateMode && address.StartsWith(wxT("http:"));
    // The network is asked again only while offline is set; once it is back the flag is cleared
    // and the address itself is shown instead of failPage.
    if (webAddress && offline && IsInternetAvailable())
        offline = false;
    browser->Navigate(BrowserAddress(webAddress && offline ? failPage : address));
    Repaint();
    wxMilliSleep(100);
}

// QueueEvent takes ownership of the event, so it must not be deleted or used afterwards. The step
// runs from the event loop, behind those already queued.
void SetupFrame::PostStep(wxEventType type, const wxString& text)
{
    auto* event = new wxCommandEvent(type, GetId());
    event->SetString(text);
    event->SetEventObject(this);
    QueueEvent(event);
}

// stop is set at once, while the close waits its turn in the queue.
void SetupFrame::Cancel()
{
    stop = true;
    PostEmptyStep(EVT_SETUP_CLOSE);
}

// Either of wxYES and wxNO brings up both buttons. ShowModal gives 0 only for No, so Yes and OK
// both return true. stop takes stopValue before the box opens.
bool SetupFrame::AskUser(const wxString& text, const wxString& title, long buttons, bool stopValue)
{
    stop = stopValue;
    MyFrame box(title, text, buttons & (wxYES | wxNO) ? (wxYES | wxNO) : wxOK);
    return box.ShowModal() != 0;
}

// OnMessageStep splits at the first "|", so the text must not contain one: "a|b" with title "T"
// would show "a" under the title "b|T". The title may hold one.
void SetupFrame::ShowMessage(const wxString& text, const wxString& title)
{
    PostStep(EVT_SETUP_MESSAGE, text + wxT("|") + title);
}

void SetupFrame::ShowProgress(bool show)
{
    progress->Show(show);
    if (show && progress->GetStopButton())
        progress->GetStopButton()->SetTooltipKey(_("Cancel download"));
    // Lays the window out again, so the browser gives up or regains the room of the progress bar.
    Layout();
}

bool SetupFrame::IsProgramPage(const wxString& address) const
{
    if (!address.Lower().StartsWith(wxT("file:")))
        return false;
    // The scheme was matched without case, so it is cut off and put back in lower case; query and
    // fragment are no part of the file name.
    const wxString file =
        wxFileSystem::URLToFileName(wxT("file:") + address.Mid(5).BeforeFirst(wxT('#')).BeforeFirst(wxT('?')))
            .GetFullPath();
    const wxString folder = RealPath(session.ProgramFolder());
    const wxString page = RealPath(file);
    // Both paths are resolved, so ".." or a link that leads out of the folder fails the prefix
    // test. The added "/" keeps "/opt/app2/x" from counting as inside "/opt/app".
    return !folder.empty() && !page.empty() && page.StartsWith(folder + wxT("/")) && wxFileName::FileExists(page);
}

// Keeps the same folder rule as IsProgramPage and returns the resolved path. An empty name
// resolves to the folder itself, which lacks the "/" after it and so gives an empty result.
wxString SetupFrame::ResolveProgramFile(const wxString& relative) const
{
    const wxString folder = RealPath(session.ProgramFolder());
    const wxString path = RealPath(session.ProgramFolder() + relative);
    if (folder.empty() || path.empty() || !path.StartsWith(folder + wxT("/")) || !wxFileName::FileExists(path))
        return wxString();
    return path;
}

bool SetupFrame::OnBeforeNavigate(const wxString& address)
{
    wxString list;
    // Unescaped before the list is split, so "do:wait:5%26%26quit" holds two commands, "wait:5"
    // and "quit".
    if (!TakeCommandList(wxURI::Unescape(address), list))
        return true;
    // Only the program's own pages may give commands; a link on any other page goes nowhere.
    if (IsProgramPage(browser->GetCurrentAddress()))
        PostStep(EVT_SETUP_COMMAND_LIST, list);
    return false;
}

void SetupFrame::OnCommandListStep(wxCommandEvent& event)
{
    // A waited-for program blocks the window in the original design: no list starts meanwhile.
    if (runningProgram > 0)
        return;
    commandList = event.GetString();
    commands = SplitCommandList(commandList);
    nextCommand = 0;
    PostEmptyStep(EVT_SETUP_NEXT_COMMAND);
}

void SetupFrame::OnNextCommandStep(wxCommandEvent&)
{
    if (nextCommand >= int(commands.size()))
        return;
    // The index moves on before the command runs, so whatever posts the next event continues with
    // the following command.
    const SetupCommand command = ClassifyCommand(commands[size_t(nextCommand++)]);
    wxMilliSleep(100);
    Repaint();
    switch (command.kind) {
    case SetupCommandKind::Installer:
        PostStep(EVT_SETUP_INSTALLER, command.rest);
        // Returns without posting the next command: the list does not run on while the installer
        // step has its turn.
        return;
    case SetupCommandKind::Exec: {
        wxString rest = command.rest;
        if (session.Options().updateMode)
            waitForProgram = false;
        // Trim(false) strips white space on the left: "exec: tool" launches "tool". An empty rest
        // stands for the installed program.
        PostStep(EVT_SETUP_LAUNCH, rest.Trim(false));
        break;
    }
    case SetupCommandKind::Quit:
        Cancel();
        break;
    case SetupCommandKind::Popup:
    case SetupCommandKind::File: {
        // A local page starts afresh, so the next web address gets the query again; a popup leaves
        // the flag alone.
        if (command.kind == SetupCommandKind::File)
            queryAppended = false;
        const wxString page = ResolveProgramFile(command.rest.BeforeFirst(wxT('?')).BeforeFirst(wxT('#')));
        if (!page.empty())
            PostStep(EVT_SETUP_SHOW_PAGE, page);
        break;
    }
    case SetupCommandKind::Wait: {
        const int seconds = WaitSeconds(command.rest);
        if (seconds > 0) {
            // OnWaitTimer posts the next command when the time is up, so this case must return;
            // reaching the post at the end would run the next command at once.
            waitTimer.StartOnce(seconds * 1000);
            return;
        }
        break;
    }
    case SetupCommandKind::WebAddress: {
        // Pages from the web are shown, never scripts or local files by this road.
        if (!command.rest.StartsWith(wxT("https://")) && !command.rest.StartsWith(wxT("http://")))
            break;
        wxString address = command.rest;
        if (!session.Options().updateMode && !queryAppended)
            address += queryString;
        queryAppended = true;
        PostStep(EVT_SETUP_SHOW_PAGE, address);
        break;
    }
    }
    // Posted last, so the step queued by this command is handled before the next command is read.
    PostEmptyStep(EVT_SETUP_NEXT_COMMAND);
}

void SetupFrame::OnWaitTimer(wxTimerEvent&) { PostEmptyStep(EVT_SETUP_NEXT_COMMAND); }

void SetupFrame::OnShowPageStep(wxCommandEvent& event)
{
    ShowPage(event.GetString());
    Repaint();
}

void SetupFrame::OnStatusStep(wxCommandEvent& event)
{
    if (event.GetString() == wxT("NOSHOW")) {
        progress->Hide();
        Layout();
        return;
    }
    progress->SetStatus(event.GetString());
    ShowProgress(true);
}

void SetupFrame::OnMessageStep(wxCommandEvent& event)
{
    const wxString text = event.GetString().BeforeFirst(wxT('|'));
    const wxString title = event.GetString().AfterFirst(wxT('|'));
    // Passing false also clears stop before the box opens.
    AskUser(text, title, wxOK, false);
}

void SetupFrame::OnCloseStep(wxCommandEvent&) { CloseOutsideYield(); }

// A yield runs the idle pass that frees closed windows. Whoever yields may be waiting inside the web view
// (a synchronous script run waits for its result that way), and it would go on in a freed view: so a close
// that comes inside a yield waits for an idle time outside it.
void SetupFrame::CloseOutsideYield()
{
    if (!InsideYield()) {
        Close(true);
        return;
    }
    // Further close requests during the wait must not bind the idle handler a second time.
    if (closeDeferred)
        return;
    closeDeferred = true;
    Bind(wxEVT_IDLE, &SetupFrame::OnDeferredClose, this);
}

void SetupFrame::OnDeferredClose(wxIdleEvent& event)
{
    if (InsideYield()) {
        // Asks for another idle event, so the close does not have to wait for new input to wake
        // the loop.
        event.RequestMore();
        return;
    }
    // Unbound before closing, so a later idle pass cannot close the window again.
    Unbind(wxEVT_IDLE, &SetupFrame::OnDeferredClose, this);
    Close(true);
}
