// The photos as a sortable list: a thumbnail and six columns of facts per photo, in a skinned grid
// that shares its selection and current item with the other views of the page.
#pragma once

#include "ui/content/ControlBase.h"
#include "ui/content/ZKGridControl.h"

class PhotoDetailsControl : public ZKGridControl, public ControlBase
{
public:
    PhotoDetailsControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxVSCROLL | wxHSCROLL | wxBORDER_NONE,
                        const wxString& name = wxT("PhotoDetailsControl"));

    void SetContentNode(ContentItemList* list) override;
    void OnContentNodeChanged() override;
    void CreateTools(Toolbar* topToolbar, Toolbar* bottomToolbar, wxWindow* notifySink,
                     wxObjectEventFunction sinkHandler) override;
    void InstallContextMenus() override;
    wxSize GetClientSize() const override { return wxSize(0, 0); }
    void RefreshView() override;

    bool DeleteSelectedItems() override;
    void OnItemActivated(long itemIndex) override;
    void OnCellRightClick(wxGridEvent& event) override;

    wxString StatusLine() const;

protected:
    wxSize DoGetBestSize() const override { return wxSize(0, 0); }

private:
    void RebuildTable();
    void PublishStatus();
    void OnSize(wxSizeEvent& event);
    void OnItemImageLoaded(wxCommandEvent& event);
    void OnNodeContentChanged(wxCommandEvent& event);
    void OnRotateLeft(wxCommandEvent& event);
    void OnRotateRight(wxCommandEvent& event);

    wxWindow* rotateLeftTool;
    wxWindow* rotateRightTool;
};
