#include "projects/ProjectMakers.h"

#include <wx/toplevel.h>

#include "projects/GiftGenerator.h"
#include "projects/ZKFrameMaker.h"
#include "projects/ZKScrapBook.h"
#include "projects/ZKStickers.h"
#include "views/PhotoWizardOpeners.h"

namespace {

// The photo page's "Create" menu: "Stickers..." (skin id 174 with the skin's offset).
constexpr int kStickersCommand = 6173;
constexpr int kScrapbookCommand = 6170;
constexpr int kFrameMakerCommand = 6143;

void OpenStickersFromPage(ContentItemList* list, wxWindow* page)
{
    wxWindow* top = page ? wxGetTopLevelParent(page) : nullptr;
    OpenStickerMaker(top, list);
}

void OpenScrapbookFromPage(ContentItemList* list, wxWindow* page)
{
    OpenScrapbook(page ? wxGetTopLevelParent(page) : nullptr, list);
}

void OpenFrameMakerFromPage(ContentItemList* list, wxWindow* page) { OpenFrameMaker(page, list); }

}  // namespace

void RegisterProjectMakers()
{
    SetPhotoWizardOpener(kStickersCommand, OpenStickersFromPage);
    SetPhotoWizardOpener(kScrapbookCommand, OpenScrapbookFromPage);
    SetPhotoWizardOpener(kFrameMakerCommand, OpenFrameMakerFromPage);
}

wxWindow* OpenStickerMaker(wxWindow* parent, ContentItemList* photos) { return ZKStickers::Open(parent, photos); }

wxWindow* OpenScrapbook(wxWindow* parent, ContentItemList* photos) { return ZKScrapBook::Open(parent, photos); }

wxWindow* OpenGiftGenerator(wxWindow* parent, ContentItemList* photos) { return GiftGenerator::Open(parent, photos); }

wxWindow* OpenFrameMaker(wxWindow* parent, ContentItemList* photos) { return ZKFrameMaker::Open(parent, photos); }
