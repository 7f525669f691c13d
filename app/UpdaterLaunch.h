// Starting the updater: its schedule and its command line. The updater runs with more rights than this
// program, so its arguments are built here as a vector (never through a shell) from fixed values.
#pragma once
#include <string>
#include <vector>
#include <wx/datetime.h>
#include <wx/string.h>

// "/Updates/PeriodId" as a number: a text that is no number counts as 0.
long ParseUpdatePeriodId(const wxString& text);

// True when the period chosen by the period id (-1 never, 0 weekly, other monthly) has passed since the
// last check ("%Y-%m-%d"; empty means 2000-1-1, undecodable means the earliest time).
bool IsUpdateDue(const wxString& periodIdText, const wxString& lastCheck, const wxDateTime& now);

// The argument vector: the program, then the blank-separated words of the format with its three
// conversions replaced, in order, by the process id, the version and the locale. Empty when the program
// is empty or the format holds anything but "%u"/"%lu"/"%d" for the first and "%s" for the other two
// ("%%" stands for itself). A locale that is not a plain language name ("de", "pt_BR") becomes "en_US".
std::vector<std::string> BuildUpdaterCommand(const wxString& program, const wxString& format, unsigned long pid,
                                             const wxString& version, const wxString& locale);

// Starts the updater named by "/Updates/Setup" with the format of the given key ("/Updates/SilentCmd" or
// "/Updates/Cmd"); does not wait. A relative name ("VQSetup", "VQSetup/VQSetup") is looked for below the
// program folder first; a bare name then on the search path. False when nothing could be started.
bool StartUpdater(const wxString& formatKey);
