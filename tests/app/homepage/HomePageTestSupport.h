// Shared pieces of the home page and browser window tests.
#pragma once

#include <utility>
#include <vector>
#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include "app/HomePage.h"

class WebBrowser;

// Collects the command events that reach it.
class CommandRecorder : public wxEvtHandler
{
public:
    CommandRecorder();
    std::vector<wxString> commands;
    std::vector<int> senderIds;
};

// A home page that also remembers what each address it was asked about got.
class ProbedHomePage : public HomePage
{
public:
    using HomePage::HomePage;
    bool OnBeforeNavigate(const wxString& address) override;
    bool WasAsked(const wxString& part) const;
    std::vector<std::pair<wxString, bool>> asked;
};

// Answers every modal dialog at once and counts them.
class DialogAnswerer : public wxModalDialogHook
{
public:
    DialogAnswerer() { Register(); }
    ~DialogAnswerer() override { Unregister(); }
    int shown = 0;
    wxString message;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

bool HasWebView();
wxString FileUrl(const wxString& path);
// Clicks the element with that id on the page shown.
void ClickElement(WebBrowser* browser, const char* id);
// The title of the page shown, waiting for it to become the expected one.
bool WaitForTitle(WebBrowser* browser, const wxString& title);
size_t TopLevelWindowCount();
// Lets the event loop run for a few rounds.
void Settle();
