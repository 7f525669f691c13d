/*
 * Drives one Simple MAPI session through entry points looked up at run time. LoadMapi finds them
 * and logs on, AddAttachment collects paths and names, Send fills the message records and makes
 * the call, and the destructor logs off. The records hold raw pointers into the object's own
 * strings and vectors, so these must not change while the call runs. Send needs a LoadMapi that
 * returned true, because it calls through a pointer set there.
 */
#include "sharing/email/MAPISender.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/common/TextUtils.h"
#include "platform/module/DynamicLibrary.h"

MAPISender::MAPISender(const wxString& body) : body(body), workingBody(body) {}

MAPISender::~MAPISender()
{
    FreeAttachments();
    // Logging off has to come before FreeLibrary, since the function called lives in that library.
    if (loggedOn && logoff)
        logoff(session, 0, 0, 0);
    if (library)
        FreeLibrary(library);
}

void MAPISender::FreeAttachments()
{
    files.clear();
    paths.clear();
    names.clear();
}

bool MAPISender::LoadMapi()
{
    message = MapiMessage{};
    originator = MapiRecipDesc{};
    message.lpOriginator = &originator;
    workingBody = body;
    // The library sits beside the platform library in the program folder.
    library = QnLoadLibrary("MAPI32.DLL", reinterpret_cast<const void*>(&QnLoadLibrary));
    if (!library)
        return false;
    sendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(library, "MAPISendMail"));
    logon = reinterpret_cast<LPMAPILOGON>(GetProcAddress(library, "MAPILogon"));
    logoff = reinterpret_cast<LPMAPILOGOFF>(GetProcAddress(library, "MAPILogoff"));
    address = reinterpret_cast<LPMAPIADDRESS>(GetProcAddress(library, "MAPIAddress"));
    freeBuffer = reinterpret_cast<LPMAPIFREEBUFFER>(GetProcAddress(library, "MAPIFreeBuffer"));
    if (!sendMail || !logon || !logoff || !address || !freeBuffer)
        return false;
    // A failed logon does not fail the load: callers ask IsLoggedOn, and the destructor logs off
    // only when this flag is set.
    if (Logon())
        loggedOn = true;
    return true;
}

bool MAPISender::Logon()
{
    // The default profile is the mail client program ("/Mail/ClientCommand").
    wxString command = wxT("xdg-email");
    if (wxConfigBase* config = wxConfigBase::Get())
        command = config->Read(wxT("/Mail/ClientCommand"), command);
    const std::string profile = ToNarrowString(command);
    return logon(0, profile.empty() ? nullptr : profile.c_str(), nullptr, MAPI_LOGON_UI, 0, &session) ==
           SUCCESS_SUCCESS;
}

void MAPISender::AddAttachment(const wxString& path, const wxString& displayName)
{
    paths.push_back(ToNarrowString(path));
    names.push_back(ToNarrowString(displayName));
    MapiFileDesc file{};
    // A placeholder until Send sets the real position. Send also fills in the path and name
    // pointers, because a later push_back may move the strings they would point into.
    file.nPosition = ~MAPI_ULONG(0);
    files.push_back(file);
}

bool MAPISender::Send(const std::vector<wxString>& deleteAfter)
{
    // Every attachment gets a character of its own at the end of the note text.
    const size_t n = ToNarrowString(workingBody).size();
    for (size_t i = 0; i < files.size(); ++i) {
        workingBody += wxT(' ');
        // With the body "Hi" and two attachments, n is 2, the positions are 2 and 3, and two
        // blanks follow the text.
        files[i].nPosition = static_cast<MAPI_ULONG>(n + i);
        files[i].lpszPathName = const_cast<char*>(paths[i].c_str());
        files[i].lpszFileName = names[i].empty() ? nullptr : const_cast<char*>(names[i].c_str());
    }
    noteText = ToNarrowString(workingBody);
    subjectText = ToNarrowString(subject);
    message.lpszNoteText = const_cast<char*>(noteText.c_str());
    message.lpszSubject = const_cast<char*>(subjectText.c_str());
    message.nFileCount = static_cast<MAPI_ULONG>(files.size());
    message.lpFiles = files.empty() ? nullptr : files.data();
    const MAPI_ULONG result = sendMail(session, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    // A user who cancels in the client counts as a finished hand-over, so the deleteAfter files
    // are removed then too; after any other error they stay.
    if (result != SUCCESS_SUCCESS && result != MAPI_USER_ABORT)
        return false;
    for (const wxString& path : deleteAfter)
        wxRemoveFile(path);
    FreeAttachments();
    // The old record still points into the vectors just cleared, so it is replaced as a whole.
    message = MapiMessage{};
    originator = MapiRecipDesc{};
    message.lpOriginator = &originator;
    workingBody = body;
    return true;
}
