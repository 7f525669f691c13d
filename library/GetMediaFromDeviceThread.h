// The worker of a device import. For a drive it walks the medium, copies every photo and video into the
// user's media folders and enters each copy in the media library; for a camera it enters what the
// acquisition program left in the target folder. A source file is deleted from the device only after
// its copy is complete on disk, compared with the source and entered in the library.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include <wx/string.h>
#include <wx/thread.h>

#include "library/DeviceImportJob.h"

class NodeDB;
class VynNode;
class wxEvent;
class wxEvtHandler;

// How an import ended, filled by the worker before its exit hook announces the end, so the completion
// message can tell a full import from a stopped or failed one.
struct DeviceImportOutcome {
    std::atomic<bool> finished{false};
    std::atomic<bool> stopped{false};
    // Files that could not be copied (or verified); they stay on the device.
    std::atomic<int32_t> failedFiles{0};
    // The device, or the folder the program filled, could not be read at all.
    std::atomic<bool> unreadable{false};
    std::atomic<int32_t> photos{0};
    std::atomic<int32_t> videos{0};
    // The device's files deleted after their import; read only once finished is set.
    std::vector<wxString> removedFiles;
};

// The box shown when a device worker has ended: "completed" only for an import that ran to its end
// without a failed copy. outcome may be null (nothing known: the plain completion).
wxString DeviceImportCompletionMessage(const DeviceImportOutcome* outcome, wxString& title);

// The device import's message boxes (modal, OK, centred, no parent); tests take them through a hook.
using DeviceImportBoxHook = std::function<void(const wxString& text, const wxString& title)>;
void SetDeviceImportBoxHook(DeviceImportBoxHook hook);
void ShowDeviceImportBox(const wxString& text, const wxString& title);

class GetMediaFromDeviceThread : public wxThread {
public:
    // Detached; takes the media-database source from the source registry.
    GetMediaFromDeviceThread();
    ~GetMediaFromDeviceThread() override;

    void SetJob(const DeviceImportJob& newJob) { job = newJob; }
    const DeviceImportJob& GetJob() const { return job; }
    // The import progress panel; none means no progress events.
    void SetProgressTarget(wxEvtHandler* target) { progressTarget = target; }
    // Where album, reload and end notices go; none means the application's top window.
    void SetMainWindow(wxEvtHandler* window) { mainWindow = window; }
    void SetOutcome(std::shared_ptr<DeviceImportOutcome> record) { outcome = std::move(record); }

    // Registers the thread and runs it. On false the thread never ran and the caller deletes it.
    bool Start();

    // Copies a file of the source node into the destination's folder under the destination's name, or
    // the first free "name1.ext", "name2.ext" ...; destination becomes the name used. The data goes to a
    // hidden temporary file that is flushed to disk and then linked into place without replacing
    // anything, so no half-written file ever carries a media name. size, when not -1, must match what
    // arrived; with verifyContent the copy is read back and compared with the source.
    static bool CopyVerified(VynNode* sourceNode, const wxString& sourcePath, int64_t size, wxString& destination,
                             bool verifyContent);

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void CopyFolder(const wxString& folder);
    // False when the copy failed.
    bool ImportDeviceFile(int32_t kind, const wxString& sourcePath);
    void RegisterProgramFiles();
    void JoinAlbum(int32_t kind, const wxString& path);
    void CountImported(int32_t kind);
    void PostToMainWindow(const wxEvent& event);
    void PostRefresh();
    bool StopRequested();

    NodeDB* database = nullptr;
    DeviceImportJob job;
    int32_t folderCount = 0;
    wxEvtHandler* progressTarget = nullptr;
    wxEvtHandler* mainWindow = nullptr;
    std::shared_ptr<DeviceImportOutcome> outcome;

    // Set when a stop request ended the walk: every level returns at once.
    bool walkEnded = false;
    int32_t failedFiles = 0;
    std::vector<wxString> removedFiles;
    bool unreadable = false;
    // Folders walked, and folders copied into (device, inode): a target folder on the device itself is
    // never walked, so copies are not copied again.
    std::set<std::pair<unsigned long, unsigned long>> visited;
    std::set<std::pair<unsigned long, unsigned long>> targetFolders;
};
