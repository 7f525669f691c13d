// The local page through which the single view shows a video of a web service: a template whose
// "<ZK_URL>" tokens are replaced by the video's address, written to a private temporary file.
#pragma once

#include <wx/string.h>

// Only http and https addresses go into a page, HTML-escaped (a web reply decides the address).
bool IsWebVideoAddress(const wxString& address);
// Every "<ZK_URL>" of the template replaced by the escaped address; empty for an address refused above.
wxString BuildWebVideoPage(const wxString& pageTemplate, const wxString& address);

class WebVideoPageFile
{
public:
    // Makes the empty file (mode 0600, name beginning "ZKVID") in the private temporary folder.
    WebVideoPageFile();
    // Removes it.
    ~WebVideoPageFile();
    WebVideoPageFile(const WebVideoPageFile&) = delete;
    WebVideoPageFile& operator=(const WebVideoPageFile&) = delete;

    // Reads the template file and replaces the file's content with the page for the address; false
    // when the template cannot be read, the address is refused or the file cannot be written.
    bool Write(const wxString& templatePath, const wxString& address);
    const wxString& GetPath() const { return path; }

private:
    wxString path;
};
