// One page of a printout on screen, inside an eight-piece frame on white, with paging through it.
#pragma once

#include <wx/validate.h>
#include <wx/window.h>

#include "ui/ZKBitmapSizer.h"

class PhotoPrintout;

class PhotoPrintPreview : public wxWindow
{
public:
    PhotoPrintPreview(wxWindow* parent, wxWindowID id, const wxString& label, PhotoPrintout* printout,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = 0, const wxValidator& validator = wxDefaultValidator,
                      const wxString& name = wxT("PhotoPrintPreview"));

    int GetPage() const { return page; }
    // Pages outside first ... page count are ignored (first is 0 only for an empty printout of every page).
    void SetPage(int number);
    bool HasNextPage() const;
    bool HasPrevPage() const;
    void NextPage();
    void PrevPage();

    // Where the page is drawn inside the frame: the frame's top height and left width.
    int GetTopMargin() const;
    int GetLeftMargin() const;
    // The frame and the page as a paint draws them.
    void Draw(wxDC& dc);

private:
    int FirstPage() const;
    void OnPaint(wxPaintEvent& event);

    PhotoPrintout* printout;
    int page;
    BitmapFrame frame;
};
