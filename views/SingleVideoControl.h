// The video page's view of one video at a time, with Previous and Next: a local video plays in the
// view's player, a web-service video is shown in the embedded browser through a local page.
#pragma once

#include <memory>
#include <wx/scrolwin.h>

#include "ui/BrowserEvents.h"
#include "ui/content/ControlBase.h"

class ContentItem;
class VideoPlayer;
class WebBrowser;
class WebVideoPageFile;

class SingleVideoControl : public wxScrolledWindow, public ControlBase, public BrowserEvents
{
public:
    SingleVideoControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                       const wxString& name);
    ~SingleVideoControl() override;

    void CreateTools(Toolbar* topToolbar, Toolbar* bottomToolbar, wxWindow* notifySink,
                     wxObjectEventFunction sinkHandler) override;
    void SetContentNode(ContentItemList* list) override;
    void OnContentNodeChanged() override;
    void ShowTools() override;
    void HideTools() override;

    VideoPlayer* GetPlayer() const { return player; }
    WebBrowser* GetBrowser() const { return browser; }
    const wxString& GetPageFilePath() const;
    // The address the browser was last sent to.
    const wxString& GetBrowserAddress() const { return browserAddress; }
    void ShowNext();
    void ShowPrevious();
    wxString StatusLine() const;

private:
    bool IsCurrentViewOfPage() const;
    void ShowCurrentItem();
    void Step(bool forward);
    void NavigateBrowser(const wxString& address);
    void OnNext(wxCommandEvent& event);
    void OnPrevious(wxCommandEvent& event);
    void OnPlayerCommand(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnUpdateFit(wxUpdateUIEvent& event);
    void OnUpdateActualSize(wxUpdateUIEvent& event);
    void OnUpdateFullScreen(wxUpdateUIEvent& event);

    VideoPlayer* player = nullptr;
    WebBrowser* browser = nullptr;
    std::unique_ptr<WebVideoPageFile> pageFile;
    wxString browserAddress;
};
