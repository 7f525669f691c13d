/*
 * Supplies the device import tests with an event recorder, a desktop folder configuration, a wait
 * for workers, folder listings and a shell script that plays the acquisition program. The recorder
 * subscribes in its constructor, but queued events reach its vector only when they are drained, so
 * the usual order is to wait for the workers, drain, and then query by type. The script writes its
 * arguments to a file that ReadLines returns for comparison.
 */
#include "DeviceImportFixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <wx/dir.h>
#include <wx/filename.h>

#include "app/common/ProgramEvents.h"

#include "app/common/ThreadRegistry.h"
#include "library/ImportProgressCounts.h"
#include "tests/library/LibraryTestEnvironment.h"
#include "tests/support/WaitUntil.h"

ImportEventLog::ImportEventLog()
{
    for (const wxEventTypeTag<wxCommandEvent>& type : {EVT_IMPORT_FOLDER, EVT_IMPORT_PROGRESS, EVT_ALBUM_ADDED,
                                                        EVT_REFRESH_VIEW, EVT_IMPORT_FINISHED}) {
        // The handler stores the event's own type, so a single vector keeps the order across the
        // five types and Of can still separate them.
        Bind(type, [this](wxCommandEvent& event) {
            RecordedEvent record{event.GetEventType(), event.GetInt(), event.GetString(), event.GetClientData()};
            // The cast gives null for an event with no object or one of another class; photos and
            // videos then stay at -1, which tells such records from a count of 0.
            if (auto* counts = dynamic_cast<ImportProgressCounts*>(event.GetClientObject())) {
                record.photos = counts->photos;
                record.videos = counts->videos;
            }
            events.push_back(record);
        });
    }
}

void ImportEventLog::Drain() { DrainEvents(); }

std::vector<RecordedEvent> ImportEventLog::Of(wxEventType type) const
{
    std::vector<RecordedEvent> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [type](const RecordedEvent& e) { return e.type == type; });
    return found;
}

void SetUserMediaFolders(const wxString& pictures, const wxString& videos)
{
    wxString config;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(wxGetEnv(wxT("XDG_CONFIG_HOME"), &config));
    wxFileName::Mkdir(config, 0700, wxPATH_MKDIR_FULL);
    // Opening the stream empties the file, so an empty argument removes that folder's earlier
    // entry instead of keeping it.
    std::ofstream dirs((config + wxT("/user-dirs.dirs")).ToStdString());
    if (!pictures.empty()) {
        wxFileName::Mkdir(pictures, 0700, wxPATH_MKDIR_FULL);
        dirs << "XDG_PICTURES_DIR=\"" << pictures.ToStdString() << "\"\n";
    }
    if (!videos.empty()) {
        wxFileName::Mkdir(videos, 0700, wxPATH_MKDIR_FULL);
        dirs << "XDG_VIDEOS_DIR=\"" << videos.ToStdString() << "\"\n";
    }
}

// This only waits; the events the workers posted remain queued until the caller drains them.
void WaitForWorkers()
{
    ThreadRegistry* registry = ThreadRegistry::Current();
    ASSERT_NE(nullptr, registry);
    // The exit hook posts its notice before it unregisters: an empty registry means it has arrived.
    WaitUntil([&] { return registry->Count() == 0; }, "the workers to leave the thread registry");
}

namespace {
// A leading dot decides what counts as hidden. A folder that cannot be opened gives the same empty
// list as an empty one.
std::vector<wxString> Files(const wxString& folder, bool hidden)
{
    std::vector<wxString> names;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return names;
    wxString name;
    // Without wxDIR_HIDDEN the dot files would not be listed at all; leaving out wxDIR_DIRS keeps
    // subfolders out of the result.
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name)) {
        if (name.StartsWith(wxT(".")) == hidden)
            names.push_back(name);
    }
    // Directory order is not defined, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

std::vector<wxString> VisibleFiles(const wxString& folder) { return Files(folder, false); }
std::vector<wxString> HiddenFiles(const wxString& folder) { return Files(folder, true); }

wxString WriteAcquisitionScript(const wxString& folder, const wxString& argsFile, const wxString& cameraFolder,
                                int exitCode)
{
    const wxString path = folder + wxT("/acquire.sh");
    std::ofstream script(path.ToStdString());
    // The paths stand in single quotes, so spaces and double quotes are taken literally, but a
    // path must not contain a single quote. In an empty camera folder the pattern stays unexpanded
    // and the -f test skips it. A failed copy ends the script with 1, whatever exitCode says.
    script << "#!/bin/sh\n"
              ": > '" << argsFile.ToStdString() << "'\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << argsFile.ToStdString() << "'; done\n"
              "target=\"$1\"\n"
              "for f in '" << cameraFolder.ToStdString() << "'/*; do\n"
              "  [ -f \"$f\" ] || continue\n"
              "  cp \"$f\" \"$target/\" || exit 1\n"
              "  [ \"$2\" = -d ] && rm \"$f\"\n"
              "done\n"
              "exit " << exitCode << "\n";
    // Closing writes out the buffered text before anyone starts the script.
    script.close();
    // A file created by a stream has no execute permission.
    chmod(path.fn_str(), 0755);
    return path;
}

// A missing file gives an empty vector, just as an empty file does.
std::vector<std::string> ReadLines(const wxString& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path.ToStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
