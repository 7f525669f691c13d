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
        if (!photo->LoadFullImage())
            continue;
        if (!TurnQuarter(*photo->fullImage, clockwise) || !photo->SaveFullImage()) {
            photo->UnloadFullImage();
            continue;
        }
        photo->width = photo->fullImage->GetImage()->GetWidth();
        photo->height = photo->fullImage->GetImage()->GetHeight();
    }
    return true;
}
