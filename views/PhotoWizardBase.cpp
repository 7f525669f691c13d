/*
 * Keeps a frame's own copy of chosen media items together with the strip and title that present
 * it, and tells the parent window when the frame opens and closes. SetItems fills the copy first,
 * then Create builds the window and hands that list to the strip; RefreshTitle does nothing until
 * the frame is created. The static closing methods walk the program's top-level windows and close
 * each wizard whose items are all gone.
 */
#include "views/PhotoWizardBase.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "views/ThumbnailStrip.h"

namespace {

wxString Translate(const wxString& text)
{
    // An empty text would fetch the catalogue's header.
    return text.empty() ? text : wxString(wxGetTranslation(text));
}

void Announce(wxWindow* parent, wxEventType type, wxWindow* wizard)
{
    if (!parent || parent->IsBeingDeleted())
        return;
    // The event is queued, so the parent handles it later. For EVT_WIZARD_CLOSED the wizard is
    // destroyed by then: a handler may compare the pointer but must not use the object.
    wxCommandEvent* event = new wxCommandEvent(type, parent->GetId());
    event->SetEventObject(wizard);
    wxQueueEvent(parent, event);
}

}  // namespace

PhotoWizardBase::PhotoWizardBase() : strip(nullptr), sizer(nullptr), mediaKind(0)
{
    ResetState();
}

PhotoWizardBase::~PhotoWizardBase()
{
    // A frame that Create turned away never announced an opening, so it announces no closing
    // either.
    if (created)
        Announce(GetParent(), EVT_WIZARD_CLOSED, this);
    delete itemList;
}

void PhotoWizardBase::ResetState()
{
    // Drops the pointer without freeing the list, so this is for a wizard that holds none yet, as
    // in the constructor.
    itemList = nullptr;
    caption.clear();
    created = false;
}

void PhotoWizardBase::SetItems(ContentItemList* list, int kind, bool selectedOnly)
{
    delete itemList;
    if (list) {
        itemList = list->Clone(selectedOnly);
        // A maker's own copy may still hold photos of a card pulled out or deleted since: not offered.
        ContentItem* current = itemList->GetItem(itemList->GetCurrentIndex());
        // Goes from the end to the start so that a removal does not shift the items still to be
        // checked.
        for (long i = static_cast<long>(itemList->GetCount()) - 1; i >= 0; --i)
            if (itemList->GetItem(i)->IsUnavailable()) {
                if (itemList->GetItem(i) == current)
                    current = nullptr;
                itemList->RemoveAt(i);
            }
        // The current item was kept by pointer because removals shift indexes: if it stood at 3
        // and item 1 was removed, it is now at 2. If it was removed itself, the index becomes -1.
        itemList->SetCurrentIndex(current ? itemList->IndexOf(current) : -1);
        for (size_t i = 0; i < itemList->GetCount(); ++i) {
            ContentItem* item = itemList->GetItem(static_cast<long>(i));
            if (item != current)
                item->selected = false;
        }
    } else {
        itemList = new ContentItemList();
        itemList->SetOwnsItems(false);
    }
    mediaKind = kind;
    RefreshTitle();
}

bool PhotoWizardBase::Create(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& position, const wxSize& size, long style,
                             const wxString& name)
{
    if (parent) {
        // One window per name: an open one is brought forward and this frame stays uncreated.
        // Without a parent the search is skipped.
        if (wxWindow* open = wxWindow::FindWindowByName(name)) {
            open->Raise();
            open->SetFocus();
            return false;
        }
    }
    if (!wxFrame::Create(parent, id, Translate(title), position, size, style, name))
        return false;
    // Set before the remaining steps because RefreshTitle and the destructor's announcement depend
    // on it.
    created = true;
    if (const AppResources* resources = GetAppResources(); resources && resources->GetIcon().IsOk())
        SetIcon(resources->GetIcon());
    // Kept untranslated, so that RefreshTitle can translate it afresh after a change of language.
    caption = title;
    if (!itemList) {
        itemList = new ContentItemList();
        itemList->SetOwnsItems(false);
    }
    if (parent)
        Announce(parent, EVT_WIZARD_OPENED, this);

    strip = new ThumbnailStrip(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                               wxT("ThumbnailStrip"));
    strip->SetItemList(itemList, mediaKind);

    Bind(EVT_LANGUAGE_CHANGED, &PhotoWizardBase::OnLanguageChangedEvent, this);
    Bind(EVT_WIZARD_NOTIFY, &PhotoWizardBase::OnWizardNotify, this);
    Bind(EVT_REFRESH_VIEW, &PhotoWizardBase::OnRefreshView, this);
    Bind(wxEVT_CONTEXT_MENU, &PhotoWizardBase::OnContextMenu, this);
    Bind(wxEVT_CLOSE_WINDOW, &PhotoWizardBase::OnClose, this);

    sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(strip, 0, wxEXPAND, 0);
    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    wxSize initial = GetBestSize();
    // Falling short in one direction is enough for the requested size to replace both: a best size
    // of 640 by 700 against a requested 800 by 600 ends as 800 by 600.
    if (initial.GetWidth() < size.GetWidth() || initial.GetHeight() < size.GetHeight())
        initial = size;
    SetInitialSize(initial);
    RefreshTitle();
    return true;
}

