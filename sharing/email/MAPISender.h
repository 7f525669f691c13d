// One hand-over of a message with attachments to the desktop mail client through Simple MAPI
// ("MAPI32.DLL"): load and log on, fill, send once, log off and unload.
#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

#include "platform/mail/SimpleMapi.h"

typedef struct QnModule* HMODULE;

class MAPISender {
public:
    explicit MAPISender(const wxString& body);
    virtual ~MAPISender();
    MAPISender(const MAPISender&) = delete;
    MAPISender& operator=(const MAPISender&) = delete;

    // True when the library and all five entry points were found, whether or not the logon succeeded.
    bool LoadMapi();
    bool Logon();
    bool IsLoggedOn() const { return loggedOn; }
    void SetSubject(const wxString& text) { subject = text; }
    void AddAttachment(const wxString& path, const wxString& displayName);
    // Files to delete once the client has the message.
    bool Send(const std::vector<wxString>& deleteAfter);

    // What the last Send handed over (for the hand-off's own checks).
    const MapiMessage& GetMessage() const { return message; }
    const std::string& GetNoteText() const { return noteText; }

private:
    void FreeAttachments();

    HMODULE library = nullptr;
    LPMAPISENDMAIL sendMail = nullptr;
    LPMAPILOGON logon = nullptr;
    LPMAPILOGOFF logoff = nullptr;
    LPMAPIADDRESS address = nullptr;
    LPMAPIFREEBUFFER freeBuffer = nullptr;
    LHANDLE session = 0;
    bool loggedOn = false;

    MapiMessage message{};
    MapiRecipDesc originator{};
    std::vector<MapiFileDesc> files;
    std::vector<std::string> paths, names;  // the texts the records point into
    wxString body, workingBody, subject;
    std::string noteText, subjectText;
};
