/*
 * Builds a page window around a single ItemListView and steers it. CreatePage has to succeed
 * first, since it makes the view and its tools; while listView is null, Reload and ShowListView do
 * nothing. Reload fills the view from GetShownList, Activate makes it current if no view is yet,
 * and OnSize fits it to the page.
 */
#include "views/ItemListPage.h"

#include "app/common/ProgramEvents.h"
#include "views/ItemListView.h"

bool ItemListPage::CreatePage(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                              long style, const wxString& name, wxWindowID listViewId)
{
    if (!Create(parent, id, position, size, style, name))
        return false;
    listView = new ItemListView(this, listViewId, wxT("ItemListView"));
    listView->CreateTools(topToolbar, bottomToolbar, this, wxEventHandler(EnvelopeBase::ForwardToCurrentView));
    Bind(wxEVT_SIZE, &ItemListPage::OnSize, this);
    return true;
}

void ItemListPage::Reload()
{
    if (listView)
        listView->SetContentNode(GetShownList());
}

void ItemListPage::Activate()
{
    if (!IsActive() && !GetCurrentView())
        ShowListView();
    EnvelopeBase::Activate();
}

void ItemListPage::ShowListView()
{
    if (listView && GetCurrentView() != listView)
        SetCurrentView(listView);
}

void ItemListPage::SendCommandWord(const wxString& word)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent command(EVT_ZKGO_COMMAND, GetId());
    command.SetString(word);
    command.SetEventObject(this);
    // ProcessEvent runs the handlers before it returns, so the command can live on the stack.
    parent->GetEventHandler()->ProcessEvent(command);
}

void ItemListPage::OnSize(wxSizeEvent& event)
{
    if (listView)
        listView->SetSize(GetViewRects(event.GetSize().GetWidth(), event.GetSize().GetHeight()));
    event.Skip();
}
