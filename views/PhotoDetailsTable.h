// The columns of the photo details list: thumbnail, file name, dimensions, size, type, date taken and
// source; the photo's own texts for the dimensions and the date.
#pragma once

#include "ui/content/ContentListTable.h"

class PhotoDetailsTable : public ContentListTable
{
public:
    explicit PhotoDetailsTable(ContentItemList* list);

    void SetupColumns() override;

protected:
    wxString GetItemText(ContentItem* item, int32_t typeCode) override;
    double GetItemNumber(ContentItem* item, int32_t typeCode) override;
    // The date taken itself, so the order does not hang on how the locale writes dates.
    wxDateTime GetItemDate(ContentItem* item, int32_t typeCode) override;
};
