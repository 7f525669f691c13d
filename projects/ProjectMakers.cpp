#include "projects/ProjectMakers.h"

#include <wx/toplevel.h>

#include "projects/ZKStickers.h"
#include "views/PhotoWizardOpeners.h"

namespace {

// The photo page's "Create" menu: "Stickers..." (skin id 174 with the skin's offset).
constexpr int kStickersCommand = 6173;

void OpenStickersFromPage(ContentItemList* list, wxWindow* page)
{
    wxWindow* top = page ? wxGetTopLevelParent(page) : nullptr;
    OpenStickerMaker(top, list);
}

}  // namespace

void RegisterProjectMakers()
{
    SetPhotoWizardOpener(kStickersCommand, OpenStickersFromPage);
}

wxWindow* OpenStickerMaker(wxWindow* parent, ContentItemList* photos)
{
    return ZKStickers::Open(parent, photos);
}
