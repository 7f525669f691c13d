// Printing into a PDF file the way a user does it: the system print dialog answered with "Print to File",
// then the file read back through poppler's pdfinfo and pdftoppm.
#pragma once

#include <string>
#include <wx/image.h>
#include <wx/string.h>

// How the test answers the system print dialog: "Print to File" as PDF into path, optionally on other
// paper ("iso_a5") and with a number of copies.
struct PrintDialogAnswer
{
    PrintDialogAnswer(const wxString& path = wxString()) : path(path) { }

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
