// libMAPI32.so: Simple MAPI over the desktop's mail-client command.
#include "platform/mail/SimpleMapi.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <set>
#include <string>
#include <vector>

// Passed to posix_spawnp so that the mail client inherits this process's environment.
extern char** environ;

// C linkage keeps the names unmangled, so a loader can look them up by plain name; default
// visibility exports them even from a build that hides symbols.
#define MAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Session {
    std::string command;
};

// Sessions are checked against this set so that a stale or made-up handle is refused, not followed.
std::set<Session*>& Sessions()
{
    static std::set<Session*> sessions;
    return sessions;
}

// The handle's value is only compared with the set's pointers, and nothing is read through it
// before it is known.
Session* Find(LHANDLE handle)
{
    Session* session = reinterpret_cast<Session*>(handle);
    return Sessions().count(session) ? session : nullptr;
}

// The note text without the characters the attachments stand in for.
std::string NoteWithoutPlaceholders(const MapiMessage& message)
{
    std::string note = message.lpszNoteText ? message.lpszNoteText : "";
    // Positions refer to the original note, so they are all marked first and dropped in one pass;
    // erasing one by one would shift the later ones. "A*B*" with positions 1 and 3 gives "AB".
    std::vector<bool> placeholder(note.size(), false);
    for (MAPI_ULONG i = 0; i < message.nFileCount; ++i) {
        const MAPI_ULONG at = message.lpFiles[i].nPosition;
        // A position past the text, such as ~0, removes nothing, and two files at one position
        // remove one character.
        if (at < note.size())
            placeholder[at] = true;
    }
    std::string out;
    for (size_t i = 0; i < note.size(); ++i)
        if (!placeholder[i])
            out += note[i];
    return out;
}

MAPI_ULONG RunClient(const std::vector<std::string>& arguments)
{
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // A command without a slash is searched for in PATH.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return MAPI_E_FAILURE;
    int status = 0;
    // Blocks until the client ends; a signal that interrupts the wait only restarts it.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return MAPI_E_FAILURE;
    // A client killed by a signal has no exit status and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

}  // namespace

// The command is stored without a check, so a wrong program name shows up only when MAPISendMail
// runs it.
MAPI_EXPORT MAPI_ULONG MAPILogon(ULONG_PTR, const char* lpszProfileName, const char*, MAPI_FLAGS, MAPI_ULONG,
                                 LHANDLE* lplhSession)
{
    if (!lplhSession)
        return MAPI_E_FAILURE;
    Session* session = new (std::nothrow) Session;
    if (!session)
        return MAPI_E_INSUFFICIENT_MEMORY;
    session->command = lpszProfileName && *lpszProfileName ? lpszProfileName : "xdg-email";
    Sessions().insert(session);
    *lplhSession = reinterpret_cast<LHANDLE>(session);
    return SUCCESS_SUCCESS;
}

MAPI_EXPORT MAPI_ULONG MAPILogoff(LHANDLE lhSession, ULONG_PTR, MAPI_FLAGS, MAPI_ULONG)
{
    Session* session = Find(lhSession);
    if (!session)
        return MAPI_E_INVALID_SESSION;
    // Out of the set before the delete, so a second logoff with the same handle gets
    // MAPI_E_INVALID_SESSION.
    Sessions().erase(session);
    delete session;
    return SUCCESS_SUCCESS;
}

MAPI_EXPORT MAPI_ULONG MAPISendMail(LHANDLE lhSession, ULONG_PTR, MapiMessage* lpMessage, MAPI_FLAGS, MAPI_ULONG)
{
    Session* session = Find(lhSession);
    if (!session)
        return MAPI_E_INVALID_SESSION;
    // A file count without an array is refused here because the code below indexes lpFiles
    // unchecked.
    if (!lpMessage || (lpMessage->nFileCount && !lpMessage->lpFiles))
        return MAPI_E_FAILURE;
    std::vector<std::string> arguments = {session->command, "--subject",
                                          lpMessage->lpszSubject ? lpMessage->lpszSubject : "", "--body",
                                          NoteWithoutPlaceholders(*lpMessage)};
    for (MAPI_ULONG i = 0; i < lpMessage->nFileCount; ++i) {
        const char* path = lpMessage->lpFiles[i].lpszPathName;
        // Each file is checked before the client starts, so one unreadable path means nothing is
        // run.
        if (!path || access(path, R_OK) != 0)
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        arguments.push_back("--attach");
        arguments.push_back(path);
    }
    return RunClient(arguments);
}

MAPI_EXPORT MAPI_ULONG MAPIAddress(LHANDLE, ULONG_PTR, const char*, MAPI_ULONG, const char*, MAPI_ULONG,
                                   MapiRecipDesc*, MAPI_FLAGS, MAPI_ULONG, MAPI_ULONG* lpnNewRecips,
                                   MapiRecipDesc** lppNewRecips)
{
    // The outputs are emptied although the call fails, so a caller that ignores the result sees no
    // recipients.
    if (lpnNewRecips)
        *lpnNewRecips = 0;
    if (lppNewRecips)
        *lppNewRecips = nullptr;
    return MAPI_E_NOT_SUPPORTED;
}

// Nothing to release: none of the functions here hands out a buffer.
MAPI_EXPORT MAPI_ULONG MAPIFreeBuffer(void*) { return SUCCESS_SUCCESS; }
