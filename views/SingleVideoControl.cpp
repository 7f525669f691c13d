/*
 * Shows one video of a list at a time in one of two child windows: the player for local items, the
 * browser for items whose owner node has the internet flag. CreateTools makes both children, so
 * nothing can appear before it has run. After that, new content, shown tools or a step through the
 * list lead to ShowCurrentItem, which hides both children, picks the item and shows the matching
 * one. Buttons, menu entries and the arrow keys meet in Step, which moves the list's current
 * index, while player commands are passed on to the player as button events.
 */
#include "views/SingleVideoControl.h"

#include <wx/filename.h>
#include <wx/mediactrl.h>

#include "app/common/AppResources.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "ui/SkinBitmap.h"
#include "ui/WebBrowser.h"
#include "ui/content/EnvelopeBase.h"
#include "views/VideoPlayer.h"
#include "views/WebVideoPage.h"

namespace {

constexpr int kNextId = 6117;
constexpr int kPreviousId = 6118;
constexpr int kBrowserId = 6139;

// An item that is null or has no owner node counts as local and goes to the player.
bool IsWebItem(const ContentItem* item)
{
    return item && item->ownerNode && (item->ownerNode->GetTypeFlags() & NODE_INTERNET);
}

}  // namespace

SingleVideoControl::SingleVideoControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                       long style, const wxString& name)
    : wxScrolledWindow(parent, id, position, size, style, name), pageFile(std::make_unique<WebVideoPageFile>())
{
    AttachWindow(this);
    // Each id is registered as a button and as a menu command, so both reach one handler;
    // OnKeyDown relies on the button form.
    for (int command : {kNextId, kPreviousId}) {
        const wxObjectEventFunction handler = command == kNextId
                                                  ? wxCommandEventHandler(SingleVideoControl::OnNext)
                                                  : wxCommandEventHandler(SingleVideoControl::OnPrevious);
        notifyItems.Add(new NotifyEventItem(command, wxEVT_BUTTON, handler));
        notifyItems.Add(new NotifyEventItem(command, wxEVT_MENU, handler));
    }
    for (int command : {kPlayId, kPauseId, kFitId, kActualSizeId, kFullScreenId})
        notifyItems.Add(
            new NotifyEventItem(command, wxEVT_MENU, wxCommandEventHandler(SingleVideoControl::OnPlayerCommand)));
    ConnectNotifyEvents(this, notifyItems);
    SetScrollbars(0, 0, 0, 0);
    Bind(wxEVT_SIZE, &SingleVideoControl::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &SingleVideoControl::OnKeyDown, this);
    Bind(wxEVT_UPDATE_UI, &SingleVideoControl::OnUpdateFit, this, kFitId);
    Bind(wxEVT_UPDATE_UI, &SingleVideoControl::OnUpdateActualSize, this, kActualSizeId);
    Bind(wxEVT_UPDATE_UI, &SingleVideoControl::OnUpdateFullScreen, this, kFullScreenId);
}

SingleVideoControl::~SingleVideoControl()
{
    if (player) {
        player->Destroy();
        player = nullptr;
    }
}

const wxString& SingleVideoControl::GetPageFilePath() const
{
    return pageFile->GetPath();
}

void SingleVideoControl::CreateTools(Toolbar* top, Toolbar* bottom, wxWindow* sink, wxObjectEventFunction handler)
{
    ControlBase::CreateTools(top, bottom, sink, handler);
    // Both children start hidden; ShowCurrentItem decides which one appears. Until this point the
    // pointers are null, which is why the other methods test them.
    player = new VideoPlayer(this, 0, wxDefaultPosition, wxWindow::GetClientSize(), wxWANTS_CHARS, wxT("VideoPlayer"));
    player->Hide();
    browser = new WebBrowser(this, kBrowserId, this);
    browser->Hide();
}

// A parent that is no EnvelopeBase gives false, so the content callbacks then load nothing.
bool SingleVideoControl::IsCurrentViewOfPage() const
{
    const EnvelopeBase* page = wxDynamicCast(GetParent(), EnvelopeBase);
    return page && page->GetCurrentView() == this;
}

// A view that is not the page's current one takes the list but loads no video; ShowTools does that
// later. The player's item is cleared before anything from the new list is shown.
void SingleVideoControl::SetContentNode(ContentItemList* list)
{
    ControlBase::SetContentNode(list);
    if (IsCurrentViewOfPage()) {
        if (player)
            player->SetItem(nullptr);
        ShowCurrentItem();
    }
    PostStatusText(StatusLine());
}

void SingleVideoControl::OnContentNodeChanged()
{
    if (IsCurrentViewOfPage()) {
        ShowCurrentItem();
        Refresh();
    }
    PostStatusText(StatusLine());
}

// Loads without asking IsCurrentViewOfPage, which picks up content that was set while another view
// was current.
void SingleVideoControl::ShowTools()
{
    ControlBase::ShowTools();
    ShowCurrentItem();
    PostStatusText(StatusLine());
}

void SingleVideoControl::HideTools()
{
    ControlBase::HideTools();
    if (player)
        player->Detach();
    NavigateBrowser(wxString());
}

// The address is recorded even when there is no browser yet, so GetBrowserAddress gives the last
// request and not proof of a loaded page.
void SingleVideoControl::NavigateBrowser(const wxString& address)
{
    browserAddress = address;
    if (browser)
        browser->Navigate(address);
}

