#include "app/common/ConfigBootstrap.h"

#include <vector>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include "app/common/FileOperations.h"
#include "app/common/StartupLog.h"

namespace {

bool IsLineEnd(wchar_t c)
{
    return c == '\n' || c == '\r';
}

// Backslashes are skipped with the character they escape, as the toolkit's parser does, so that "\]" or
// "\=" cannot end the counted part early; an escaped '/' still separates groups once unescaped.
template <typename Char>
int NestingDepth(const Char* text, size_t length)
{
    int deepest = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const bool header = i < length && text[i] == '[';
        const bool comment = i < length && (text[i] == ';' || text[i] == '#');
        const Char end = header ? ']' : '=';
        int depth = 1;
        for (; i < length && !IsLineEnd(text[i]); ++i) {
            if (comment)
                continue;
            if (text[i] == '\\') {
                if (i + 1 >= length || IsLineEnd(text[i + 1]))
                    continue;
                ++i;
            } else if (text[i] == end) {
                break;
            }
            if (text[i] == '/' && ++depth > deepest)
                deepest = depth;
        }
        if (!comment && depth > deepest)
            deepest = depth;
        while (i < length && !IsLineEnd(text[i]))
            ++i;
        while (i < length && IsLineEnd(text[i]))
            ++i;
    }
    return deepest;
}

} // namespace

int ConfigNestingDepth(const char* text, size_t length)
{
    return NestingDepth(text, length);
}

int ConfigNestingDepth(const wxString& text)
{
    return NestingDepth(text.wc_str(), text.length());
}

wxString CheckConfigFile(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return wxT("missing");
    wxFFile file(path, wxT("rb"));
    if (!file.IsOpened())
        return wxT("cannot be opened");
    const wxFileOffset length = file.Length();
    if (length < 0)
        return wxT("cannot be read");
    if (length > maxConfigFileSize)
        return wxString::Format(wxT("too large (%lld bytes)"), static_cast<long long>(length));
    std::vector<char> data(static_cast<size_t>(length));
    if (length > 0 && file.Read(data.data(), data.size()) != data.size())
        return wxT("cannot be read");
    for (char c : data) {
        if (c == '\0')
            return wxT("not a text file");
    }
    if (ConfigNestingDepth(data.data(), data.size()) > maxConfigNesting)
        return wxT("nested too deeply");
    return wxString();
}

std::unique_ptr<wxFileConfig> OpenReadOnlyConfig(const wxString& path)
{
    const wxString problem = CheckConfigFile(path);
    if (!problem.empty()) {
        LogDiagnostic(wxString::Format(wxT("Configuration file '%s' %s; its defaults are used."), path, problem));
        return nullptr;
    }
    wxFileInputStream stream(path);
    if (!stream.IsOk())
        return nullptr;
    return std::make_unique<wxFileConfig>(stream);
}

namespace {

struct KeptEntry {
    wxString key;
    wxString value;
};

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
    const bool defaultUsable = CheckConfigFile(defaultPath).empty();
    bool migrate = false;
    std::vector<KeptEntry> kept;

    bool movedAside = false;
    const wxString problem = wxFileName::FileExists(userPath) ? CheckConfigFile(userPath) : wxString();
    if (!problem.empty()) {
        const wxString aside = userPath + wxT(".bad");
        movedAside = wxRenameFile(userPath, aside, true);
        LogDiagnostic(wxString::Format(movedAside ? wxT("Configuration file '%s' %s; moved to '%s'.")
                                                  : wxT("Configuration file '%s' %s; it could not be moved to '%s'."),
                                       userPath, problem, aside));
    }
    if (!wxFileName::FileExists(userPath)) {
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
        if (version != programVersion) {
            migrate = true;
            if (old)
                kept = ReadUserEntries(*old);
            if (defaultUsable)
                wxCopyFile(defaultPath, userPath, true);
        }
    }

    auto config = std::make_unique<wxFileConfig>(appName, wxEmptyString, userPath, wxEmptyString,
                                                 wxCONFIG_USE_LOCAL_FILE);
    config->SetRecordDefaults(true);
    if (migrate) {
        config->Write(wxT("/Version"), programVersion);
        for (const KeptEntry& entry : kept) {
            if (!entry.value.empty())
                config->Write(entry.key, entry.value);
        }
    }
    return config;
}
