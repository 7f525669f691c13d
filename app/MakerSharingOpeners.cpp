/*
 * Fills a MakerSharing table with functions that open the print, e-mail and upload windows, and
 * hands it to SetMakerSharing so that the makers can reach those windows through it.
 */
#include "app/MakerSharingOpeners.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "photo/PrintPhotos.h"
#include "projects/MakerSharing.h"
#include "sharing/DlgUploadMedia.h"
#include "sharing/NodeInternet.h"
#include "sharing/email/EmailPhotoWizard.h"

void RegisterMakerSharing()
{
    MakerSharing sharing;
    sharing.print = [](ContentItemList* photos, wxWindow* parent) -> wxWindow* {
        return PrintPhotos::Open(photos, parent);
    };
    sharing.email = [](wxWindow* parent, ContentItemList* photos) -> wxWindow* {
        return EmailPhotoWizard::Open(parent, photos);
    };
    sharing.upload = [](wxWindow* parent, ContentItemList* photos, VynNode* target, const wxString& logo,
                        const wxString& title) -> wxTopLevelWindow* {
        auto* dialog = new DlgUploadMedia(parent, photos, target, logo, title, wxString(), wxString());
        // A dialog that is not ready is deleted and the caller gets null. The message box appears
        // only when the target is a NodeInternet that is not logged in; in other cases the failure
        // is reported by the null alone.
        if (dialog->IsReady())
            return dialog;
        // Never made as a window: nothing waits for it.
        delete dialog;
        auto* web = dynamic_cast<NodeInternet*>(target);
        if (web && !web->IsLoggedIn())
            wxMessageBox(web->SignInFailureText(), _("Connection Error"), wxOK | wxCENTRE, parent);
        return nullptr;
    };
    sharing.refreshUploadLabels = [](wxWindow* upload) {
        if (auto* dialog = dynamic_cast<DlgUploadMedia*>(upload))
            dialog->UpdateAlbumChoiceLabels();
    };
    SetMakerSharing(sharing);
}
