#include "photo/PhotoWizards.h"

#include "photo/VynImageEdit.h"
#include "views/PhotoWizardOpeners.h"

namespace {

constexpr int kEditCommand = 6111;

void OpenEditor(ContentItemList* list, wxWindow* page) { VynImageEdit::Open(list, page); }

}  // namespace

void RegisterPhotoWizards() { SetPhotoWizardOpener(kEditCommand, OpenEditor); }
