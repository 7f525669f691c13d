// Rotates the selected photos of a list by 90 degrees and saves them through their
// sources. Header-only: it needs the media library, which the callers link anyway.
#pragma once

#include <wx/image.h>
#include <wx/utils.h>

#include "app/MarkedJpegImage.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"

inline bool RotateSelectedPhotos(ContentItemList* list, bool clockwise)
{
    if (!list)
        return true;
    wxBeginBusyCursor();
    for (size_t index = 0; index < list->GetCount(); ++index) {
        CIPhoto* photo = dynamic_cast<CIPhoto*>(list->GetItem(static_cast<long>(index)));
        if (!photo || !photo->selected)
            continue;
        const bool wasLoaded = photo->fullImage != nullptr;
        if (photo->LoadFullImage() && photo->fullImage && photo->fullImage->GetImage()) {
            photo->fullImage->SetImage(
                new wxImage(photo->fullImage->GetImage()->Rotate90(clockwise)));
            photo->SaveFullImage();
        }
        // A long selection would otherwise keep every full image in memory.
        if (!wasLoaded)
            photo->UnloadFullImage();
    }
    wxEndBusyCursor();
    return true;
}
