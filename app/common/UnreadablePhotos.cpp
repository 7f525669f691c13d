#include "app/common/UnreadablePhotos.h"

#include <mutex>
#include <set>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/common/StartupLog.h"

namespace {

std::mutex reportedLock;
std::set<wxString> reported;
UnreadablePhotoShower shower;  // GUI thread only

void ShowUnreadable(const wxString& path)
{
    if (shower) {
        shower(path);
        return;
    }
    wxString text = _("The photo \"%s\" cannot be read. The file may be damaged.");
    text.Replace(wxT("%s"), path, false);
    // Looked up when the box opens: the window that met the photo may have closed meanwhile.
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (parent && parent->IsBeingDeleted())
        parent = nullptr;
    wxMessageBox(text, _("Unreadable photo"), wxOK | wxICON_WARNING, parent);
}

}  // namespace

bool ReportUnreadablePhoto(const wxString& path, const wxString& reason)
{
    {
        std::lock_guard<std::mutex> guard(reportedLock);
        if (!reported.insert(path).second)
            return false;
    }
    LogDiagnostic(wxT("Cannot read the photo ") + path + wxT(": ") + reason);
    // Without a GUI application object (a tool, a test) the log line is all there is.
    if (wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance()))
        app->CallAfter([path] { ShowUnreadable(path); });
    return true;
}

bool IsUnreadablePhoto(const wxString& path)
{
    std::lock_guard<std::mutex> guard(reportedLock);
    return reported.count(path) != 0;
}

wxString UnreadablePhotoReason(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return wxT("the file does not exist");
    return wxT("the file is damaged or holds no picture this program can read");
}

UnreadablePhotoShower SetUnreadablePhotoShower(UnreadablePhotoShower replacement)
{
    UnreadablePhotoShower previous = std::move(shower);
    shower = std::move(replacement);
    return previous;
}
