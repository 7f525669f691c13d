// Shared by the printing tests: photos of one solid colour each under a local source, the colour found at a
// point of a picture, and the system print dialog answered the way a user would.
#pragma once

#include <string>
#include <vector>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>

class CIPhoto;
class PhotoSource;

// A JPEG of one colour; the photo's stored size stays 0, as before the library read it.
CIPhoto* AddSolidPhoto(PhotoSource& source, int width, int height, const wxColour& colour);
// A distinct, easily told apart colour for each index.
wxColour PaletteColour(int index);
// True when the colour at the point is within tolerance of the expected one on every channel.
bool ColourNear(const wxImage& image, const wxPoint& point, const wxColour& expected, int tolerance = 40);

// How the test answers the system print dialog: "Print to File" as PDF into path, optionally on other
// paper ("iso_a5") and with a number of copies.
struct PrintDialogAnswer
{
    wxString path;
    std::string paper;
    int copies = 0;
    bool cancel = false;
};
// Watches for the system print dialog while printing runs and answers it once; the returned object
// stops watching when it goes.
class PrintDialogWatch
{
public:
    explicit PrintDialogWatch(const PrintDialogAnswer& answer);
    ~PrintDialogWatch();
    bool Answered() const;

    struct State;

private:
    State* state;
};
// Only the file printer, so that no print server is asked.
void UseFilePrinterOnly();

// Pages of a PDF as pdfinfo tells them; 0 when it cannot be read.
int PdfPageCount(const wxString& path);
// The page size in points ("Page size: W x H pts").
wxSize PdfPageSize(const wxString& path);
// Page n (from 1) rendered at the given resolution.
wxImage PdfPageImage(const wxString& path, int page, int dpi);
