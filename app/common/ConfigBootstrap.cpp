/*
 * Checks and mends configuration files before wxFileConfig parses them, and prepares the user's
 * file at start-up. ReviewConfigFile is the common gate: it returns an empty string for a usable
 * file and otherwise a reason that fits into a log line. Read-only opening mends the text in
 * memory, while writable opening and the bootstrap mend the file itself, because wxFileConfig then
 * reads it from disk. BootstrapUserConfiguration builds on these steps to replace an outdated or
 * unusable file with the default and carry chosen entries over.
 */
#include "app/common/ConfigBootstrap.h"

#include <vector>
#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sstream.h>
#include <wx/stream.h>

#include "app/common/ConfigTextReview.h"
#include "app/common/FileOperations.h"
#include "app/common/SafeFileReplace.h"
#include "app/common/StartupLog.h"
#include "app/common/TextUtils.h"

namespace {

// The file's text decoded as the toolkit's reader decodes it (by its byte order mark, else UTF-8, else
// Latin-1; only well-formed UTF-8 as UTF-8) and reviewed; otherwise why it cannot be used.
wxString ReviewConfigFile(const wxString& path, ConfigTextReview& review)
{
    if (!wxFileName::FileExists(path))
        return wxT("missing");
    wxFFile file(path, wxT("rb"));
    if (!file.IsOpened())
        return wxT("cannot be opened");
    const wxFileOffset length = file.Length();
    if (length < 0)
        return wxT("cannot be read");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (length > maxConfigFileSize)
        return wxString::Format(wxT("too large (%lld bytes)"), static_cast<long long>(length));
    std::vector<char> data(static_cast<size_t>(length));
    if (length > 0 && file.Read(data.data(), data.size()) != data.size())
        return wxT("cannot be read");
    // A zero byte rules the file out before decoding. This also refuses UTF-16 text with plain
    // Latin letters, which the camera table reader accepts.
    for (char c : data) {
        if (c == '\0')
            return wxT("not a text file");
    }
    const wxString text = FromTextFileBytes(data.data(), data.size());
    review = ReviewConfigText(text);
    // Where the toolkit's own reader would read the file otherwise (it takes some bytes that are no UTF-8
    // for UTF-8, into values it cannot write again), the file is rewritten with the text as read here.
    if (text != wxString(data.data(), wxConvAuto(), data.size()))
        review.changes.push_back(wxT("bytes that are no UTF-8 mended"));
    // The review is already filled when this refusal is returned, so callers must look at the
    // reason before they use the mended text.
    if (review.depth > maxConfigNesting)
        return wxT("nested too deeply");
    return wxString();
}

void LogChanges(const wxString& path, const ConfigTextReview& review)
{
    for (const wxString& change : review.changes)
        LogDiagnostic(wxString::Format(wxT("Configuration file '%s', %s."), path, change));
}

} // namespace

int ConfigNestingDepth(const char* text, size_t length)
{
    return ConfigNestingDepth(FromTextFileBytes(text, length));
}

int ConfigNestingDepth(const wxString& text)
{
    return ReviewConfigText(text).depth;
}

wxString CheckConfigFile(const wxString& path)
{
    ConfigTextReview review;
    // The review is discarded and nothing is written, so this check leaves the file as it is.
    return ReviewConfigFile(path, review);
}

wxString MendConfigFile(const wxString& path)
{
    ConfigTextReview review;
    const wxString problem = ReviewConfigFile(path, review);
    // An empty result here means that the file needed no change, and it is not rewritten.
    if (!problem.empty() || review.changes.empty())
        return problem;
    LogChanges(path, review);
    // Has to live until ReplaceFileSafely returns, since the writer refers to it.
    const wxScopedCharBuffer text = review.mended.utf8_str();
    const bool written = ReplaceFileSafely(path, [&](wxOutputStream& out) {
        return out.WriteAll(text.data(), text.length());
    });
    return written ? wxString() : wxString(wxT("cannot be mended"));
}

std::unique_ptr<wxFileConfig> OpenReadOnlyConfig(const wxString& path)
{
    ConfigTextReview review;
    const wxString problem = ReviewConfigFile(path, review);
    // Null tells the caller to go on with its defaults; the file stays as it was.
    if (!problem.empty()) {
        LogDiagnostic(wxString::Format(wxT("Configuration file '%s' %s; its defaults are used."), path, problem));
        return nullptr;
    }
    LogChanges(path, review);
    return OpenConfigOnText(review.mended);
}

