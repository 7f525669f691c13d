// Prints the page shown on the scrapbook canvas, or every page of the open scrapbook, each page fitted
// to the printable area and drawn from its top-left corner.
#pragma once

#include <wx/print.h>

class ScrapBookPage;
class wxXmlNode;

class SBPrintout : public wxPrintout {
public:
    SBPrintout(ScrapBookPage* page, const wxString& title);

    // Set before each print job: the page count and the root whose "Page%d" children hold the pages.
    void SetPages(int pageCount, const wxXmlNode* root, bool allPages);

    bool HasPage(int page) override;
    // The real number of sheets: GTK asks for it before printing starts.
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

    // The scale at which a page fills a printable area of that many pixels.
    float FitScale(const wxSize& printable) const;

private:
    ScrapBookPage* page;
    int pageCount = 0;
    bool allPages = false;
    const wxXmlNode* root = nullptr;
};
