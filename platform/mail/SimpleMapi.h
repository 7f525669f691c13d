// The Simple MAPI interface the mail-client hand-off loads from "MAPI32.DLL" (libMAPI32.so here): the
// records and the five entry points with their Windows contracts. Here the default profile is the mail
// client program: MAPILogon takes its name or path ("xdg-email" when none is given), and MAPISendMail
// runs it with "--subject", "--body" and one "--attach" per file as a plain argument vector (no shell).
// The exit status 0 means the message was handed over.
#pragma once
#include <cstdint>

typedef uintptr_t LHANDLE;
typedef uintptr_t ULONG_PTR;
typedef uint32_t MAPI_ULONG;
typedef uint32_t MAPI_FLAGS;

struct MapiRecipDesc {
    MAPI_ULONG ulReserved;
    MAPI_ULONG ulRecipClass;
    char* lpszName;
    char* lpszAddress;
    MAPI_ULONG ulEIDSize;
    void* lpEntryID;
};

struct MapiFileDesc {
    MAPI_ULONG ulReserved;
    MAPI_FLAGS flFlags;
    MAPI_ULONG nPosition;  // the character of the note text the attachment stands in for; ~0 for none
    char* lpszPathName;
    char* lpszFileName;
    void* lpFileType;
};

struct MapiMessage {
    MAPI_ULONG ulReserved;
    char* lpszSubject;
    char* lpszNoteText;
    char* lpszMessageType;
    char* lpszDateReceived;
    char* lpszConversationID;
    MAPI_FLAGS flFlags;
    MapiRecipDesc* lpOriginator;
    MAPI_ULONG nRecipCount;
    MapiRecipDesc* lpRecips;
    MAPI_ULONG nFileCount;
    MapiFileDesc* lpFiles;
};

constexpr MAPI_ULONG SUCCESS_SUCCESS = 0;
constexpr MAPI_ULONG MAPI_USER_ABORT = 1;
constexpr MAPI_ULONG MAPI_E_FAILURE = 2;
constexpr MAPI_ULONG MAPI_E_LOGIN_FAILURE = 3;
constexpr MAPI_ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr MAPI_ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr MAPI_ULONG MAPI_E_INVALID_SESSION = 19;
constexpr MAPI_ULONG MAPI_E_NOT_SUPPORTED = 26;
constexpr MAPI_FLAGS MAPI_LOGON_UI = 0x1;
constexpr MAPI_FLAGS MAPI_DIALOG = 0x8;

typedef MAPI_ULONG (*LPMAPILOGON)(ULONG_PTR ulUIParam, const char* lpszProfileName, const char* lpszPassword,
                                  MAPI_FLAGS flFlags, MAPI_ULONG ulReserved, LHANDLE* lplhSession);
typedef MAPI_ULONG (*LPMAPILOGOFF)(LHANDLE lhSession, ULONG_PTR ulUIParam, MAPI_FLAGS flFlags, MAPI_ULONG ulReserved);
typedef MAPI_ULONG (*LPMAPISENDMAIL)(LHANDLE lhSession, ULONG_PTR ulUIParam, MapiMessage* lpMessage,
                                     MAPI_FLAGS flFlags, MAPI_ULONG ulReserved);
typedef MAPI_ULONG (*LPMAPIADDRESS)(LHANDLE lhSession, ULONG_PTR ulUIParam, const char* lpszCaption,
                                    MAPI_ULONG nEditFields, const char* lpszLabels, MAPI_ULONG nRecips,
                                    MapiRecipDesc* lpRecips, MAPI_FLAGS flFlags, MAPI_ULONG ulReserved,
                                    MAPI_ULONG* lpnNewRecips, MapiRecipDesc** lppNewRecips);
typedef MAPI_ULONG (*LPMAPIFREEBUFFER)(void* pv);
