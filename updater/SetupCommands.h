// The updater's command language: a command list is "do:" followed by commands joined with "&&"; an
// installer command ("inst:") holds "&"-separated items, the first the installer's location. These
// functions only read texts; what a command does is the setup window's business.
#pragma once
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

// True when the text begins with "do:" (with case); list receives the rest.
bool TakeCommandList(const wxString& text, wxString& list);

// Split at every "&&"; empty pieces stay; a list without "&&" is one command.
wxArrayString SplitCommandList(const wxString& list);

enum class SetupCommandKind { Installer, Exec, Quit, Popup, Wait, File, WebAddress };
struct SetupCommand {
    SetupCommandKind kind;
    wxString rest;  // the text after the command word; the whole command for a web address
};
// The first matching word decides, in the order inst:, exec:, quit, popup://, wait:, file://.
SetupCommand ClassifyCommand(const wxString& command);

// The longest pause "wait:" may ask for.
constexpr int kMaxWaitSeconds = 60;
// "wait:" seconds: 0 for no pause (not a decimal number, or not above 0), at most kMaxWaitSeconds.
int WaitSeconds(const wxString& rest);

struct InstallerCommand {
    wxArrayString items;  // every item, the location first
    wxString location;
    bool localFile = false;  // "file://" location; localPath is the rest
    wxString localPath;
    // From the first "locale=" item after the location, when it is a plain language name; else "en_US".
    wxString locale = wxT("en_US");
    bool hasLocale = false;
};
InstallerCommand ParseInstallerCommand(const wxString& text);

// The name a downloaded installer is saved under: the address's last path segment (query and fragment
// dropped). Empty unless it is a plain file name: letters, digits, '.', '_', '-' and '+', not beginning
// with '.', at most 255 characters.
wxString InstallerFileName(const wxString& address);

// install.log entries of the items after the first: the part before the first "=" as key, the rest as
// value; an item without "=" is key and value at once.
struct InstallLogEntry {
    wxString key;
    wxString value;
};
std::vector<InstallLogEntry> InstallLogEntries(const wxArrayString& items);

// Replaces the first "%s" of a text from configuration or a catalogue by the value (never a format).
wxString SubstituteFirst(const wxString& text, const wxString& value);
