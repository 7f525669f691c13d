/*
 * Decides when an update check is due and starts the updater as a separate process. StartUpdater
 * reads the program and the argument format from the configuration, and BuildUpdaterCommand turns
 * them into an argument vector, with FillWord putting in the values word by word. An empty vector
 * means that nothing is run. Otherwise the executable is looked up before the vector goes to
 * wxExecute.
 */
#include "app/UpdaterLaunch.h"

#include <unistd.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "app/common/FileOperations.h"
#include "app/common/StartupLog.h"
#include "app/common/TextUtils.h"
#include "app/VynApp.h"

long ParseUpdatePeriodId(const wxString& text)
{
    long value = 0;
    // The whole text must be a number, so an empty setting or "7x" gives 0 and counts as weekly,
    // not as never.
    if (!text.ToLong(&value, 10))
        return 0;
    return value;
}

bool IsUpdateDue(const wxString& periodIdText, const wxString& lastCheck, const wxDateTime& now)
{
    const long periodId = ParseUpdatePeriodId(periodIdText);
    if (periodId == -1)
        return false;
    wxDateTime last;
    const wxString text = lastCheck.empty() ? wxString(wxT("2000-1-1")) : lastCheck;
    wxString::const_iterator end;
    if (!last.ParseFormat(text, wxT("%Y-%m-%d"), &end))
        return true;  // no date at all: the earliest possible time
    // 672 hours are 28 days and 168 hours are 7. The test below counts an exact match as due: with
    // the weekly period, a check made 168 hours ago is due again, one made 167 hours ago is not.
    const wxTimeSpan period = wxTimeSpan::Hours(periodId != 0 ? 672 : 168);
    return !(now.Subtract(last).GetMilliseconds() < period.GetMilliseconds());
}

namespace {

// Replaces the conversions of one word; false when the word holds one that is not allowed.
bool FillWord(const wxString& word, const std::vector<wxString>& values, size_t& next, wxString& out)
{
    out.clear();
    for (size_t i = 0; i < word.length(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        wxString conversion;
        size_t j = i + 1;
        while (j < word.length() && word[j] == 'l')
            conversion += word[j++];
        if (j >= word.length())
            return false;
        conversion += word[j];
        if (conversion == wxT("%") ) {
            out += '%';
            i = j;
            continue;
        }
        const bool numeric = conversion == wxT("u") || conversion == wxT("lu") || conversion == wxT("d");
        // next runs on across the words, so the first conversion of the whole format takes the
        // process id and must be numeric, and the later ones must be "%s". With process id 1234,
        // "-p%lu" becomes "-p1234"; a second "%lu" or a fourth conversion makes the format
        // unusable.
        if (next >= values.size() || (next == 0 ? !numeric : conversion != wxT("s")))
            return false;
        out += values[next++];
        i = j;
    }
    return true;
}

}  // namespace

std::vector<std::string> BuildUpdaterCommand(const wxString& program, const wxString& format, unsigned long pid,
                                             const wxString& version, const wxString& locale)
{
    std::vector<std::string> argv;
    if (program.Strip(wxString::both).empty())
        return argv;
    const std::vector<wxString> values = {wxString::Format(wxT("%lu"), pid), version,
                                          IsPlainLocaleName(locale) ? locale : wxString(wxT("en_US"))};
    argv.push_back(ToNarrowString(program.Strip(wxString::both)));
    size_t next = 0;
    // The format is split before the values go in, so a blank inside a value stays within its
    // argument and cannot start another.
    wxStringTokenizer words(format, wxT(" \t"), wxTOKEN_STRTOK);
    while (words.HasMoreTokens()) {
        wxString filled;
        if (!FillWord(words.GetNextToken(), values, next, filled)) {
            LogDiagnostic(wxT("The updater's argument format \"") + format + wxT("\" is not usable"));
            return {};
        }
        argv.push_back(ToNarrowString(filled));
    }
    return argv;
}

bool StartUpdater(const wxString& formatKey)
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return false;
    wxString program = config->Read(wxT("/Updates/Setup"), wxString());
    const wxString format = config->Read(formatKey, wxString());
    program.Trim(true).Trim(false);
    // A relative name ("VQSetup" or "VQSetup/VQSetup") is looked for below the program folder first.
    if (!program.empty() && !wxFileName(program).IsAbsolute()) {
        const wxString local = GetProgramFilePath(program);
        if (wxFileName::FileExists(local))
            program = local;
    }
    const wxString locale = VynApp::Get() ? VynApp::Get()->GetCanonicalLocaleName() : wxString(wxT("en_US"));
    const std::vector<std::string> command =
        BuildUpdaterCommand(program, format, static_cast<unsigned long>(getpid()), GetProgramVersion(), locale);
    if (command.empty())
        return false;
    // Looked up here so that a missing updater is one log line, not an error from a forked child.
    const wxString name = wxString::FromUTF8(command[0].c_str());
    if (name.Find(wxFileName::GetPathSeparator()) == wxNOT_FOUND) {
        wxPathList path;
        path.AddEnvList(wxT("PATH"));
        if (path.FindAbsoluteValidPath(name).empty()) {
            LogDiagnostic(wxT("The updater \"") + name + wxT("\" was not found"));
            return false;
        }
    } else if (!wxFileName::IsFileExecutable(name)) {
        LogDiagnostic(wxT("The updater \"") + name + wxT("\" was not found"));
        return false;
    }
    // These pointers lead into the strings of command, which must stay alive and unchanged until
    // wxExecute returns; the null entry marks the end of the list.
    std::vector<const char*> argv;
    for (const std::string& word : command)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    wxLogNull quiet;  // a missing updater is not worth a box
    // An asynchronous wxExecute returns the process id, or 0 when the start failed.
    return wxExecute(argv.data(), wxEXEC_ASYNC) > 0;
}
