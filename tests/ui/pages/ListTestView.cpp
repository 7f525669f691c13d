/*
 * Fills a report-style list control from the content list that its ControlBase side holds, and
 * feeds the user's selection back into that list. A content change rebuilds the rows and then
 * posts a status text; a selection updates the items' selected flags and the current index; an
 * activation is sent on as EVT_CONTENT_ACTIVATED. Row numbers double as indexes into the content
 * list, so the rows must keep its order.
 */
#include "tests/ui/pages/ListTestView.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"

namespace {

// A photo's or video's own date wins; without a valid one the file's modification time is used. If
// the file can't be read either, the date stays invalid and the cell is empty.
wxString ItemDate(const ContentItem* item)
{
    wxDateTime date;
    if (const CIPhoto* photo = dynamic_cast<const CIPhoto*>(item))
        date = photo->DateTaken();
    else if (const CIVideo* video = dynamic_cast<const CIVideo*>(item))
        date = video->date;
    if (!date.IsValid())
        wxFileName(item->path).GetTimes(nullptr, &date, nullptr);
    return date.IsValid() ? date.FormatISOCombined(' ') : wxString();
}

}  // namespace

ListTestView::ListTestView(wxWindow* parent, wxWindowID id, const wxString& name)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxBORDER_NONE, wxDefaultValidator, name)
{
    InitMembers();
    InsertColumn(0, _("Name"), wxLIST_FORMAT_LEFT, 260);
    InsertColumn(1, _("Date"), wxLIST_FORMAT_LEFT, 160);
    InsertColumn(2, _("Size"), wxLIST_FORMAT_RIGHT, 100);
    Bind(wxEVT_LIST_ITEM_SELECTED, &ListTestView::OnItemSelected, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &ListTestView::OnItemActivated, this);
    AttachWindow(this);
    Hide();
}

void ListTestView::OnContentNodeChanged()
{
    // An inactive view keeps its old rows, which may then no longer match the content list.
    if (!active)
        return;
    DeleteAllItems();
    const long count = contentList ? static_cast<long>(contentList->GetCount()) : 0;
    for (long i = 0; i < count; ++i) {
        ContentItem* item = contentList->GetItem(i);
        InsertItem(i, wxFileName(item->path).GetFullName());
        SetItem(i, 1, ItemDate(item));
        const int64_t size = item->GetFileSize();
        // A negative size gives an empty cell.
        SetItem(i, 2, size >= 0 ? wxFileName::GetHumanReadableSize(wxULongLong(size)) : wxString());
    }
    PostStatusText(StatusLine());
}

// The list's own name comes first, then its owner node's. A list named Holiday with two items
// gives "Holiday: 2 items"; with no name at all only the count remains.
wxString ListTestView::StatusLine() const
{
    if (!contentList)
        return wxString();
    wxString name = contentList->name;
    if (name.empty() && contentList->GetOwnerNode())
        name = contentList->GetOwnerNode()->GetName();
    const unsigned items = static_cast<unsigned>(contentList->GetCount());
    // The catalogue's text is substituted into, never used as a format.
    wxString count = wxPLURAL("%d item", "%d items", items);
    count.Replace(wxT("%d"), wxString::Format(wxT("%u"), items));
    return name.empty() ? count : name + wxT(": ") + count;
}

wxString ListTestView::GetCellText(long row, int column) const
{
    return GetItemText(row, column);
}

void ListTestView::OnItemSelected(wxListEvent& event)
{
    // The index is checked because the rows can be older than the list.
    if (contentList && event.GetIndex() < static_cast<long>(contentList->GetCount())) {
        contentList->SelectAll(false);
        contentList->SetCurrentIndex(event.GetIndex());
        // All flags were cleared above, so they are set again from the control's whole selection;
        // taking only the event's row would lose the others in a multiple selection.
        for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
             row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            if (row < static_cast<long>(contentList->GetCount()))
                contentList->GetItem(row)->selected = true;
    }
    event.Skip();
}

void ListTestView::OnItemActivated(wxListEvent& event)
{
    wxCommandEvent activated(EVT_CONTENT_ACTIVATED, GetId());
    activated.SetInt(static_cast<int>(event.GetIndex()));
    activated.SetEventObject(this);
    ProcessWindowEvent(activated);
}
