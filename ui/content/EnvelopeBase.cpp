/*
 * Builds a page window from its skin section and keeps its bars, frame, current view and search in
 * step. Create makes the toolbars and fills them from the skin; LayoutBars then places them on
 * each size event, and GetViewRects gives the area they leave over. Work on content is passed to
 * the current view, which may be null, and goes through shownList: ShowNodeContent and
 * SetContentAndReload set the list, then Reload tells the view. A search swaps in a filtered list
 * that the page owns, while unfilteredList remembers the one to return to.
 */
#include "ui/content/EnvelopeBase.h"

#include <algorithm>
#include <utility>
#include <wx/dcbuffer.h>
#include <wx/textctrl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "ui/content/ControlBase.h"
#include "ui/EnvelopeStatusBar.h"
#include "ui/OpaqueWindow.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/SkinMenus.h"
#include "ui/Toolbar.h"

namespace {

// A skin may lack a frame piece; a bitmap that is not loaded counts as 0 wide, so the layout sums
// need no special case.
int Width(const wxBitmap& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetWidth() : 0;
}

int Height(const wxBitmap& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetHeight() : 0;
}

// A bar that does not exist takes no room, which lets the optional status bar stand in the height
// sums unchecked.
int BestHeight(const wxWindow* window)
{
    return window ? window->GetBestSize().GetHeight() : 0;
}

// Walks up the parents from the object itself, so the ancestor counts as within itself. The walk
// ends at a top-level window, so a dialog opened from a view is not taken for a part of it. An
// object that is no window gives false.
bool IsWithin(const wxObject* object, const wxWindow* ancestor)
{
    for (const wxWindow* window = wxDynamicCast(object, wxWindow); window;
         window = window->GetParent()) {
        if (window == ancestor)
            return true;
        if (window->IsTopLevel())
            break;
    }
    return false;
}

}  // namespace

EnvelopeBase::EnvelopeBase()
    : topToolbar(nullptr), bottomToolbar(nullptr), statusBar(nullptr), topTools(nullptr),
      bottomTools(nullptr), currentViewWindow(nullptr), currentView(nullptr), shownList(nullptr),
      searchResult(nullptr), unfilteredList(nullptr), sectionName(wxT("NoNameSet")),
      active(false), searchField(nullptr), clearSearchButton(nullptr)
{
}

EnvelopeBase::~EnvelopeBase()
{
    // The views go with the child windows after this; nothing may reach them through the page.
    currentView = nullptr;
    currentViewWindow = nullptr;
    delete topTools;
    delete bottomTools;
    // Only the filtered list belongs to the page; shownList may point to this same object, and
    // unfilteredList is left to its owner.
    delete searchResult;
}

