// Drives of this computer as the program sees them: mount points from GIO's volume monitor with their
// kind, volume label and free space (statvfs). Tests add plain folders as drives through the hook below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class DriveKind { Unknown, Fixed, Removable, Optical, Network };

struct ShellDrive {
    std::string root;   // mount point, the drive's root folder
    std::string label;  // volume label, empty when none
    DriveKind kind = DriveKind::Unknown;
};

// The mounted drives: GIO's mounts followed by the test drives.
std::vector<ShellDrive> ListDrives();
// The kind of the drive whose root (mount point) is given; Unknown when none.
DriveKind GetDriveKind(const std::string& root);
std::string GetVolumeLabel(const std::string& root);
// Bytes available to this user on the file system of the path; -1 when it cannot be measured.
int64_t GetFreeSpace(const std::string& path);

// Test hook: a folder that counts as a mounted drive of the given kind until removed.
void AddTestDrive(const std::string& root, DriveKind kind, const std::string& label);
void RemoveTestDrive(const std::string& root);
void ClearTestDrives();
