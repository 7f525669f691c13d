/*
 * Fills a choice control from the toolkit's paper database; the returned index counts database
 * entries, so it matches the control only if that was empty before.
 */
#include "app/common/PaperSizes.h"

#include <wx/choice.h>
#include <wx/cmndata.h>
#include <wx/paper.h>
#include <wx/translation.h>

int FillPaperSizeChoice(wxChoice* choice)
{
    int a4 = 0;
    if (!choice || !wxThePrintPaperDatabase)
        return a4;
    const size_t count = wxThePrintPaperDatabase->GetCount();
    for (size_t i = 0; i < count; ++i) {
        const wxPrintPaperType* paper = wxThePrintPaperDatabase->Item(i);
        choice->Append(wxGetTranslation(paper->GetName()));
        if (paper->GetId() == wxPAPER_A4)
            a4 = static_cast<int>(i);
    }
    return a4;
}