std::unique_ptr<wxFileConfig> OpenWritableConfig(const wxString& path)
{
    // A missing file is no problem: wxFileConfig starts empty on that path and creates the file
    // when it is saved.
    const wxString problem = wxFileName::FileExists(path) ? MendConfigFile(path) : wxString();
    if (!problem.empty()) {
        LogDiagnostic(wxString::Format(wxT("Configuration file '%s' %s; its defaults are used."), path, problem));
        // This configuration is not tied to the path, so later writes to it stay in memory and the
        // unusable file is not overwritten.
        return OpenConfigOnText(wxString());
    }
    return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
}

// The text must have been reviewed already: neither its nesting nor its syntax is checked here.
// The string stream delivers UTF-8, hence the matching converter.
std::unique_ptr<wxFileConfig> OpenConfigOnText(const wxString& mendedText)
{
    wxStringInputStream stream(mendedText);
    return std::make_unique<wxFileConfig>(stream, wxConvUTF8);
}

namespace {

struct KeptEntry {
    wxString key;
    wxString value;
};

// Collects the settings that survive a version change. The values of "/UserEntries/1",
// "/UserEntries/2" and so on are themselves keys: if the first holds "/Window/Width", that key is
// kept with its current value. The list ends at the first missing or empty number.
std::vector<KeptEntry> ReadUserEntries(const wxFileConfig& old)
{
    std::vector<KeptEntry> kept;
    for (int n = 1;; ++n) {
        wxString key;
        if (!old.Read(wxString::Format(wxT("/UserEntries/%d"), n), &key) || key.empty())
            break;
        wxString value;
        old.Read(key, &value);
        kept.push_back({key, value});
    }
    return kept;
}

} // namespace

std::unique_ptr<wxFileConfig> BootstrapUserConfiguration(const wxString& defaultPath, const wxString& givenUserPath,
                                                         const wxString& programVersion, const wxString& appName)
{
    // Copies and saves replace the file they write; the link's target is the user's file.
    const wxString resolved = RealPath(givenUserPath);
    const wxString userPath = resolved.empty() ? givenUserPath : resolved;
    // Decided before any copying, so an unusable default never replaces the user's file.
    const bool defaultUsable = CheckConfigFile(defaultPath).empty();
    bool migrate = false;
    std::vector<KeptEntry> kept;

    bool movedAside = false;
    // Mending comes before the version is read below, so that the old file is judged by its mended
    // text.
    const wxString problem = wxFileName::FileExists(userPath) ? MendConfigFile(userPath) : wxString();
    if (!problem.empty()) {
        const wxString aside = userPath + wxT(".bad");
        // The last argument lets the move replace a ".bad" file left by an earlier run.
        movedAside = wxRenameFile(userPath, aside, true);
        LogDiagnostic(wxString::Format(movedAside ? wxT("Configuration file '%s' %s; moved to '%s'.")
                                                  : wxT("Configuration file '%s' %s; it could not be moved to '%s'."),
                                       userPath, problem, aside));
    }
    // True on a first start and also after the file was moved aside. If the move failed, the file
    // is still there and the other branch runs: it cannot be opened, so its version stays empty
    // and no entries are kept.
    if (!wxFileName::FileExists(userPath)) {
        // After a move the program's version is written into the new file. On a plain first start
        // the copied default keeps the version it came with.
        migrate = movedAside;
        if (defaultUsable)
            wxCopyFile(defaultPath, userPath, true);
        else
            LogDiagnostic(wxString::Format(wxT("Failed to copy the file '%s' to '%s'"), defaultPath, userPath));
    } else {
        std::unique_ptr<wxFileConfig> old = OpenReadOnlyConfig(userPath);
        wxString version;
        if (old)
            old->Read(wxT("/Version"), &version);
        // Any difference counts, an older program version as well as a newer one.
        if (version != programVersion) {
            migrate = true;
            // The entries must be collected before the copy below overwrites the file that holds
            // them. Without a usable default the old file stays, and only its version is brought
            // up to date.
            if (old)
                kept = ReadUserEntries(*old);
            if (defaultUsable)
                wxCopyFile(defaultPath, userPath, true);
        }
    }

    // A default copied over it may hold what the toolkit's reader cannot take.
    if (wxFileName::FileExists(userPath))
        MendConfigFile(userPath);
    auto config = std::make_unique<wxFileConfig>(appName, wxEmptyString, userPath, wxEmptyString,
                                                 wxCONFIG_USE_LOCAL_FILE);
    // Defaults passed to Read are recorded in the configuration, so settings the program asks for
    // appear in the user's file once it is saved.
    config->SetRecordDefaults(true);
    if (migrate) {
        config->Write(wxT("/Version"), programVersion);
        for (const KeptEntry& entry : kept) {
            // An entry without a value is skipped, so the new default for that key stands.
            if (!entry.value.empty())
                config->Write(entry.key, entry.value);
        }
    }
    return config;
}
