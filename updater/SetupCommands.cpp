/*
 * Takes the command texts apart without keeping any state. A text passes TakeCommandList,
 * SplitCommandList and ClassifyCommand, and the rest that remains goes to the reader for its kind,
 * such as WaitSeconds or ParseInstallerCommand. The items of an installer command then feed
 * InstallLogEntries. Malformed input gives an empty or default value, not an error.
 */
#include "updater/SetupCommands.h"

#include <algorithm>
#include <vector>

#include "app/common/TextUtils.h"

bool TakeCommandList(const wxString& text, wxString& list)
{
    if (!text.StartsWith(wxT("do:"), &list))
        return false;
    return true;
}

// There is at least one piece, even for an empty list: "quit&&" gives "quit" and an empty command.
wxArrayString SplitCommandList(const wxString& list)
{
    wxArrayString commands;
    size_t from = 0;
    while (true) {
        const size_t at = list.find(wxT("&&"), from);
        if (at == wxString::npos) {
            commands.Add(list.Mid(from));
            return commands;
        }
        commands.Add(list.Mid(from, at - from));
        from = at + 2;
    }
}

// Words match as prefixes, so "quitnow" is Quit with the rest "now". An empty command becomes a
// WebAddress with an empty rest.
SetupCommand ClassifyCommand(const wxString& command)
{
    static const struct {
        const wxChar* word;
        SetupCommandKind kind;
    } words[] = {
        {wxT("inst:"), SetupCommandKind::Installer}, {wxT("exec:"), SetupCommandKind::Exec},
        {wxT("quit"), SetupCommandKind::Quit},       {wxT("popup://"), SetupCommandKind::Popup},
        {wxT("wait:"), SetupCommandKind::Wait},      {wxT("file://"), SetupCommandKind::File},
    };
    for (const auto& entry : words) {
        wxString rest;
        if (command.StartsWith(entry.word, &rest))
            return {entry.kind, rest};
    }
    return {SetupCommandKind::WebAddress, command};
}

int WaitSeconds(const wxString& rest)
{
    if (rest.empty() || rest.find_first_not_of(wxT("0123456789")) != wxString::npos)
        return 0;
    // Longer numbers skip the conversion, so ToLong never meets a value it cannot hold. "90" is
    // converted and then cut to 60.
    if (rest.length() > 6)
        return kMaxWaitSeconds;
    long seconds = 0;
    rest.ToLong(&seconds, 10);
    return static_cast<int>(std::min<long>(seconds, kMaxWaitSeconds));
}

InstallerCommand ParseInstallerCommand(const wxString& text)
{
    InstallerCommand command;
    size_t from = 0;
    while (true) {
        const size_t at = text.find(wxT('&'), from);
        command.items.Add(text.Mid(from, at == wxString::npos ? wxString::npos : at - from));
        if (at == wxString::npos)
            break;
        from = at + 1;
    }
    // The loop adds at least one item, even for an empty text, so items[0] exists.
    command.location = command.items[0];
    command.localFile = command.location.StartsWith(wxT("file://"), &command.localPath);
    for (size_t i = 1; i < command.items.size(); ++i) {
        wxString value;
        if (!command.items[i].StartsWith(wxT("locale="), &value))
            continue;
        if (IsPlainLocaleName(value)) {
            command.locale = value;
            command.hasLocale = true;
        }
        // Stands outside the test on purpose of the rule "first one decides": after an unusable
        // first "locale=" later ones are not tried.
        break;
    }
    return command;
}

wxString InstallerFileName(const wxString& address)
{
    wxString path = address.BeforeFirst(wxT('#')).BeforeFirst(wxT('?'));
    const size_t scheme = path.find(wxT("://"));
    if (scheme != wxString::npos)
        path = path.Mid(scheme + 3);
    const size_t slash = path.rfind(wxT('/'));
    if (slash == wxString::npos)
        return wxString();
    const wxString name = path.Mid(slash + 1);
    if (name.empty() || name.length() > 255 || name[0] == wxT('.'))
        return wxString();
    for (wxChar c : name) {
        const bool plain = (c >= wxT('a') && c <= wxT('z')) || (c >= wxT('A') && c <= wxT('Z')) ||
                           (c >= wxT('0') && c <= wxT('9')) || c == wxT('.') || c == wxT('_') || c == wxT('-') ||
                           c == wxT('+');
        if (!plain)
            return wxString();
    }
    return name;
}

std::vector<InstallLogEntry> InstallLogEntries(const wxArrayString& items)
{
    std::vector<InstallLogEntry> entries;
    for (size_t i = 1; i < items.size(); ++i) {
        const wxString& item = items[i];
        // Only the first "=" divides: "a=b=c" gives key "a" and value "b=c". Keys are not checked
        // here.
        const size_t equals = item.find(wxT('='));
        if (equals == wxString::npos)
            entries.push_back({item, item});
        else
            entries.push_back({item.Left(equals), item.Mid(equals + 1)});
    }
    return entries;
}

wxString SubstituteFirst(const wxString& text, const wxString& value)
{
    wxString result = text;
    const size_t at = result.find(wxT("%s"));
    // Replaces once and does not scan the value, so a "%s" inside it stays as it is.
    if (at != wxString::npos)
        result.replace(at, 2, value);
    return result;
}
