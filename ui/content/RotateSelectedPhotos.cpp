#include "ui/content/RotateSelectedPhotos.h"

#include <wx/utils.h>

#include "app/common/JpegOrientation.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"

bool RotateSelectedPhotos(ContentItemList& list, bool clockwise)
{
    wxBusyCursor busy;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        ContentItem* item = list.GetItem(static_cast<long>(i));
        if (!item || !item->selected || item->MediaType() != MEDIA_PHOTO)
            continue;
        CIPhoto* photo = static_cast<CIPhoto*>(item);
        const bool shownWhole = photo->fullImage != nullptr;
        if (!photo->LoadFullImage())
            continue;
        photo->fullImage->KeepSourceQuality(true);
        const bool saved = TurnQuarter(*photo->fullImage, clockwise) && photo->SaveFullImage();
        if (!saved) {
            photo->UnloadFullImage();
            continue;
        }
        photo->fullImage->KeepSourceQuality(false);
        photo->width = photo->fullImage->GetImage()->GetWidth();
        photo->height = photo->fullImage->GetImage()->GetHeight();
        // Tens of megabytes a photo: only a full image a view was already showing stays.
        if (!shownWhole)
            photo->UnloadFullImage();
    }
    return true;
}