bool EnvelopeBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                          const wxSize& size, long style, const wxString& name)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style, under which the paint handler has to
    // cover the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, id, position, size, style, name))
        return false;
    // Set before the sizing below, because DoGetBestSize reads the skin's minimum size for this
    // section.
    sectionName = name;
    topToolbar = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                             wxT("Toolbar"));
    bottomToolbar = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                wxT("Toolbar"));
    // A width or height below 1, such as the -1 of wxDefaultSize, brings in the skin's minimum
    // size instead.
    SetInitialSize(size.GetWidth() < 1 || size.GetHeight() < 1 ? GetBestSize() : size);

    // Made even without a skin: the arrays are dereferenced below, and are then simply empty.
    topTools = new ToolItemArray;
    bottomTools = new ToolItemArray;
    const SkinDocument* skin = GetSkinDocument();
    if (skin) {
        CreateControls(*skin, topToolbar, bottomToolbar, topTools, bottomTools, sectionName,
                       wxT("Tools"));
        LoadToolbarBackground(*skin, topToolbar, wxT("Top"), sectionName);
        LoadToolbarBackground(*skin, bottomToolbar, wxT("Bottom"), sectionName);

        wxString graphic;
        int verticalMargin = 0;
        int leftMargin = 0;
        SkinFontSpec font;
        if (skin->ReadStatusBar(sectionName, graphic, verticalMargin, leftMargin, font))
            statusBar = new EnvelopeStatusBar(this, graphic, verticalMargin, leftMargin, font,
                                              wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxBORDER_NONE, wxT("EnvelopeStatusBar"));

        GraphicSet set;
        if (skin->ReadGraphicSet(sectionName, wxT("BitmapFrame"), set))
            LoadBitmapFrame(set, frameGraphics);
    }
    AddToolItemsToSizer(topToolbar, *topTools);
    AddToolItemsToSizer(bottomToolbar, *bottomTools);
    topToolbar->Layout();
    bottomToolbar->Layout();
    // Has to follow the filling of the toolbars, since the field and its button are found among
    // the page's descendants.
    LookUpSearchControls();

    Bind(wxEVT_PAINT, &EnvelopeBase::OnPaint, this);
    Bind(wxEVT_SIZE, &EnvelopeBase::OnSize, this);
    Bind(EVT_WIZARD_OPENED, &EnvelopeBase::OnWizardOpened, this);
    Bind(EVT_WIZARD_CLOSED, &EnvelopeBase::OnWizardClosed, this);
    Bind(EVT_VIEW_NOTIFY, &EnvelopeBase::OnViewNotify, this);
    Bind(wxEVT_CONTEXT_MENU, &EnvelopeBase::OnContextMenu, this);
    // Command events travel up from the controls inside the toolbars, so the page can catch them
    // by id.
    Bind(wxEVT_TEXT, &EnvelopeBase::OnSearchChanged, this, kSearchFieldId);
    Bind(wxEVT_BUTTON, &EnvelopeBase::OnClearSearch, this, kClearSearchId);
    // Size events sent while the page was being built came before OnSize was bound, so the bars
    // get their first places here.
    LayoutBars(GetSize().GetWidth(), GetSize().GetHeight());
    return true;
}

void EnvelopeBase::LookUpSearchControls()
{
    // Null when the skin puts no such control on the page, or one that is not a text control; the
    // other methods check for that.
    searchField = wxDynamicCast(FindWindow(kSearchFieldId), wxTextCtrl);
    clearSearchButton = searchField ? FindWindow(kClearSearchId) : nullptr;
    if (clearSearchButton)
        clearSearchButton->Enable(searchField && !searchField->GetValue().empty());
}

wxSize EnvelopeBase::DoGetBestSize() const
{
    const SkinDocument* skin = GetSkinDocument();
    return skin ? skin->GetMinSize(sectionName, wxString()) : wxSize(0, 0);
}

// Shows a new list and ends any search. Use SetContentAndReload to swap the list while a search
// goes on.
void EnvelopeBase::ShowNodeContent(ContentItemList* list)
{
    shownList = list;
    // Has to come before the field is emptied: SetValue sends wxEVT_TEXT at once, and
    // OnSearchChanged would otherwise find a list to restore and call back into this method.
    unfilteredList = nullptr;
    if (searchField)
        searchField->SetValue(wxString());
    if (clearSearchButton)
        clearSearchButton->Disable();
    DeleteSearchResult();
    Reload();
}

void EnvelopeBase::Reload()
{
    if (currentView)
        currentView->OnContentNodeChanged();
}

// Leaves the search text, searchResult and unfilteredList alone, which is what lets
// OnSearchChanged show a filtered list through it.
void EnvelopeBase::SetContentAndReload(ContentItemList* list)
{
    shownList = list;
    Reload();
}

void EnvelopeBase::InstallPageMenus(bool add)
{
    if (const SkinDocument* skin = GetSkinDocument())
        InstallMenus(*skin, this, sectionName, add);
}

void EnvelopeBase::Activate()
{
    // A repeated call does nothing, so tools and menus are added once for each change from
    // inactive to active.
    if (active)
        return;
    active = true;
    if (currentView)
        currentView->ShowTools();
    InstallPageMenus(true);
}

void EnvelopeBase::Deactivate()
{
    if (!active)
        return;
    active = false;
    if (currentView)
        currentView->HideTools();
    InstallPageMenus(false);
}

