// What the device-change monitor tells its owner: one call per drive that appears or vanishes, chosen by
// the drive's kind. Every call does nothing by default so a listener overrides only what it cares about.
#pragma once
#include <cstdint>
#include <string>

// The monitor's own drive classification (the shell layer's DriveKind cannot tell audio from data discs).
// The values are stable: stored and compared as integers by callers.
enum class DeviceKind : int {
    Removable = 0,
    Fixed = 1,
    AudioCD = 2,
    DataCD = 3,
    DataDisc = 4,  // never produced by the monitor; listeners treat it like DataCD
    Network = 5,
    Other = 6,     // a mount whose kind the system cannot tell
};

// One drive, copied by value.
struct DriveInfo {
    int driveIndex = -1;  // stable id of the mount point for this process
    DeviceKind kind = DeviceKind::Other;
    int category = 9;     // 9 removable/fixed/network, 10 data disc, 11 audio CD
    uint8_t noFreeSpace = 1;
    uint8_t detachable = 0;
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    std::string root;     // mount point
    std::string label;    // volume label, empty when none
};

class ZKDeviceListener
{
public:
    virtual ~ZKDeviceListener() = default;
    virtual void OnRemovableArrived(DriveInfo) {}
    virtual void OnAudioCDArrived(DriveInfo) {}
    virtual void OnDataDiscArrived(DriveInfo) {}
    virtual void OnDataCDArrived(DriveInfo) {}
    virtual void OnNetworkArrived(DriveInfo) {}
    virtual void OnOtherArrived(DriveInfo) {}
    virtual void OnRemovableRemoved(int, DeviceKind, std::string, std::string) {}
    virtual void OnAudioCDRemoved(int, DeviceKind, std::string, std::string) {}
    virtual void OnDataDiscRemoved(int, DeviceKind, std::string, std::string) {}
    virtual void OnDataCDRemoved(int, DeviceKind, std::string, std::string) {}
    virtual void OnNetworkRemoved(int, DeviceKind, std::string, std::string) {}
    virtual void OnOtherRemoved(int, DeviceKind, std::string, std::string) {}
};