// Both children are hidden before the list is looked at, so an empty or missing list leaves
// neither on view.
void SingleVideoControl::ShowCurrentItem()
{
    if (!player || !browser)
        return;
    browser->Hide();
    player->Hide();
    NavigateBrowser(wxString());
    if (!contentList || contentList->GetCount() == 0)
        return;
    // When the current index yields no item the first one is shown instead, but the list's index
    // stays as it was.
    ContentItem* item = contentList->GetItem(contentList->GetCurrentIndex());
    if (!item)
        item = contentList->GetItem(0);
    if (IsWebItem(item)) {
        // The player gives up its item here, so it does not keep a local video while the browser
        // is in front.
        player->Attach(nullptr);
        browser->SetSize(wxWindow::GetClientSize());
        browser->Show();
        const AppResources* resources = GetAppResources();
        const wxString templatePath = resources
                                          ? resources->FindGraphicsFile(wxT("FlashVideoPlayerTempl.html"), wxT("html"), true)
                                          : wxString();
        // The browser is sent to the local page only after it was written; when writing fails it
        // stays at the address set above.
        if (pageFile->Write(templatePath, item->path))
            NavigateBrowser(wxT("file://") + pageFile->GetPath());
        return;
    }
    player->SetSize(wxWindow::GetClientSize());
    player->Attach(item);
    player->Show();
}

void SingleVideoControl::Step(bool forward)
{
    if (!contentList || contentList->GetCount() == 0)
        return;
    const long count = static_cast<long>(contentList->GetCount());
    // With three items, Next from 2 goes to 0 and Previous from 0 goes to 2; a single item steps
    // to itself and is shown again.
    const long current = contentList->GetCurrentIndex();
    // The flag is cleared through the old index, so this has to come before SetCurrentIndex.
    if (ContentItem* item = contentList->GetItem(current))
        item->selected = false;
    // Both ends wrap; without a current item Next starts at the first, Previous at the last.
    if (forward)
        contentList->SetCurrentIndex(current < 0 || current + 1 >= count ? 0 : current + 1);
    else
        contentList->SetCurrentIndex(current <= 0 ? count - 1 : current - 1);
    ShowCurrentItem();
    PostStatusText(StatusLine());
}

void SingleVideoControl::ShowNext()
{
    Step(true);
}

void SingleVideoControl::ShowPrevious()
{
    Step(false);
}

void SingleVideoControl::OnNext(wxCommandEvent&)
{
    ShowNext();
}

void SingleVideoControl::OnPrevious(wxCommandEvent&)
{
    ShowPrevious();
}

// The menu command is sent on under the same id as a button event. Queuing it means the player
// handles it after this handler has returned.
void SingleVideoControl::OnPlayerCommand(wxCommandEvent& event)
{
    if (player)
        wxQueueEvent(player->GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, event.GetId()));
}

wxString SingleVideoControl::StatusLine() const
{
    ContentItem* item = contentList ? contentList->GetItem(contentList->GetCurrentIndex()) : nullptr;
    if (!item)
        return wxString();
    const wxString source = item->ownerNode ? wxString(wxGetTranslation(item->ownerNode->GetName())) : wxString();
    const int64_t size = item->GetFileSize();
    // A negative size means that none is known. Zero also reads "Not available", since
    // GetHumanReadableSize uses its second argument for it; 1536 bytes read "1.5 KB".
    const wxString sizeText = size < 0 ? wxString(_("Not available"))
                                       : wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(size)),
                                                                          _("Not available"), 1);
    return wxString::Format(wxT("%s: %s, %s"), source, item->path, sizeText);
}

void SingleVideoControl::OnSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    // A full-screen player is left alone, as its size no longer follows this window.
    if (player && !player->IsFullScreen())
        player->SetSize(wxWindow::GetClientSize());
    if (browser)
        browser->SetSize(wxWindow::GetClientSize());
    (void)size;
    Refresh();
    // Skipping lets the scrolled window's own size handling run too.
    event.Skip();
}

// The arrow keys are queued as the button events of Previous and Next, so they take the same path
// as a click. Other keys are skipped for further handling.
void SingleVideoControl::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, kPreviousId));
        return;
    case WXK_RIGHT:
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, kNextId));
        return;
    default:
        event.Skip();
    }
}

// Looks at the list's owner node, not at the item's as IsWebItem does. Without an owner node the
// command is disabled.
void SingleVideoControl::OnUpdateFit(wxUpdateUIEvent& event)
{
    const VynNode* source = contentList ? contentList->GetOwnerNode() : nullptr;
    event.Enable(source && !(source->GetTypeFlags() & NODE_INTERNET) && contentList->GetCount() > 0 && player &&
                 !player->IsFitMode());
}

// The counterpart of OnUpdateFit: this one needs fit mode on, that one needs it off, so the two
// are not enabled together.
void SingleVideoControl::OnUpdateActualSize(wxUpdateUIEvent& event)
{
    event.Enable(contentList && contentList->GetCount() > 0 && player && player->IsFitMode());
}

void SingleVideoControl::OnUpdateFullScreen(wxUpdateUIEvent& event)
{
    event.Enable(contentList && contentList->GetCount() > 0);
}
