#include "app/common/ConfigBootstrap.h"

#include <vector>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include "app/common/StartupLog.h"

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

std::unique_ptr<wxFileConfig> BootstrapUserConfiguration(const wxString& defaultPath, const wxString& userPath,
                                                         const wxString& programVersion, const wxString& appName)
{
    const bool defaultUsable = CheckConfigFile(defaultPath).empty();
    bool migrate = false;
    std::vector<KeptEntry> kept;

    if (!wxFileName::FileExists(userPath)) {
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
            if (defaultUsable) {
                wxCopyFile(defaultPath, userPath, true);
            } else if (!old) {
                const wxString aside = userPath + wxT(".bad");
                wxRenameFile(userPath, aside, true);
                LogDiagnostic(wxString::Format(wxT("Unreadable configuration moved to '%s'."), aside));
            }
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
