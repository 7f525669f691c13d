/*
 * Keeps a list of mounted drives and tells one listener when a drive appears or goes. Start fills
 * the list and connects the GIO signals; mount signals act on their mount directly, and every
 * signal ends in OnDeviceChange, which sets the timer. When it fires, Rescan compares the list
 * with ListDrives and passes the differences to HandleRemoval and HandleArrival. Both paths know a
 * drive by the index DriveIndexOf gives its root path, so a drive found by a signal and again by
 * the rescan is announced once.
 */
#include "app/DeviceChangeMonitor.h"

#include "app/common/TextUtils.h"
#include "platform/shell/DriveInfo.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <gio/gio.h>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

const char* const traceMask = "OnDeviceChange event";

// Mount points keep their id for the life of the process, so a drive that comes back is the same drive.
int DriveIndexOf(const std::string& root)
{
    // Ids count up from 0 in the order roots are first asked about: a first root gets 0, a second
    // 1, and asking for the first again gives 0. Entries must not be erased, since the size serves
    // as the next id and would then repeat one in use.
    static std::map<std::string, int> ids;
    auto found = ids.find(root);
    if (found != ids.end())
        return found->second;
    const int id = static_cast<int>(ids.size());
    ids.emplace(root, id);
    return id;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsScannedKind(::DriveKind kind)
{
    return kind == ::DriveKind::Removable || kind == ::DriveKind::Optical;
}

std::string MountRoot(GMount* mount)
{
    GFile* file = g_mount_get_root(mount);
    if (!file)
        return std::string();
    // The path is null for a root without a local path, and std::string must not be built from
    // null. The path and the GFile both belong to the caller and are released here. An empty
    // result makes the handlers skip the direct report and leave the change to the rescan.
    char* path = g_file_get_path(file);
    std::string root = path ? path : "";
    g_free(path);
    g_object_unref(file);
    return root;
}

void MountAddedSignal(GVolumeMonitor*, GMount* mount, gpointer monitor)
{
    static_cast<DeviceChangeMonitor*>(monitor)->OnMountAdded(MountRoot(mount));
}

void MountRemovedSignal(GVolumeMonitor*, GMount* mount, gpointer monitor)
{
    static_cast<DeviceChangeMonitor*>(monitor)->OnMountRemoved(MountRoot(mount));
}

// The second argument is a mount, a volume or a drive depending on the signal, so it stays
// untyped; the rescan finds out what changed.
void OtherChangeSignal(GVolumeMonitor*, gpointer, gpointer monitor)
{
    static_cast<DeviceChangeMonitor*>(monitor)->OnDeviceChange();
}

}  // namespace

DriveInfo GetDriveInfo(const std::string& root)
{
    DriveInfo drive;
    drive.root = root;
    if (!IsFolder(root))
        return drive;
    drive.driveIndex = DriveIndexOf(root);
    struct statvfs info {};
    if (statvfs(root.c_str(), &info) == 0) {
        // Widened before multiplying so that the product cannot overflow 32 bits: 2,000,000 blocks
        // of 4096 bytes make 8,192,000,000. f_bavail counts the blocks open to ordinary users, so
        // it can be 0 while root still has some left.
        drive.totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
        drive.freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
        drive.noFreeSpace = drive.freeBytes == 0;
    }
    drive.label = GetVolumeLabel(root);
    switch (GetDriveKind(root)) {
    case ::DriveKind::Removable:
        drive.kind = DeviceKind::Removable;
        drive.detachable = 1;
        drive.category = 9;
        break;
    case ::DriveKind::Optical:
        drive.detachable = 1;
        // An audio disc is recognised only by its label matching the translated text, so the
        // result depends on the language in use when the drive is read.
        if (FromUtf8Text(drive.label) == wxGetTranslation("Audio CD")) {
            drive.kind = DeviceKind::AudioCD;
            drive.category = 11;
        } else {
            drive.kind = DeviceKind::DataCD;
            drive.category = 10;
        }
        break;
    case ::DriveKind::Fixed:
        drive.kind = DeviceKind::Fixed;
        drive.detachable = 0;
        drive.category = 9;
        break;
    case ::DriveKind::Network:
        drive.kind = DeviceKind::Network;
        drive.detachable = 1;
        drive.category = 9;
        break;
    default:
        break;
    }
    return drive;
}

DeviceChangeMonitor::DeviceChangeMonitor(ZKDeviceListener* owner)
    : listener(owner), rescanTimer(this)
{
    wxLog::AddTraceMask(traceMask);
    Bind(wxEVT_TIMER, &DeviceChangeMonitor::OnRescanTimer, this, rescanTimer.GetId());
}

DeviceChangeMonitor::~DeviceChangeMonitor()
{
    Stop();
}

int DeviceChangeMonitor::Start()
{
    if (!listener)
        return 0;
    drives.clear();
    for (const ShellDrive& shellDrive : ListDrives()) {
        if (!IsScannedKind(shellDrive.kind))
            continue;
        DriveInfo drive = GetDriveInfo(shellDrive.root);
        // Drives present at the start enter the list without a call to the listener, which hears
        // only of later changes; Drives() shows them.
        if (drive.totalBytes != 0 && !IsKnown(drive.driveIndex))
            drives.push_back(drive);
    }
    GVolumeMonitor* monitor = g_volume_monitor_get();
    if (!monitor)
        return -1;
    volumeMonitor = monitor;
    signalHandlers.push_back(g_signal_connect(monitor, "mount-added", G_CALLBACK(MountAddedSignal), this));
    signalHandlers.push_back(g_signal_connect(monitor, "mount-removed", G_CALLBACK(MountRemovedSignal), this));
    for (const char* name : {"mount-changed", "volume-added", "volume-removed", "volume-changed",
                             "drive-connected", "drive-disconnected", "drive-changed"})
        signalHandlers.push_back(g_signal_connect(monitor, name, G_CALLBACK(OtherChangeSignal), this));
    return 0;
}

