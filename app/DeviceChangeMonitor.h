// Watches drives coming and going on the GUI thread: GIO volume-monitor signals report mounts at once, and
// a rescan one second after the last of a burst of signals catches whatever the signals missed.
#pragma once
#include "app/ZKDeviceListener.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <string>
#include <vector>

using DriveInfoList = std::vector<DriveInfo>;

// Reads one mounted drive: kind, label and sizes. A root that is not a folder leaves only root filled.
DriveInfo GetDriveInfo(const std::string& root);

class DeviceChangeMonitor : public wxEvtHandler
{
public:
    explicit DeviceChangeMonitor(ZKDeviceListener* listener);
    ~DeviceChangeMonitor() override;

    // 0 on success, -1 when the system's volume monitor is unavailable (the first scan still fills the list).
    int Start();
    void Stop();

    const DriveInfoList& Drives() const { return drives; }

    // Entry points of the system's broadcasts; public so that drives the system does not announce (test
    // drives, missed signals) can be fed in the same way.
    void OnMountAdded(const std::string& root);
    void OnMountRemoved(const std::string& root);
    // Any device change: restarts the one-second rescan.
    void OnDeviceChange();

private:
    void OnRescanTimer(wxTimerEvent& event);
    void Rescan();
    void HandleArrival(const DriveInfo& drive);
    void HandleRemoval(int driveIndex);
    bool IsKnown(int driveIndex) const;
    void DisconnectSignals();

    ZKDeviceListener* listener;
    DriveInfoList drives;
    wxTimer rescanTimer;
    void* volumeMonitor = nullptr;  // GVolumeMonitor*, kept out of this header
    std::vector<unsigned long> signalHandlers;
};
