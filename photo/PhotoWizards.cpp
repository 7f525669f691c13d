/*
 * Connects command numbers to the functions that open the photo windows, and supplies the function
 * that makes the map view. Each opener takes the page's list and the page itself and passes them
 * to the window's own Open, whose result is dropped, so nothing here keeps or owns a window.
 */
#include "photo/PhotoWizards.h"

#include "library/ContentItemList.h"
#include "photo/GoogleMapControl.h"
#include "photo/PhotoProperties.h"
#include "photo/PrintPhotos.h"
#include "photo/SetGPSLocation.h"
#include "photo/VynImageEdit.h"
#include "views/PhotoWizardOpeners.h"

namespace {

constexpr int kEditCommand = 6111;
constexpr int kPrintCommand = 6113;
constexpr int kPropertiesCommand = 6157;
constexpr int kGeotagCommand = 6142;

void OpenEditor(ContentItemList* list, wxWindow* page) { VynImageEdit::Open(list, page); }
// Printing starts from the photos the user selected; with none selected the window opens empty.
void OpenPrinting(ContentItemList* list, wxWindow* page)
{
    // A list without a current item is moved to its first one before the selection is counted. A
    // null list skips this and is passed on as null.
    if (list && list->GetCurrentIndex() < 0)
        list->SetCurrentIndex(0);
    PrintPhotos::Open(list && list->CountSelectedPhotos() > 0 ? list : nullptr, page);
}
void OpenProperties(ContentItemList* list, wxWindow* page) { PhotoProperties::Open(list, page); }
void OpenGeotag(ContentItemList* list, wxWindow* page) { SetGPSLocation::Open(list, page); }
ControlBase* MakeMapView(wxWindow* page, int id) { return new GoogleMapControl(page, id); }

}  // namespace

void RegisterPhotoWizards()
{
    SetPhotoWizardOpener(kEditCommand, OpenEditor);
    SetPhotoWizardOpener(kPrintCommand, OpenPrinting);
    SetPhotoWizardOpener(kPropertiesCommand, OpenProperties);
    SetPhotoWizardOpener(kGeotagCommand, OpenGeotag);
    SetMapViewMaker(MakeMapView);
}