void DeviceChangeMonitor::DisconnectSignals()
{
    if (!volumeMonitor)
        return;
    // The handlers carry a raw pointer to this object, and the volume monitor can outlive the
    // reference held here. They must go first, or a later signal would reach a destroyed object.
    for (unsigned long handler : signalHandlers)
        g_signal_handler_disconnect(volumeMonitor, handler);
    signalHandlers.clear();
    g_object_unref(static_cast<GVolumeMonitor*>(volumeMonitor));
    volumeMonitor = nullptr;
}

void DeviceChangeMonitor::Stop()
{
    DisconnectSignals();
    rescanTimer.Stop();
    // With no listener a later Start returns 0 without doing anything, so a stopped monitor cannot
    // be started again.
    listener = nullptr;
    drives.clear();
}

void DeviceChangeMonitor::OnMountAdded(const std::string& root)
{
    wxLogTrace(traceMask, "mount added: %s", root);
    if (!root.empty()) {
        // Unlike Start and Rescan, this path does not filter by kind or size, so a network mount
        // can be announced from here although Rescan would pass over it.
        const DriveInfo drive = GetDriveInfo(root);
        if (drive.driveIndex >= 0)
            HandleArrival(drive);
    }
    OnDeviceChange();
}

void DeviceChangeMonitor::OnMountRemoved(const std::string& root)
{
    wxLogTrace(traceMask, "mount removed: %s", root);
    if (!root.empty())
        HandleRemoval(DriveIndexOf(root));
    OnDeviceChange();
}

void DeviceChangeMonitor::OnDeviceChange()
{
    if (!listener)
        return;
    // Signals at 0, 300 and 800 ms lead to a single rescan at about 1800 ms.
    rescanTimer.StartOnce(1000);
}

void DeviceChangeMonitor::OnRescanTimer(wxTimerEvent&)
{
    Rescan();
}

void DeviceChangeMonitor::Rescan()
{
    if (!listener)
        return;
    const std::vector<ShellDrive> present = ListDrives();
    // Removals first, on a copy: HandleRemoval edits the list.
    std::vector<std::pair<int, std::string>> known;
    for (const DriveInfo& drive : drives)
        known.emplace_back(drive.driveIndex, drive.root);
    for (const auto& [index, root] : known) {
        const bool listed = std::any_of(present.begin(), present.end(),
                                        [&root](const ShellDrive& shellDrive) { return shellDrive.root == root; });
        // Either sign is enough: a root missing from ListDrives, or one still listed whose folder
        // is gone.
        if (!listed || !IsFolder(root))
            HandleRemoval(index);
    }
    for (const ShellDrive& shellDrive : present) {
        if (!IsScannedKind(shellDrive.kind) || IsKnown(DriveIndexOf(shellDrive.root)))
            continue;
        const DriveInfo drive = GetDriveInfo(shellDrive.root);
        if (drive.totalBytes != 0)
            HandleArrival(drive);
    }
}

bool DeviceChangeMonitor::IsKnown(int driveIndex) const
{
    return std::any_of(drives.begin(), drives.end(),
                       [driveIndex](const DriveInfo& drive) { return drive.driveIndex == driveIndex; });
}

void DeviceChangeMonitor::HandleArrival(const DriveInfo& drive)
{
    if (!listener || IsKnown(drive.driveIndex))
        return;
    drives.push_back(drive);
    switch (drive.kind) {
    case DeviceKind::Removable: listener->OnRemovableArrived(drive); break;
    case DeviceKind::AudioCD: listener->OnAudioCDArrived(drive); break;
    case DeviceKind::DataDisc: listener->OnDataDiscArrived(drive); break;
    case DeviceKind::DataCD: listener->OnDataCDArrived(drive); break;
    case DeviceKind::Network: listener->OnNetworkArrived(drive); break;
    default: listener->OnOtherArrived(drive); break;
    }
}

void DeviceChangeMonitor::HandleRemoval(int driveIndex)
{
    auto found = std::find_if(drives.begin(), drives.end(),
                              [driveIndex](const DriveInfo& drive) { return drive.driveIndex == driveIndex; });
    if (!listener || found == drives.end())
        return;
    // Copied because erase invalidates found while the calls below still need the kind, root and
    // label. The entry goes first, so Drives() no longer holds the drive when the listener is
    // told.
    const DriveInfo drive = *found;
    drives.erase(found);
    const int index = drive.driveIndex;
    switch (drive.kind) {
    case DeviceKind::Removable: listener->OnRemovableRemoved(index, drive.kind, drive.root, drive.label); break;
    case DeviceKind::AudioCD: listener->OnAudioCDRemoved(index, drive.kind, drive.root, drive.label); break;
    case DeviceKind::DataDisc: listener->OnDataDiscRemoved(index, drive.kind, drive.root, drive.label); break;
    case DeviceKind::DataCD: listener->OnDataCDRemoved(index, drive.kind, drive.root, drive.label); break;
    case DeviceKind::Network: listener->OnNetworkRemoved(index, drive.kind, drive.root, drive.label); break;
    default: listener->OnOtherRemoved(index, drive.kind, drive.root, drive.label); break;
    }
}
