#include "app/AppController.h"

namespace {
AppController* current = nullptr;
}

VynDeviceListener::~VynDeviceListener()
{
    if (monitor)
        monitor->Stop();
}

void VynDeviceListener::SetMonitor(std::unique_ptr<DeviceChangeMonitor> created) { monitor = std::move(created); }
void VynDeviceListener::OnDriveArrived(const DriveInfo& drive)
{
    if (AppController::Get())
        AppController::Get()->AddDriveNode(drive, true);
}
void VynDeviceListener::OnDriveRemoved(const std::string& root)
{
    if (AppController::Get())
        AppController::Get()->RemoveDriveNode(root);
}

AppController::AppController() { current = this; }
AppController::~AppController()
{
    if (current == this)
        current = nullptr;
}
AppController* AppController::Get() { return current; }
void AppController::AddMode(int, ZKBitmapButton*, EnvelopeBase*) {}
void AppController::Start() {}
void AppController::SetMode(int) {}
bool AppController::HasMode() const { return currentMode && currentMode->id != 0; }
int AppController::GetCurrentModeId() const { return currentMode ? currentMode->id : 0; }
EnvelopeBase* AppController::GetCurrentEnvelope() const { return currentMode ? currentMode->page : nullptr; }
void AppController::ReloadCurrentEnvelope() {}
void AppController::RefreshModeViews() {}
void AppController::DeactivateVideoMode() {}
VynNode* AppController::GetDatabaseNode() const { return sources.FindDatabaseNode(); }
bool AppController::IsNewDatabase() const { return false; }
void AppController::RebuildTree() {}
VynTreeItem* AppController::AddNodeItem(VynNode*, int) { return nullptr; }
void AppController::AddAlbumItems(VynTreeItem*) {}
void AppController::AddAlbumItem(VynNode*, const wxString&, int, bool) {}
VynTreeItem* AppController::FindNodeItem(VynNode*) const { return nullptr; }
void AppController::SelectNodeItem(VynNode*) {}
void AppController::OnNodeSelected(VynTreeItem*) {}
void AppController::CreateAlbum() {}
void AppController::DeleteAlbum() {}
void AppController::TransferItemsToNode(VynNode*, ContentItemList*) {}
void AppController::AddDriveNode(const DriveInfo&, bool) {}
void AppController::RemoveDriveNode(const std::string&) {}
void AppController::StartFolderImport(const MediaImportJob&) {}
void AppController::OnImportFinished() {}
void AppController::SetInstanceChecker(std::unique_ptr<wxSingleInstanceChecker> checker)
{
    instanceChecker = std::move(checker);
}
