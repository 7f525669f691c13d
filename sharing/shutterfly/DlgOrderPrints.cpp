/*
 * Fits the upload dialog out as an order window for one print service. The constructor sets target
 * and items, signs in, and only then builds the texts and the window around a fixed album name.
 * Uploading tells the service how many photos to expect in that album and then leaves the queuing
 * to the base dialog.
 */
#include "sharing/shutterfly/DlgOrderPrints.h"

#include <wx/intl.h>

#include "library/ContentItemList.h"
#include "sharing/shutterfly/NodeShutterFly.h"

DlgOrderPrints::DlgOrderPrints(
    wxWindow* parent, ContentItemList* items, NodeShutterFly* printService, const wxString& banner)
    : service(printService)
{
    Init();
    target = service;
    SetItems(items, 1, true);
    if (!SignIn())
        return;
    // Made once and used for both the text and the order, so a window left open past midnight
    // keeps its album.
    fixedTargetAlbum = MakeOrderAlbumName();
    const wxString name = service->GetName();
    bodyText = wxString::Format(_("To order prints of the selected photos, they must be uploaded\nto your \"%s\" "
                                  "account.\n\nTo upload selected photos into the \"%s\"\nalbum on your \"%s\" Web "
                                  "account,\nclick \"Upload\" button below."),
        name, fixedTargetAlbum, name);
    bodyFontSection = wxT("UploadDialogSmall");
    showAlbumChoice = false;
    heading.clear();
    MakeWindow(parent, banner, _("Order prints on ") + name, wxString());
}

wxString DlgOrderPrints::MakeOrderAlbumName(const wxDateTime& day)
{
    return wxT("Print orders ") + day.Format(wxT("%Y-%m-%d"));
}

void DlgOrderPrints::OnUpload(wxCommandEvent& event)
{
    if (!itemList || itemList->GetCount() == 0)
        return;
    // Armed before anything is queued, so the transfer never sees an upload of this order uncounted.
    service->BeginPrintOrder(static_cast<int>(itemList->GetCount()), fixedTargetAlbum);
    DlgUploadMedia::OnUpload(event);
}
