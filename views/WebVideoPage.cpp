/*
 * Turns a template and a web address into a page in a temporary file that lasts as long as its
 * WebVideoPageFile. The constructor makes the file and keeps its path, Write fills and overwrites
 * it, and the destructor deletes it. An empty path means no file was made, and Write then fails.
 */
#include "views/WebVideoPage.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "app/common/FileOperations.h"

namespace {

wxString EscapeHtml(const wxString& text)
{
    wxString escaped;
    escaped.reserve(text.length());
    for (const wxUniChar c : text) {
        // Each input character is handled once, so the & of an added entity is not escaped again.
        switch (static_cast<wxChar>(c)) {
        case wxT('&'): escaped += wxT("&amp;"); break;
        case wxT('<'): escaped += wxT("&lt;"); break;
        case wxT('>'): escaped += wxT("&gt;"); break;
        case wxT('"'): escaped += wxT("&quot;"); break;
        case wxT('\''): escaped += wxT("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

bool IsWebVideoAddress(const wxString& address)
{
    const wxString lower = address.Lower();
    // The prefixes are 7 and 8 characters long, so a bare scheme is refused.
    return (lower.StartsWith(wxT("http://")) && lower.length() > 7) ||
           (lower.StartsWith(wxT("https://")) && lower.length() > 8);
}

wxString BuildWebVideoPage(const wxString& pageTemplate, const wxString& address)
{
    if (!IsWebVideoAddress(address))
        return wxString();
    wxString page = pageTemplate;
    page.Replace(wxT("<ZK_URL>"), EscapeHtml(address), true);
    return page;
}

WebVideoPageFile::WebVideoPageFile()
{
    const wxString folder = GetPrivateTempFolder();
    if (folder.empty())
        return;
    // mkstemp fills in the X's in place, so path is taken from pattern afterwards.
    std::string pattern = (folder + wxT("ZKVIDXXXXXX")).utf8_string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return;
    close(descriptor);
    path = wxString::FromUTF8(pattern);
}

WebVideoPageFile::~WebVideoPageFile()
{
    if (!path.empty())
        wxRemoveFile(path);
}

bool WebVideoPageFile::Write(const wxString& templatePath, const wxString& address)
{
    if (path.empty())
        return false;
    wxFFile source(templatePath, wxT("r"));
    wxString pageTemplate;
    if (!source.IsOpened() || !source.ReadAll(&pageTemplate, wxConvAuto()))
        return false;
    // Built before the target is opened, because opening truncates it: a refused address or empty
    // template leaves the earlier page.
    const wxString page = BuildWebVideoPage(pageTemplate, address);
    if (page.empty())
        return false;
    wxFile target;
    if (!target.Open(path, wxFile::write))
        return false;
    return target.Write(page, wxConvUTF8);
}
