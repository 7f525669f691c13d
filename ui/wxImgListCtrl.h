// An icon-view list whose items are image files shown as scaled icons with a label.
#pragma once

#include <wx/imaglist.h>
#include <wx/listctrl.h>

class wxImgListCtrl : public wxListCtrl
{
public:
    wxImgListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                  const wxSize& iconSize);

    // A missing file adds nothing; an empty label shows the file's name without extension.
    void AddImage(const wxString& path, const wxString& label);
    void ClearAll();
    bool IsSelected(long index) const;
    // Gives the item the selected state, which raises the toolkit's item-selected event.
    void SelectItem(long index);

private:
    int iconWidth;
    int iconHeight;
    wxImageList* imageList;
};