void PhotoWizardBase::RefreshTitle()
{
    if (!created)
        return;
    const size_t count = itemList ? itemList->GetCount() : 0;
    const wxString kind = mediaKind == 2 ? _("videos") : _("photos");
    SetTitle(wxString::Format(wxT("%s (%d %s)"), Translate(caption), static_cast<int>(count),
                              kind));
}

void PhotoWizardBase::LockThumbnailStrip()
{
    if (strip)
        strip->Lock();
}

void PhotoWizardBase::OnLanguageChanged()
{
    if (strip)
        strip->LoadInstructionBitmap();
}

void PhotoWizardBase::UpdateTitle()
{
    RefreshTitle();
}

wxSize PhotoWizardBase::DoGetBestSize() const
{
    if (!strip)
        return wxFrame::DoGetBestSize();
    // Room for five thumbnail areas and the toolbar: heights of 100 and 30 give 640 by 530.
    return wxSize(640, 5 * strip->GetThumbnailAreaHeight() + strip->GetToolbarHeight());
}

void PhotoWizardBase::OnLanguageChangedEvent(wxCommandEvent&)
{
    RefreshTitle();
    OnLanguageChanged();
}

bool PhotoWizardBase::CloseIfAllItems(const std::function<bool(const ContentItem&)>& gone)
{
    // A wizard without items stays open; otherwise the test below would hold for it with nothing
    // checked.
    if (!itemList || itemList->GetCount() == 0)
        return false;
    bool all = true;
    itemList->VisitItems([&](ContentItem* const* items, size_t count) {
        for (size_t i = 0; i < count && all; ++i)
            all = gone(*items[i]);
    });
    if (!all)
        return false;
    Close(true);
    return true;
}

int PhotoWizardBase::CloseWizardsOverOnly(const std::function<bool(const ContentItem&)>& gone)
{
    int closed = 0;
    // Closing a top-level window only schedules its deletion, so the list can be walked meanwhile;
    // IsBeingDeleted passes over those already scheduled.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* wizard = dynamic_cast<PhotoWizardBase*>(window); wizard && !wizard->IsBeingDeleted())
            closed += wizard->CloseIfAllItems(gone) ? 1 : 0;
    return closed;
}

int PhotoWizardBase::CloseWizardsOverOnlyItemsOf(const VynNode* source)
{
    // A null source would match items that have no owner node, so it closes nothing.
    if (!source)
        return 0;
    return CloseWizardsOverOnly([source](const ContentItem& item) { return item.ownerNode.get() == source; });
}

void PhotoWizardBase::OnWizardNotify(wxCommandEvent&)
{
    OnProgressCancel();
}

void PhotoWizardBase::OnRefreshView(wxCommandEvent&)
{
    UpdateTitle();
}

// Without Skip the event counts as handled, and no default handling follows.
void PhotoWizardBase::OnContextMenu(wxContextMenuEvent&)
{
}

void PhotoWizardBase::OnClose(wxCloseEvent& event)
{
    if (wxWindow* parent = GetParent())
        parent->SetFocus();
    // Lets the default close handling destroy the frame; without it the window would stay open.
    event.Skip();
}
