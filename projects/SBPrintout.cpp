/*
 * Feeds a scrapbook to the wxWidgets printing framework: SetPages fixes what is printed, the
 * framework asks for the page range, and OnPrintPage loads a page into the shared canvas and draws
 * it at the scale that fits the sheet.
 */
#include "projects/SBPrintout.h"

#include <algorithm>
#include <wx/dc.h>
#include <wx/xml/xml.h>

#include "app/common/ImageUtils.h"
#include "app/common/XmlUtilities.h"
#include "projects/ScrapBookPage.h"

SBPrintout::SBPrintout(ScrapBookPage* canvas, const wxString& title) : wxPrintout(title), page(canvas) { }

void SBPrintout::SetPages(int count, const wxXmlNode* pagesRoot, bool all)
{
    pageCount = std::max(0, count);
    root = pagesRoot;
    allPages = all;
}

bool SBPrintout::HasPage(int n) { return allPages ? n >= 1 && n <= pageCount : n == 1; }

void SBPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    // An empty scrapbook still reports the range 1 to 1, since a last page below the first would
    // be no valid range.
    const int last = allPages ? std::max(1, pageCount) : 1;
    *minPage = 1;
    *maxPage = last;
    *pageFrom = 1;
    *pageTo = last;
}

float SBPrintout::FitScale(const wxSize& printable) const
{
    const wxSize paper = page->GetPaperSize();
    const wxSize fitted = FitSize(paper.x, paper.y, printable.x, printable.y, false);
    return paper.x > 0 ? static_cast<float>(fitted.x) / static_cast<float>(paper.x) : 0.0f;
}

bool SBPrintout::OnPrintPage(int n)
{
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    if (allPages) {
        const wxXmlNode* element = root ? XmlFindChild(root, wxString::Format(wxT("Page%d"), n)) : nullptr;
        // A number without an element leaves a blank sheet; returning false would cancel the whole
        // job.
        if (!element)
            return true;
        page->LoadPage(element, nullptr, false, true);
    }
    // After the page is loaded: its paper size decides the scale.
    page->DrawOnDC(*dc, FitScale(dc->GetSize()));
    return true;
}
