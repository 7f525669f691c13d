// The video page's list view: one grid row per video with a thumbnail and five text columns.
#pragma once

#include "ui/content/ControlBase.h"
#include "ui/content/ZKGridControl.h"

class DetailsVideoControl : public ZKGridControl, public ControlBase
{
public:
    DetailsVideoControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                        const wxString& name);

    void SetContentNode(ContentItemList* list) override;
    void OnContentNodeChanged() override;
    void InstallContextMenus() override;
    wxString StatusLine() const;

private:
    void OnThumbnailLoaded(wxCommandEvent& event);
    void OnNodeContentChanged(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
};
