// The order-prints window: the upload window with the print service's dated order album fixed and no
// album choice. Its Upload arms the service's print order for the chosen photos before it queues them;
// once the last has arrived the service continues with the order (EVT_SHUTTERFLY_CONTINUE).
#pragma once
#include <wx/datetime.h>

#include "sharing/DlgUploadMedia.h"

class NodeShutterFly;

class DlgOrderPrints : public DlgUploadMedia {
public:
    DlgOrderPrints() = default;
    // Signs the service in first; when that fails, or an "Upload Media" window is open already, the
    // window is not created and IsReady answers false (the opener destroys the object).
    DlgOrderPrints(wxWindow* parent, ContentItemList* items, NodeShutterFly* service, const wxString& bannerFile);

    // "Print orders " and the day as year-month-day, the same in every language.
    static wxString MakeOrderAlbumName(const wxDateTime& day = wxDateTime::Today());
    wxString GetOrderAlbum() const { return fixedTargetAlbum; }
    wxString GetBodyText() const { return bodyText; }

protected:
    void OnUpload(wxCommandEvent& event) override;

private:
    NodeShutterFly* service = nullptr;
};
