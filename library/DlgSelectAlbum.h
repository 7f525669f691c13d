// "Select Album": lists the media database's photo albums; OK fills the caller's list with the
// chosen album's items.
#pragma once

#include <wx/dialog.h>

class ContentItemList;
class wxListBox;

class DlgSelectAlbum : public wxDialog
{
public:
    static constexpr int kListBoxId = 10001;

    explicit DlgSelectAlbum(wxWindow* parent);

    // Not owned; its contents are replaced on OK (items it made from file names are freed).
    void SetTargetList(ContentItemList* list) { targetList = list; }
    wxListBox* GetListBox() const { return listBox; }

protected:
    wxSize DoGetBestSize() const override { return wxSize(320, 480); }

private:
    void FillAlbumNames();
    void OnOk(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event) { event.Skip(); }
    void OnDoubleClick(wxCommandEvent& event);

    wxListBox* listBox = nullptr;
    ContentItemList* targetList = nullptr;

    wxDECLARE_EVENT_TABLE();
};
