/*
 * Shows a content list as a grid of photo details and ties it to the page around it.
 * SetContentNode hands the list to the base class, then fills the table and posts the status line;
 * content changes later refresh both through OnContentNodeChanged. Image loads, content changes
 * and the rotate buttons arrive through the entries registered in the constructor. Deletion and
 * activation are not carried out here: they go out as events to the parent and to notifySink.
 */
#include "views/PhotoDetailsControl.h"

#include <wx/intl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "ui/SkinMenus.h"
#include "ui/ToolItem.h"
#include "ui/content/DetailViewRenderer.h"
#include "ui/content/RotateSelectedPhotos.h"
#include "views/PhotoDetailsTable.h"
#include "views/ThumbnailControl.h"

PhotoDetailsControl::PhotoDetailsControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                         const wxSize& size, long style, const wxString& name)
    : ZKGridControl(parent, id, position, size, style | wxWANTS_CHARS, name), rotateLeftTool(nullptr),
      rotateRightTool(nullptr)
{
    // The control's name also serves as the section name under which the right-click menu is
    // looked up.
    sectionName = name;
    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_ITEM_IMAGE_LOADED,
                                        wxCommandEventHandler(PhotoDetailsControl::OnItemImageLoaded)));
    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_NODE_CONTENT_CHANGED,
                                        wxCommandEventHandler(PhotoDetailsControl::OnNodeContentChanged)));
    notifyItems.Add(new NotifyEventItem(kRotateLeftId, wxEVT_BUTTON,
                                        wxCommandEventHandler(PhotoDetailsControl::OnRotateLeft)));
    notifyItems.Add(new NotifyEventItem(kRotateRightId, wxEVT_BUTTON,
                                        wxCommandEventHandler(PhotoDetailsControl::OnRotateRight)));
    AttachWindow(this);
    Bind(wxEVT_SIZE, &PhotoDetailsControl::OnSize, this);
}

void PhotoDetailsControl::SetContentNode(ContentItemList* list)
{
    // The base class goes first, as the table and the status line are both built from contentList.
    ControlBase::SetContentNode(list);
    RebuildTable();
    PublishStatus();
}

void PhotoDetailsControl::OnContentNodeChanged()
{
    // The table is first made by SetContentNode, so a change announced before that has nothing to
    // refresh.
    if (!GetContentTable())
        return;
    PublishStatus();
    RebuildTable();
}

void PhotoDetailsControl::RebuildTable()
{
    // A table that already exists only gets the new content; column setup and fitting below run
    // once, when the table is first made.
    if (ContentListTable* table = GetContentTable()) {
        table->SetContent(contentList, true);
        return;
    }
    PhotoDetailsTable* table = new PhotoDetailsTable(contentList);
    SetContentTable(table);
    table->SetupColumns();
    table->SyncGridSize();
    if (renderer && renderer->GetThumbnailBackground().IsOk()) {
        // The thumbnail column is two pixels wider than the thumbnail background: 120 gives 122.
        // The grid's minimum column width is only ever lowered to match, so a minimum of 140
        // becomes 122 and one of 80 stays.
        const int width = renderer->GetThumbnailBackground().GetWidth() + 2;
        SetColSize(0, width);
        if (GetColMinimalAcceptableWidth() > width)
            SetColMinimalAcceptableWidth(width);
    }
    FitColumns();
}

void PhotoDetailsControl::CreateTools(Toolbar* top, Toolbar* bottom, wxWindow* sink, wxObjectEventFunction handler)
{
    ControlBase::CreateTools(top, bottom, sink, handler);
    // Looked up after the base call, which is given the toolbars first.
    rotateLeftTool = FindToolControlIn(topTools, bottomTools, kRotateLeftId);
    rotateRightTool = FindToolControlIn(topTools, bottomTools, kRotateRightId);
}

void PhotoDetailsControl::InstallContextMenus()
{
    ControlBase::InstallContextMenus();
    ForceRefresh();
    PublishStatus();
}

void PhotoDetailsControl::RefreshView()
{
    Refresh();
}

wxString PhotoDetailsControl::StatusLine() const
{
    if (!contentList)
        return wxString();
    // A node named Holidays with 12 items gives "Holidays, 12 photos", the name and the last word
    // translated. The count is cast to long to match %ld.
    const VynNode* node = contentList->GetOwnerNode();
    return wxString::Format(wxT("%s, %ld %s"), node ? wxGetTranslation(node->GetName()) : wxString(),
                            static_cast<long>(contentList->GetCount()), _("photos"));
}

void PhotoDetailsControl::PublishStatus()
{
    // Without a list nothing is posted, so this call does not replace a status text already shown.
    if (contentList)
        PostStatusText(StatusLine());
}

bool PhotoDetailsControl::DeleteSelectedItems()
{
    // The parent receives the same menu command a delete entry would send, and handles it before
    // this returns. The result is true even when there is no parent or nobody handled the command.
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent command(wxEVT_MENU, kDeletePhotosId);
        command.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(command);
    }
    return true;
}

void PhotoDetailsControl::OnItemActivated(long itemIndex)
{
    // A negative index means no item. The index travels as the event's int, and the sink handles
    // the event before this method returns.
    if (itemIndex < 0 || !notifySink)
        return;
    wxCommandEvent activated(EVT_CONTENT_ACTIVATED, GetId());
    activated.SetEventObject(this);
    activated.SetInt(static_cast<int>(itemIndex));
    notifySink->GetEventHandler()->ProcessEvent(activated);
}

void PhotoDetailsControl::OnCellRightClick(wxGridEvent& event)
{
    ZKGridControl::OnCellRightClick(event);
    // The popup is placed in screen coordinates, so the click is converted from the grid window's
    // own.
    const wxPoint screen = GetGridWindow()->ClientToScreen(event.GetPosition());
    ShowSkinPopupMenu(this, sectionName, screen.x, screen.y, true, wxT("Context"));
}

void PhotoDetailsControl::OnSize(wxSizeEvent& event)
{
    // Skipping lets the grid do its own layout for the new size. FitColumns is deferred until this
    // event is done, so that it measures the finished layout.
    event.Skip();
    if (contentList)
        CallAfter([this] { FitColumns(); });
}

void PhotoDetailsControl::OnItemImageLoaded(wxCommandEvent& event)
{
    const ContentItemList* loaded = static_cast<const ContentItemList*>(event.GetClientData());
    // Owner nodes are compared, not list pointers, so images loaded through another list of the
    // same node also count.
    if (!loaded || !contentList || loaded->GetOwnerNode() != contentList->GetOwnerNode())
        return;
    // Only the strip as wide as the thumbnail column is repainted, over the full height, because
    // the event data used here does not tell which row changed.
    GetGridWindow()->RefreshRect(wxRect(0, 0, GetColSize(0), GetGridWindow()->GetClientSize().GetHeight()));
}

void PhotoDetailsControl::OnNodeContentChanged(wxCommandEvent&)
{
    OnContentNodeChanged();
}

void PhotoDetailsControl::OnRotateLeft(wxCommandEvent&)
{
    // False turns left and true turns right; the choice of photos comes from the list's selection.
    if (contentList)
        RotateSelectedPhotos(*contentList, false);
    ForceRefresh();
}

void PhotoDetailsControl::OnRotateRight(wxCommandEvent&)
{
    if (contentList)
        RotateSelectedPhotos(*contentList, true);
    // The whole grid is redrawn at once, whether or not a list was there to rotate.
    ForceRefresh();
}
