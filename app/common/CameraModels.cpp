/*
 * Reads numbered camera models from a text table and serves them as menu items, a list of names or
 * single values. Reading and mending both pass through ReviewCameraModelTable, which bounds the
 * size, decodes the text and checks its nesting before wxFileConfig parses it. Nothing is cached:
 * each query opens and reviews the table again. The overloads without a path use the one in the
 * shared data folder.
 */
#include "app/common/CameraModels.h"

#include <memory>
#include <vector>
#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/stream.h>

#include "app/common/ConfigBootstrap.h"
#include "app/common/ConfigTextReview.h"
#include "app/common/FileOperations.h"
#include "app/common/SafeFileReplace.h"
#include "app/common/SpecialFolders.h"
#include "app/common/StartupLog.h"
#include "app/common/TextUtils.h"

namespace {

// The table lists a handful of models; anything this large is not a model table.
constexpr wxFileOffset kMaxTableBytes = 1024 * 1024;

// Calls visit for models 1, 2, 3 and so on, and stops at the first one without a display name. A
// gap therefore hides what follows: with Model1 and Model3 only Model1 is visited. The result
// tells whether the table could be opened, so a table without models still gives true.
template <typename Visit>
bool WalkModels(const wxString& path, Visit visit)
{
    std::unique_ptr<wxFileConfig> table = OpenCameraModelTable(path);
    if (!table)
        return false;
    for (int n = 1;; ++n) {
        const wxString name =
            table->Read(wxString::Format(wxT("/Model%d/CameraDisplayName"), n), wxString());
        if (name.empty())
            break;
        visit(n, name);
    }
    return true;
}

}  // namespace

namespace {

// The table decoded by its byte order signature and reviewed; false (with a warning) when it is absent
// or unusable.
bool ReviewCameraModelTable(const wxString& path, ConfigTextReview& review)
{
    // An absent table, or one that cannot be opened, is refused without a message; the warnings
    // begin with the size check.
    if (!wxFileName::FileExists(path))
        return false;
    wxFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path))
            return false;
    }
    const wxFileOffset length = file.Length();
    // A failed Length is negative and has to be caught before the cast to size_t below.
    if (length < 0 || length > kMaxTableBytes) {
        wxLogWarning(wxT("Camera model table '%s' is unreadable or too large; no models listed."),
                     path);
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        wxLogWarning(wxT("Camera model table '%s' cannot be read; no models listed."), path);
        return false;
    }
    // Decoded here, with the length known: the toolkit's stream reader stops at the first
    // zero byte, which cuts every UTF-16 table short.
    const wxString text = FromTextFileBytes(bytes.data(), bytes.size());
    // No text from a file that has bytes means that decoding failed. A file of zero length passes
    // and simply lists no models.
    if (text.empty() && !bytes.empty()) {
        wxLogWarning(wxT("Camera model table '%s' is not text; no models listed."), path);
        return false;
    }
    review = ReviewConfigText(text);
    if (review.depth > maxConfigNesting) {
        wxLogWarning(wxT("Camera model table '%s' is nested too deeply; no models listed."), path);
        return false;
    }
    for (const wxString& change : review.changes)
        LogDiagnostic(wxString::Format(wxT("Camera model table '%s', %s."), path, change));
    return true;
}

}  // namespace

// Reads the table into its own file configuration (the program's one is not touched).
std::unique_ptr<wxFileConfig> OpenCameraModelTable(const wxString& path)
{
    ConfigTextReview review;
    if (!ReviewCameraModelTable(path, review))
        return nullptr;
    // Parsed from the mended text in memory, so this configuration has no file behind it and
    // changes to it are not written to the table.
    std::unique_ptr<wxFileConfig> table = OpenConfigOnText(review.mended);
    // Program paths and names are taken as written: "$HOME" in one is not the reader's to rewrite.
    table->SetExpandEnvVars(false);
    return table;
}

bool MendCameraModelTable(const wxString& path)
{
    ConfigTextReview review;
    if (!ReviewCameraModelTable(path, review))
        return false;
    // A table that needs no mending is left untouched on disk.
    if (review.changes.empty())
        return true;
    // The buffer is captured by reference and must outlive the call below. The table is written
    // back as UTF-8 without a signature, whatever encoding it had.
    const wxScopedCharBuffer text = review.mended.utf8_str();
    return ReplaceFileSafely(path, [&](wxOutputStream& out) { return out.WriteAll(text.data(), text.length()); });
}

wxString GetCameraModelTablePath()
{
    return JoinPath(GetSharedDataFolder(), wxT("camera.txt"));
}

bool SeedCameraModelTable(const wxString& shippedPath, const wxString& userPath)
{
    // The user's table is tested first, so an existing one counts as success even when no shipped
    // table is there.
    if (wxFileName::FileExists(userPath))
        return true;
    if (!wxFileName::FileExists(shippedPath))
        return false;
    // The last argument forbids overwriting.
    return wxCopyFile(shippedPath, userPath, false);
}

bool AppendCameraModelsToMenu(wxMenu* menu, const wxString& tablePath)
{
    return WalkModels(tablePath, [&](int n, const wxString& name) {
        // Model 1 gets 6298 + 1 = 6299, and the last id 6349 belongs to model 51. With a null menu
        // the table is still walked, and the result tells whether it is usable.
        if (menu)
            menu->Append(kCameraModelMenuIdBase + n, name, wxString(), wxITEM_NORMAL);
    });
}

bool GetCameraModelNames(wxArrayString& names, const wxString& tablePath)
{
    // Names are added to what the array already holds. Starting from an empty array, model n ends
    // up at index n - 1.
    return WalkModels(tablePath, [&](int, const wxString& name) { names.Add(name); });
}

wxString ReadCameraModelValue(int model, const wxString& key, const wxString& tablePath)
{
    std::unique_ptr<wxFileConfig> table = OpenCameraModelTable(tablePath);
    if (!table || model < 1)
        return wxString();
    // The key is added after formatting, so a percent sign in it is not taken as a format. Model 2
    // with key "Lens" reads "/Model2/Lens".
    return table->Read(wxString::Format(wxT("/Model%d/"), model) + key, wxString());
}

wxString ReadCameraModelValue(int model, const wxString& key)
{
    return ReadCameraModelValue(model, key, GetCameraModelTablePath());
}

bool AppendCameraModelsToMenu(wxMenu* menu)
{
    return AppendCameraModelsToMenu(menu, GetCameraModelTablePath());
}

bool GetCameraModelNames(wxArrayString& names)
{
    return GetCameraModelNames(names, GetCameraModelTablePath());
}
