/*
 * Registers an opener for command 6170 that hands page and list to ZKScrapBook::Open in swapped
 * order.
 */
#include "projects/MakerOpeners.h"

#include "projects/ZKScrapBook.h"
#include "views/PhotoWizardOpeners.h"

namespace {

constexpr int kScrapbookCommand = 6170;

void OpenScrapbook(ContentItemList* list, wxWindow* page) { ZKScrapBook::Open(page, list); }

}  // namespace

void RegisterMakerOpeners() { SetPhotoWizardOpener(kScrapbookCommand, OpenScrapbook); }
