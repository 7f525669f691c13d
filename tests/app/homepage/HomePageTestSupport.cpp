/*
 * Drives the home page and browser windows from tests and records what they do. Clicks are made by
 * script inside the page, and their effects arrive later through the event loop, so a test clicks,
 * pumps events until a title or record appears, then checks it. Recorders keep entries in order of
 * arrival.
 */
#include "HomePageTestSupport.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include "app/common/ProgramEvents.h"
#include "ui/WebBrowser.h"
#include "tests/ui/controls/ControlsTestSupport.h"

CommandRecorder::CommandRecorder()
{
    Bind(EVT_ZKGO_COMMAND, [this](wxCommandEvent& event) {
        commands.push_back(event.GetString());
        senderIds.push_back(event.GetId());
    });
}

bool ProbedHomePage::OnBeforeNavigate(const wxString& address)
{
    // The real decision is made first and returned unchanged, so recording does not alter how the
    // page behaves.
    const bool result = HomePage::OnBeforeNavigate(address);
    asked.emplace_back(address, result);
    return result;
}

bool ProbedHomePage::WasAsked(const wxString& part) const
{
    for (const auto& entry : asked)
        if (entry.first.Contains(part))
            return true;
    return false;
}

int DialogAnswerer::Enter(wxDialog* dialog)
{
    ++shown;
    if (wxMessageDialog* box = dynamic_cast<wxMessageDialog*>(dialog))
        message = box->GetMessage();
    // Any result other than wxID_NONE makes wxWidgets skip showing the dialog and return this
    // value from ShowModal().
    return wxID_OK;
}

bool HasWebView()
{
    return wxWebView::IsBackendAvailable(wxWebViewBackendDefault);
}

wxString FileUrl(const wxString& path)
{
    return wxT("file://") + path;
}

void ClickElement(WebBrowser* browser, const char* id)
{
    browser->GetWebView()->RunScript(
        wxString::Format(wxT("document.getElementById('%s').click();"), id));
}

bool WaitForTitle(WebBrowser* browser, const wxString& title)
{
    return PumpUntil([&] { return browser->GetWebView()->GetCurrentTitle() == title; }, "the page's title");
}

size_t TopLevelWindowCount()
{
    return wxTopLevelWindows.GetCount();
}

void Settle() { PumpFor(std::chrono::milliseconds(300)); }
