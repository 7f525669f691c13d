/*
 * Turns image files into icon items, adding one image and one item per file so that both share an
 * index.
 */
#include "ui/wxImgListCtrl.h"

#include <wx/filename.h>
#include <wx/log.h>

wxImgListCtrl::wxImgListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             const wxSize& iconSize)
    : wxListCtrl(parent, id, pos, size, wxLC_ICON | wxLC_SINGLE_SEL | wxLC_NO_HEADER, wxDefaultValidator,
                 wxT("listCtrl")),
      iconWidth(iconSize.x), iconHeight(iconSize.y),
      imageList(new wxImageList(iconSize.x, iconSize.y, true, 1))
{
    // The control now owns the image list and deletes it, so the member pointer must not be
    // deleted.
    AssignImageList(imageList, wxIMAGE_LIST_NORMAL);
}

void wxImgListCtrl::AddImage(const wxString& path, const wxString& label)
{
    if (!wxFileName::FileExists(path))
        return;
    wxImage image;
    {
        wxLogNull quiet;
        if (!image.LoadFile(path, wxBITMAP_TYPE_ANY))
            return;
    }
    // Proportions are not kept: 400 by 200 becomes 64 by 64 when that is the icon size.
    image.Rescale(iconWidth, iconHeight);
    const int index = imageList->Add(wxBitmap(image));
    const wxString text = label.empty() ? wxFileName(path).GetName() : label;
    InsertItem(index, text, index);
}

void wxImgListCtrl::ClearAll()
{
    // Both are emptied so that the indices start together at 0 again.
    imageList->RemoveAll();
    DeleteAllItems();
}

bool wxImgListCtrl::IsSelected(long index) const
{
    return GetItemState(index, wxLIST_STATE_SELECTED) != 0;
}

void wxImgListCtrl::SelectItem(long index)
{
    if (index < 0 || index >= GetItemCount())
        return;
    SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
