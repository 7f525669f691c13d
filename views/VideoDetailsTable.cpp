/*
 * Supplies the date column of the table from a video's own date, once as text and once as a date,
 * and leaves the other columns to ContentListTable.
 */
#include "views/VideoDetailsTable.h"

#include "library/ContentItem.h"

VideoDetailsTable::VideoDetailsTable(ContentItemList* list) : ContentListTable(list, 0) {}

const std::vector<int32_t>& VideoDetailsTable::Columns()
{
    static const std::vector<int32_t> columns{COLUMN_THUMBNAIL, COLUMN_FILE_NAME, COLUMN_SIZE,
                                              COLUMN_TYPE,      COLUMN_DATE_TAKEN, COLUMN_SOURCE};
    return columns;
}

wxString VideoDetailsTable::GetItemText(ContentItem* item, int32_t typeCode)
{
    if (typeCode == COLUMN_DATE_TAKEN) {
        const CIVideo* video = dynamic_cast<const CIVideo*>(item);
        // An item that is no video, or a video with an invalid date, gets an empty cell; %x writes
        // the day in the style of the current locale.
        return video && video->date.IsValid() ? video->date.Format(wxT("%x")) : wxString();
    }
    return ContentListTable::GetItemText(item, typeCode);
}

wxDateTime VideoDetailsTable::GetItemDate(ContentItem* item, int32_t typeCode)
{
    const CIVideo* video = dynamic_cast<const CIVideo*>(item);
    if (typeCode == COLUMN_DATE_TAKEN && video)
        return video->date;
    return ContentListTable::GetItemDate(item, typeCode);
}
