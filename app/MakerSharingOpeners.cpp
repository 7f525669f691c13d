#include "app/MakerSharingOpeners.h"

#include "photo/PrintPhotos.h"
#include "projects/MakerSharing.h"
#include "sharing/DlgUploadMedia.h"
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
        if (dialog->IsReady())
            return dialog;
        // Never made as a window: nothing waits for it.
        delete dialog;
        return nullptr;
    };
    sharing.refreshUploadLabels = [](wxWindow* upload) {
        if (auto* dialog = dynamic_cast<DlgUploadMedia*>(upload))
            dialog->UpdateAlbumChoiceLabels();
    };
    SetMakerSharing(sharing);
}
