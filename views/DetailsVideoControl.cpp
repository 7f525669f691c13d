/*
 * Shows the videos of a content list as grid rows through a VideoDetailsTable. SetContentNode
 * creates that table when the grid has none and otherwise only gives it the new list.
 * OnContentNodeChanged reloads the table from the list already held, refits the columns and posts
 * the status line; node change events end there too, while a loaded thumbnail only causes a
 * repaint.
 */
#include "views/DetailsVideoControl.h"

#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "ui/content/DetailViewRenderer.h"
#include "views/VideoDetailsTable.h"

DetailsVideoControl::DetailsVideoControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                         const wxSize& size, long style, const wxString& name)
    : ZKGridControl(parent, id, position, size, style, name)
{
    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_ITEM_IMAGE_LOADED,
                                        wxCommandEventHandler(DetailsVideoControl::OnThumbnailLoaded)));
    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_NODE_CONTENT_CHANGED,
                                        wxCommandEventHandler(DetailsVideoControl::OnNodeContentChanged)));
    AttachWindow(this);
    Bind(wxEVT_SIZE, &DetailsVideoControl::OnSize, this);
}

void DetailsVideoControl::SetContentNode(ContentItemList* list)
{
    ControlBase::SetContentNode(list);
    // The cast gives null both when no table is set and when it is of another type; either way a
    // new one is made.
    if (VideoDetailsTable* table = dynamic_cast<VideoDetailsTable*>(GetContentTable())) {
        table->SetContent(list, true);
    } else {
        VideoDetailsTable* created = new VideoDetailsTable(list);
        SetContentTable(created);
        created->SetColumns(VideoDetailsTable::Columns());
        const DetailViewRenderer* renderer = GetRenderer();
        const wxBitmap& image = renderer ? renderer->GetThumbnailBackground() : wxNullBitmap;
        if (image.IsOk()) {
            SetColSize(0, image.GetWidth() + 2);
            // Only ever lowered: for an image 120 wide, a minimum of 130 drops to 120 and one of
            // 80 stays.
            if (GetColMinimalAcceptableWidth() > image.GetWidth())
                SetColMinimalAcceptableWidth(image.GetWidth());
        }
    }
    PostStatusText(StatusLine());
}

void DetailsVideoControl::OnContentNodeChanged()
{
    if (VideoDetailsTable* table = dynamic_cast<VideoDetailsTable*>(GetContentTable())) {
        table->SetContent(contentList, true);
        FitColumns();
        PostStatusText(StatusLine());
    }
}

void DetailsVideoControl::InstallContextMenus()
{
    ControlBase::InstallContextMenus();
    ForceRefresh();
    PostStatusText(StatusLine());
}

wxString DetailsVideoControl::StatusLine() const
{
    // No list gives an empty text; a list without an owner node leaves the part before the comma
    // empty.
    if (!contentList)
        return wxString();
    const VynNode* source = contentList->GetOwnerNode();
    return wxString::Format(wxT("%s, %d %s"), source ? wxString(wxGetTranslation(source->GetName())) : wxString(),
                            static_cast<int>(contentList->GetCount()), wxString(_("videos")));
}

void DetailsVideoControl::OnThumbnailLoaded(wxCommandEvent&)
{
    ForceRefresh();
}

void DetailsVideoControl::OnNodeContentChanged(wxCommandEvent&)
{
    OnContentNodeChanged();
}

void DetailsVideoControl::OnSize(wxSizeEvent& event)
{
    FitColumns();
    // Skipped so that the grid's own size handling still runs after the columns are fitted.
    event.Skip();
}