void EnvelopeBase::UpdateMenus()
{
    // As for the views: a rebuilt menu bar gets the shown page's menus back, and an inactive page must
    // not remove menus of the same title that the shown one added.
    if (active)
        InstallPageMenus(true);
}

// The space between the bars and the frame edges. With side edges of 10, top and bottom edges of
// 20, toolbars of 40 and 30 and a status bar of 25, a page of 800 by 600 gives x 10, y 60, width
// 780 and height 465. The area ends at 525, just where LayoutBars puts the status bar, so the two
// sums must change together.
wxRect EnvelopeBase::GetViewRects(int width, int height) const
{
    const BitmapFrame& f = frameGraphics;
    const int left = Width(f.pieces[BitmapFrame::LEFT]);
    const int topEdge = Height(f.pieces[BitmapFrame::TOP]);
    const int topBar = BestHeight(topToolbar);
    // A page smaller than its own frame and bars (while the window is being laid out) leaves no room,
    // never a negative one.
    return wxRect(left, topEdge + topBar, std::max(0, width - left - Width(f.pieces[BitmapFrame::RIGHT])),
                  std::max(0, height - topBar - BestHeight(bottomToolbar) - topEdge -
                                  Height(f.pieces[BitmapFrame::BOTTOM]) - BestHeight(statusBar)));
}

void EnvelopeBase::SetCurrentView(ControlBase* view)
{
    // The old view takes its tools away before the new one adds its own. Passing null leaves the
    // page without a view.
    if (currentView)
        currentView->HideTools();
    currentView = view;
    currentViewWindow = view ? view->GetViewWindow() : nullptr;
    if (currentView)
        currentView->ShowTools();
}

void EnvelopeBase::ForwardToCurrentView(wxEvent& event)
{
    // Skipped first, on every path, so that other handlers still get the event.
    event.Skip();
    // An event that comes up from inside the view has been there already.
    if (!currentViewWindow || IsWithin(event.GetEventObject(), currentViewWindow))
        return;
    wxEvent* copy = event.Clone();
    // The copy is for the view alone: propagating back up would bring it here again.
    copy->StopPropagation();
    // The clone took over the skipped flag set above.
    copy->Skip(false);
    // The queue takes ownership of the copy; the view handles it later from the event loop, not
    // within this call.
    wxQueueEvent(currentViewWindow, copy);
}

void EnvelopeBase::LayoutBars(int width, int height)
{
    if (!topToolbar)
        return;
    const BitmapFrame& f = frameGraphics;
    const int leftTop = Width(f.pieces[BitmapFrame::LEFTTOP]);
    const int rightTop = Width(f.pieces[BitmapFrame::RIGHTTOP]);
    const int bottomEdge = Height(f.pieces[BitmapFrame::BOTTOM]);
    const int bottomBar = BestHeight(bottomToolbar);
    // Noted before anything moves, for the comparison at the end that decides on repainting.
    const wxRect topBefore = topToolbar->GetRect();
    const wxRect bottomBefore = bottomToolbar ? bottomToolbar->GetRect() : wxRect();

    // While the page is still smaller than its frame, bars get no width rather than a negative one.
    topToolbar->SetSize(leftTop, Height(f.pieces[BitmapFrame::TOP]), std::max(0, width - leftTop - rightTop),
                        BestHeight(topToolbar));
    if (statusBar) {
        const int leftEdge = Width(f.pieces[BitmapFrame::LEFT]);
        const int statusHeight = BestHeight(statusBar);
        // Counted up from the lower edge: frame, bottom toolbar, then the status bar. With a
        // height of 600, an edge of 20, a toolbar of 30 and a status bar of 25, it starts at 525
        // and the toolbar at 550.
        statusBar->SetSize(leftEdge, height - bottomBar - statusHeight - bottomEdge,
                           std::max(0, width - leftEdge - Width(f.pieces[BitmapFrame::RIGHT])), statusHeight);
    }
    if (bottomToolbar) {
        const int leftBottom = Width(f.pieces[BitmapFrame::LEFTBOTTOM]);
        bottomToolbar->SetSize(leftBottom, height - bottomBar - bottomEdge,
                               std::max(0, width - leftBottom - Width(f.pieces[BitmapFrame::RIGHTBOTTOM])),
                               bottomBar);
    }
    // A size event that left a bar where it was (one reaches every window whenever a panel of the frame
    // shows or hides) leaves it as it is on the screen.
    for (auto [toolbar, before] : {std::pair{topToolbar, topBefore}, std::pair{bottomToolbar, bottomBefore}}) {
        if (!toolbar)
            continue;
        // Runs even for a bar that kept its place, as its contents may have changed; only the
        // repaint is spared.
        toolbar->Layout();
        if (toolbar->GetRect() != before)
            toolbar->Refresh();
    }
}

