/*
 * Each listing asks GIO's volume monitor afresh, turns the mounts that have a local path into
 * ShellDrive entries and appends the test drives. GetDriveKind and GetVolumeLabel search such a
 * listing by exact root, so each call repeats the query and the first match wins, a GIO mount
 * before a test drive. GetFreeSpace goes by the path alone and does not consult the listing.
 */
#include "platform/shell/DriveInfo.h"

#include <algorithm>
#include <gio/gio.h>
#include <mutex>
#include <sys/statvfs.h>

namespace {

// Guards testDrives. It is not recursive, so code that holds it must not call ListDrives, which
// takes it too.
std::mutex testLock;
std::vector<ShellDrive> testDrives;

// Takes over a GLib-allocated string: copies it, then frees it. Null becomes an empty string.
std::string TakeString(char* text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Starts from Fixed. A mount with a drive is judged by the drive's removable flags and icon, one
// without by whether its root is a native file.
DriveKind KindOfMount(GMount* mount)
{
    GDrive* drive = g_mount_get_drive(mount);
    DriveKind kind = DriveKind::Fixed;
    if (drive) {
        if (g_drive_is_media_removable(drive) || g_drive_is_removable(drive))
            kind = DriveKind::Removable;
        GIcon* icon = g_drive_get_icon(drive);
        if (icon) {
            // Tested after the removable flags so that a disc drive flagged removable still ends
            // as Optical.
            const std::string description = TakeString(g_icon_to_string(icon));
            if (description.find("optical") != std::string::npos)
                kind = DriveKind::Optical;
            g_object_unref(icon);
        }
        g_object_unref(drive);
    } else {
        GFile* root = g_mount_get_root(mount);
        if (root && !g_file_is_native(root))
            kind = DriveKind::Network;
        if (root)
            g_object_unref(root);
    }
    return kind;
}

}  // namespace

std::vector<ShellDrive> ListDrives()
{
    std::vector<ShellDrive> drives;
    GVolumeMonitor* monitor = g_volume_monitor_get();
    if (monitor) {
        GList* mounts = g_volume_monitor_get_mounts(monitor);
        for (GList* entry = mounts; entry; entry = entry->next) {
            GMount* mount = G_MOUNT(entry->data);
            GFile* root = g_mount_get_root(mount);
            ShellDrive drive;
            drive.root = root ? TakeString(g_file_get_path(root)) : std::string();
            drive.label = TakeString(g_mount_get_name(mount));
            drive.kind = KindOfMount(mount);
            if (root)
                g_object_unref(root);
            // A mount without a local path has an empty root by now and is left out.
            if (!drive.root.empty())
                drives.push_back(drive);
        }
        // The list owns a reference to each mount, so the references go together with the links.
        g_list_free_full(mounts, g_object_unref);
        g_object_unref(monitor);
    }
    std::lock_guard<std::mutex> guard(testLock);
    drives.insert(drives.end(), testDrives.begin(), testDrives.end());
    return drives;
}

DriveKind GetDriveKind(const std::string& root)
{
    for (const ShellDrive& drive : ListDrives())
        if (drive.root == root)
            return drive.kind;
    return DriveKind::Unknown;
}

std::string GetVolumeLabel(const std::string& root)
{
    for (const ShellDrive& drive : ListDrives())
        if (drive.root == root)
            return drive.label;
    return std::string();
}

int64_t GetFreeSpace(const std::string& path)
{
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0)
        return -1;
    // Blocks open to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4096000.
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

void AddTestDrive(const std::string& root, DriveKind kind, const std::string& label)
{
    std::lock_guard<std::mutex> guard(testLock);
    // Dropping an entry with the same root first keeps at most one test drive per root.
    testDrives.erase(std::remove_if(testDrives.begin(), testDrives.end(),
                                    [&root](const ShellDrive& drive) { return drive.root == root; }),
                     testDrives.end());
    testDrives.push_back({root, label, kind});
}

void RemoveTestDrive(const std::string& root)
{
    std::lock_guard<std::mutex> guard(testLock);
    testDrives.erase(std::remove_if(testDrives.begin(), testDrives.end(),
                                    [&root](const ShellDrive& drive) { return drive.root == root; }),
                     testDrives.end());
}

void ClearTestDrives()
{
    std::lock_guard<std::mutex> guard(testLock);
    testDrives.clear();
}
