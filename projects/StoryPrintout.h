// Prints the pages of the open story book or diary as the page editor shows them: background colour,
// frame, picture and the four texts placed by the page's layout, scaled from the editor's page to the
// paper. A body that does not fit its area runs on over further sheets, which show only the background,
// the frame and the rest of the body. The sheets are counted before printing starts, so the printing
// system is told the real number.
#pragma once

#include <memory>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/print.h>
#include <wx/richtext/richtextbuffer.h>

class StoryProject;

// A text area of the layout placed on the printable page p (logical units): -1 reaches to the gap
// before the page edge (plus one), x and y are scaled from the reference page, width and height stay.
wxRect MapStoryPrintArea(const wxRect& area, const wxRect& page, const wxSize& reference, int rightGap, int bottomGap);
// Where a picture of that size is drawn in the area mapped onto a page of pageSize device pixels:
// fitted keeping its proportions (enlarged when smaller) and centred.
wxRect PlaceStoryPrintPicture(const wxRect& area, const wxSize& pageSize, const wxSize& reference,
                              const wxSize& picture);

class StoryPrintout : public wxPrintout
{
public:
    StoryPrintout(wxWindow* owner, StoryProject* model, const wxString& title = wxT("Printout"));
    ~StoryPrintout() override;

    // The page editor's page size (the unit of the layout areas) and the gaps of areas that reach the
    // right or bottom edge.
    void SetReferenceSize(const wxSize& size, int rightGap, int bottomGap);
    // -1 prints every page from the cover to the last chapter; otherwise that page (0 the cover).
    void SetPageToPrint(int page) { pageToPrint = page; }
    int GetPageToPrint() const { return pageToPrint; }

    void OnPreparePrinting() override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool HasPage(int sheet) override;
    bool OnPrintPage(int sheet) override;

    // The sheets the last preparation planned.
    int GetSheetCount() const { return static_cast<int>(sheets.size()); }

private:
    struct Sheet
    {
        int page;
        int part;  // 0 the page's first sheet, then its run-on sheets
    };
    // One part of a body: the text range drawn on one sheet and the shift that brings it to the top.
    struct BodyPart
    {
        wxRichTextRange range;
        int yOffset;
        wxRect rect;
    };
    struct TextBlock
    {
        std::unique_ptr<wxRichTextBuffer> buffer;
        wxRect area;
        bool ready = false;
    };

    void CalculateScaling(wxDC& dc);
    bool PrepareText(wxDC& dc, const wxString& key, int page, TextBlock& block);
    // Every part of the body of that page; the buffer is left laid out for the last part computed.
    std::vector<BodyPart> PaginateBody(wxDC& dc, TextBlock& body);
    void DrawPart(wxDC& dc, wxRichTextBuffer& text, const BodyPart& part);
    void DrawWhole(wxDC& dc, TextBlock& block);
    void RenderSheet(wxDC& dc, const Sheet& sheet);
    void DrawBackgroundAndFrame(wxDC& dc, int page);
    void DrawPicture(wxDC& dc, int page);

    wxWindow* owner;
    StoryProject* model;
    TextBlock title;
    TextBlock date;
    TextBlock body;
    TextBlock author;
    wxSize reference = wxSize(402, 496);
    int pageToPrint = -1;
    int marginLeft = 254;
    int marginTop = 254;
    int marginRight = 254;
    int marginBottom = 254;
    int rightGap = 40;
    int bottomGap = 40;
    wxRect textArea;
    // The body after the lines its own area holds, laid out over the sheet's text area.
    std::unique_ptr<wxRichTextBuffer> rest;
    std::vector<Sheet> sheets;
};
