/*
 * Connects the photo page's menu commands with the makers. RegisterProjectMakers stores one opener
 * for each command id, and each opener turns the page's arguments, list first, into the order the
 * makers take, parent first. The public Open functions then hand over to the maker's own static
 * Open. The gift wizard has such a function but no command registered here.
 */
#include "projects/ProjectMakers.h"

#include <wx/toplevel.h>

#include "projects/GiftGenerator.h"
#include "projects/ZKFrameMaker.h"
#include "projects/ZKScrapBook.h"
#include "projects/ZKStickers.h"
#include "projects/ZKStoryMaker.h"
#include "views/PhotoWizardOpeners.h"

namespace {

// The photo page's "Create" menu: "Stickers..." (skin id 174 with the skin's offset).
constexpr int kStickersCommand = 6173;
// These ids have to equal those of the page's menu entries, or the command finds no opener.
constexpr int kScrapbookCommand = 6170;
constexpr int kDiaryCommand = 6171;
constexpr int kStoryBookCommand = 6172;
constexpr int kFrameMakerCommand = 6143;

// The maker's parent is the main window around the page, not the page; without a page the parent
// is null.
void OpenStickersFromPage(ContentItemList* list, wxWindow* page)
{
    wxWindow* top = page ? wxGetTopLevelParent(page) : nullptr;
    OpenStickerMaker(top, list);
}

void OpenScrapbookFromPage(ContentItemList* list, wxWindow* page)
{
    OpenScrapbook(page ? wxGetTopLevelParent(page) : nullptr, list);
}

void OpenDiaryFromPage(ContentItemList* list, wxWindow* page)
{
    OpenStoryMaker(page ? wxGetTopLevelParent(page) : nullptr, list, ZKStoryMaker::MODE_DIARY);
}

void OpenStoryBookFromPage(ContentItemList* list, wxWindow* page)
{
    OpenStoryMaker(page ? wxGetTopLevelParent(page) : nullptr, list, ZKStoryMaker::MODE_BOOK);
}
// Unlike the other openers, this one passes the page itself as the parent.
void OpenFrameMakerFromPage(ContentItemList* list, wxWindow* page) { OpenFrameMaker(page, list); }

}  // namespace

void RegisterProjectMakers()
{
    SetPhotoWizardOpener(kDiaryCommand, OpenDiaryFromPage);
    SetPhotoWizardOpener(kStoryBookCommand, OpenStoryBookFromPage);
    SetPhotoWizardOpener(kStickersCommand, OpenStickersFromPage);
    SetPhotoWizardOpener(kScrapbookCommand, OpenScrapbookFromPage);
    SetPhotoWizardOpener(kFrameMakerCommand, OpenFrameMakerFromPage);
}

wxWindow* OpenStickerMaker(wxWindow* parent, ContentItemList* photos) { return ZKStickers::Open(parent, photos); }

wxWindow* OpenScrapbook(wxWindow* parent, ContentItemList* photos) { return ZKScrapBook::Open(parent, photos); }

// The mode goes on unchecked; the openers above pass MODE_DIARY or MODE_BOOK.
wxWindow* OpenStoryMaker(wxWindow* parent, ContentItemList* photos, int mode)
{
    return ZKStoryMaker::Open(parent, photos, mode);
}

wxWindow* OpenGiftGenerator(wxWindow* parent, ContentItemList* photos) { return GiftGenerator::Open(parent, photos); }

wxWindow* OpenFrameMaker(wxWindow* parent, ContentItemList* photos) { return ZKFrameMaker::Open(parent, photos); }
