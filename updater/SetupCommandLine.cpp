/*
 * Fills SetupOptions in one pass over the arguments, leaving the defaults where nothing was given.
 */
#include "updater/SetupCommandLine.h"

const char kSetupVersion[] = "2.1.0";

SetupOptions ParseSetupCommandLine(const wxArrayString& arguments)
{
    SetupOptions options;
    int position = 0;
    for (const wxString& argument : arguments) {
        if (argument == wxT("-q")) {
            options.quiet = true;
        } else if (argument == wxT("-v")) {
            options.printVersion = true;
            break;
        } else if (argument == wxT("-u")) {
            options.updateMode = true;
        } else {
            // Only arguments that are no switch count as positions: "-q 42 -u 2.0" gives process
            // id "42" and version "2.0". Values after the fourth are dropped.
            switch (position++) {
            case 0: options.callerProcessId = argument; break;
            case 1: options.version = argument; break;
            case 2: options.localeName = argument; break;
            case 3: options.applicationName = argument; break;
            default: break;
            }
        }
    }
    return options;
}
