// The grid table of the video details view: thumbnail, file name, size, type, the day the video
// entered the library (shown as the date taken) and the source.
#pragma once

#include "ui/content/ContentListTable.h"

class VideoDetailsTable : public ContentListTable
{
public:
    explicit VideoDetailsTable(ContentItemList* list);

    // The six column codes in their order.
    static const std::vector<int32_t>& Columns();

protected:
    wxString GetItemText(ContentItem* item, int32_t typeCode) override;
    wxDateTime GetItemDate(ContentItem* item, int32_t typeCode) override;
};
