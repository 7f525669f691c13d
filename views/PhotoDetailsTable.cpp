/*
 * Supplies the cell values of the photo details list, answering itself for the dimensions and the
 * date taken and passing other columns to ContentListTable. Text, number and date of a column come
 * from separate methods, so a column can display one thing and be compared by another.
 */
#include "views/PhotoDetailsTable.h"

#include "library/ContentItem.h"

namespace {

const CIPhoto* AsPhoto(const ContentItem* item)
{
    return item && item->MediaType() == MEDIA_PHOTO ? static_cast<const CIPhoto*>(item) : nullptr;
}

}  // namespace

PhotoDetailsTable::PhotoDetailsTable(ContentItemList* list) : ContentListTable(list, 0) {}

void PhotoDetailsTable::SetupColumns()
{
    SetColumns({COLUMN_THUMBNAIL, COLUMN_FILE_NAME, COLUMN_DIMENSIONS, COLUMN_SIZE, COLUMN_TYPE, COLUMN_DATE_TAKEN,
                COLUMN_SOURCE});
}

wxString PhotoDetailsTable::GetItemText(ContentItem* item, int32_t typeCode)
{
    const CIPhoto* photo = AsPhoto(item);
    if (typeCode == COLUMN_DIMENSIONS) {
        // Both sides must be 0 for an empty cell; a photo of 0 by 600 still prints as "0 x 600".
        if (!photo || (photo->width == 0 && photo->height == 0))
            return wxString();
        return wxString::Format(wxT("%d x %d"), photo->width, photo->height);
    }
    if (typeCode == COLUMN_DATE_TAKEN)
        return photo && photo->DateTaken().IsValid() ? photo->DateTaken().Format(wxT("%x"), wxDateTime::Local)
                                                   : wxString();
    return ContentListTable::GetItemText(item, typeCode);
}

double PhotoDetailsTable::GetItemNumber(ContentItem* item, int32_t typeCode)
{
    if (typeCode == COLUMN_DIMENSIONS) {
        const CIPhoto* photo = AsPhoto(item);
        // The pixel count, widened to double before the multiplication so that big sizes do not
        // overflow an int: 4000 by 3000 gives 12000000.
        return photo ? static_cast<double>(photo->width) * photo->height : 0.0;
    }
    return ContentListTable::GetItemNumber(item, typeCode);
}

wxDateTime PhotoDetailsTable::GetItemDate(ContentItem* item, int32_t typeCode)
{
    const CIPhoto* photo = AsPhoto(item);
    if (typeCode == COLUMN_DATE_TAKEN && photo)
        return photo->DateTaken();
    return ContentListTable::GetItemDate(item, typeCode);
}
