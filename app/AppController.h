// Connects the media library to the main window: the sources, the worker threads, the drives coming and
// going, the two modes (photos, videos) with their pages, the navigation tree and the imports. Lives in the
// application object for the whole run; GUI thread only.
#pragma once
#include <memory>
#include <vector>
#include <wx/defs.h>
#include <wx/snglinst.h>
#include <wx/string.h>

#include "app/DeviceChangeMonitor.h"
#include "app/common/ThreadRegistry.h"
#include "app/ZKDeviceListener.h"
#include "library/NodeRegistry.h"
#include "library/NodeTreeListener.h"

class ContentItemList;
class DeviceImportJob;
struct DeviceImportOutcome;
class EnvelopeBase;
class GetMediaFromDeviceThread;
class MediaImportJob;
class MediaImportThread;
class NodeTree;
class VynNode;
class VynTreeItem;
class ZKBitmapButton;
class wxSizer;

// One mode of the main window: photos (1) or videos (2), its media-type tool and its page.
struct AppMode {
    int id = 0;
    ZKBitmapButton* tool = nullptr;
    EnvelopeBase* page = nullptr;
};

// Receives drive arrivals and removals and owns the monitor that reports them.
class VynDeviceListener : public ZKDeviceListener
{
public:
    ~VynDeviceListener() override;
    void SetMonitor(std::unique_ptr<DeviceChangeMonitor> created);
    DeviceChangeMonitor* GetMonitor() const { return monitor.get(); }

    void OnRemovableArrived(DriveInfo drive) override { OnDriveArrived(drive); }
    void OnAudioCDArrived(DriveInfo drive) override { OnDriveArrived(drive); }
    void OnDataCDArrived(DriveInfo drive) override { OnDriveArrived(drive); }
    void OnDataDiscArrived(DriveInfo drive) override { OnDriveArrived(drive); }
    void OnRemovableRemoved(int, DeviceKind, std::string root, std::string) override { OnDriveRemoved(root); }
    void OnAudioCDRemoved(int, DeviceKind, std::string root, std::string) override { OnDriveRemoved(root); }
    void OnDataCDRemoved(int, DeviceKind, std::string root, std::string) override { OnDriveRemoved(root); }
    void OnDataDiscRemoved(int, DeviceKind, std::string root, std::string) override { OnDriveRemoved(root); }

    void OnDriveArrived(const DriveInfo& drive);
    void OnDriveRemoved(const std::string& root);

private:
    std::unique_ptr<DeviceChangeMonitor> monitor;
};

class AppController : public NodeTreeListener
{
public:
    AppController();
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The one controller of the process, or null before it exists and after it is gone.
    static AppController* Get();

    // Set-up by the main frame: the modes in order, then tree, page and sizer, then Start and SetMode(1).
    void AddMode(int id, ZKBitmapButton* tool, EnvelopeBase* page);
    // Makes the controller the pane's listener.
    void SetTree(NodeTree* panel);
    void SetPhotoPage(EnvelopeBase* page) { photoPage = page; }
    void SetPageSizer(wxSizer* sizer) { pageSizer = sizer; }
    void Start();

    void SetMode(int id);
    bool HasMode() const;
    int GetCurrentModeId() const;
    EnvelopeBase* GetCurrentEnvelope() const;
    void ReloadCurrentEnvelope() override;
    void RefreshModeViews();
    void DeactivateVideoMode();

    VynNode* GetDatabaseNode() const;
    bool IsNewDatabase() const;

    // Tree maintenance.
    void RebuildTree();
    VynTreeItem* AddNodeItem(VynNode* node, int position);
    void AddAlbumItems(VynTreeItem* item);
    void AddAlbumItem(VynNode* node, const wxString& albumName, int modeId, bool expand);
    VynTreeItem* FindNodeItem(VynNode* node) const;
    void SelectNodeItem(VynNode* node);
    void OnNodeSelected(VynTreeItem* item) override;

    void CreateAlbum() override;
    void DeleteAlbum() override;
    void TransferItemsToNode(VynNode* node, ContentItemList* items) override;

    void AddDriveNode(const DriveInfo& drive, bool addToTree);
    void RemoveDriveNode(const std::string& root);

    void StartFolderImport(const MediaImportJob& job);
    // The first start's import of the standard folders: started when the database was just created, and
    // again at every start until one has walked every folder ("/Library/FirstImportPending").
    void StartFirstImportIfDue();
    // completed: the import walked every folder (not stopped before).
    void OnImportFinished(bool completed);
    void StartDeviceImport(const DeviceImportJob& job);
    void OnGetMediaFinished();
    bool IsImportRunning() const { return importThread != nullptr || deviceThread != nullptr; }
    MediaImportThread* GetImportThread() const { return importThread; }
    GetMediaFromDeviceThread* GetDeviceThread() const { return deviceThread; }

    NodeRegistry& GetSources() { return sources; }
    ThreadRegistry& GetThreads() { return threads; }
    VynDeviceListener& GetListener() { return listener; }
    NodeTree* GetTree() const { return tree; }
    void SetInstanceChecker(std::unique_ptr<wxSingleInstanceChecker> checker);

private:
    // Whether the tree lists the source in the mode shown (photo sources in photos, video ones in videos).
    bool ListsInCurrentMode(VynNode* node) const;
    // Takes the files a device import deleted out of the drive's lists and out of the pages showing them.
    void ForgetRemovedDeviceFiles(VynNode* node, const std::vector<wxString>& removed);

    // Kept in declaration order: the sources outlive everything that points at them.
    NodeRegistry sources;
    ThreadRegistry threads;
    VynDeviceListener listener;
    NodeTree* tree = nullptr;
    EnvelopeBase* photoPage = nullptr;
    std::vector<std::unique_ptr<AppMode>> modes;
    wxSizer* pageSizer = nullptr;
    AppMode* currentMode = nullptr;
    MediaImportThread* importThread = nullptr;
    bool firstImportRunning = false;
    GetMediaFromDeviceThread* deviceThread = nullptr;
    // The drive the running device import reads (null for a camera), and the verdict its worker leaves
    // behind after it has deleted itself.
    VynNode* deviceSource = nullptr;
    std::shared_ptr<DeviceImportOutcome> deviceOutcome;
    std::unique_ptr<wxSingleInstanceChecker> instanceChecker;
};
