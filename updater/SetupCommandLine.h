// VQSetup's command line: the switches "-q", "-u" and "-v" and up to four positional values (the caller's
// process id, version, locale name and application name). Every argument is compared whole and with case.
#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

struct SetupOptions {
    bool updateMode = false;
    bool quiet = false;
    // "-v" was met: print the version and end; what follows it is not read.
    bool printVersion = false;
    wxString callerProcessId = wxT("0");
    wxString version = wxT("0");
    wxString localeName = wxT("en_US");
    wxString applicationName = wxT("Nothing");
};

// The arguments after the program name.
SetupOptions ParseSetupCommandLine(const wxArrayString& arguments);

// The program's own version, printed by "-v" as "Version: 2.1.0".
extern const char kSetupVersion[];