void EnvelopeBase::OnPaint(wxPaintEvent&)
{
    const wxSize size = GetSize();
    const wxRegion parts = BackgroundRegion(*this, wxRect(size));
    wxAutoBufferedPaintDC dc(this);
    const wxColour colour = GetBackgroundColour();
    // The colour is part of the drawn background, so a drawing kept from before a colour change
    // cannot be used again.
    if (colour != keptColour) {
        keptColour = colour;
        keptBackground.Forget();
    }
    keptBackground.Paint(dc, wxRect(size), parts, [&](wxDC& canvas) {
        canvas.SetBackground(wxBrush(colour));
        canvas.Clear();
        DrawBitmapFrame(canvas, 0, 0, size.GetWidth(), size.GetHeight(), frameGraphics, wxNullColour);
    });
}

void EnvelopeBase::OnSize(wxSizeEvent& event)
{
    LayoutBars(event.GetSize().GetWidth(), event.GetSize().GetHeight());
    event.Skip();
}

void EnvelopeBase::OnWizardOpened(wxCommandEvent& event)
{
    if (wxWindow* wizard = wxDynamicCast(event.GetEventObject(), wxWindow))
        popupList.push_back(wizard);
}

void EnvelopeBase::OnWizardClosed(wxCommandEvent& event)
{
    // Only compared: the wizard may be gone by the time this arrives.
    const wxObject* object = event.GetEventObject();
    auto found = std::find_if(popupList.begin(), popupList.end(),
                              [object](const wxWindow* window) { return window == object; });
    // A wizard that was not noted as opened from this page causes no refresh of the view.
    if (found == popupList.end())
        return;
    popupList.erase(found);
    if (currentView)
        currentView->RefreshView();
}

void EnvelopeBase::OnViewNotify(wxCommandEvent& event)
{
    if (statusBar)
        statusBar->SetText(event.GetString());
}

void EnvelopeBase::OnContextMenu(wxContextMenuEvent& event)
{
    if (currentView)
        currentView->ShowContextMenu(event);
}

void EnvelopeBase::DeleteSearchResult()
{
    delete searchResult;
    searchResult = nullptr;
}

void EnvelopeBase::OnSearchChanged(wxCommandEvent& event)
{
    // Text changes that ShowNodeContent makes have nothing to undo.
    const wxString text = searchField ? searchField->GetValue() : event.GetString();
    // Put aside before any reload: ShowNodeContent calls DeleteSearchResult, which would otherwise
    // free the list while the view may still show it.
    ContentItemList* previous = searchResult;
    searchResult = nullptr;
    if (clearSearchButton)
        clearSearchButton->Enable(!text.empty());
    if (!text.empty()) {
        // Remembered at the first character only. Typing "a" and then "ab" filters the full list
        // both times, so going back to "a" brings the dropped items back.
        if (!unfilteredList)
            unfilteredList = shownList;
        if (unfilteredList) {
            searchResult = unfilteredList->Filter(text);
            SetContentAndReload(searchResult);
        }
    } else if (unfilteredList) {
        // The pointer is passed by value, so the list survives the clearing of unfilteredList
        // inside.
        ShowNodeContent(unfilteredList);
    }
    // Deleted once nothing shows it any more.
    delete previous;
}

void EnvelopeBase::OnClearSearch(wxCommandEvent&)
{
    // Emptying the field sends wxEVT_TEXT, and OnSearchChanged then restores the full list and
    // disables the button.
    if (searchField)
        searchField->SetValue(wxString());
}
