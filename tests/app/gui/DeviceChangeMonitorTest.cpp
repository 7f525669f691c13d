// Drives appearing and vanishing reach the listener through the real event loop after the rescan delay.
#include "app/DeviceChangeMonitor.h"
#include "platform/shell/DriveInfo.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/timer.h>

#include <string>
#include <vector>

namespace {

struct Report {
    std::string what;
    DeviceKind kind;
    std::string root;
};

// Records every call and leaves the running loop once the awaited number of calls has come in.
class RecordingListener : public ZKDeviceListener
{
public:
    std::vector<Report> reports;
    size_t awaited = 0;
    // Set only while RunUntil is running its loop. It points at a local of that method, so Add
    // must find it null at other times.
    wxEventLoopBase* loop = nullptr;

    // The four arrival overrides record the same word, so a test tells the kinds apart by the kind
    // in the DriveInfo, not by which callback ran.
    void OnRemovableArrived(DriveInfo d) override { Add("arrived", d.kind, d.root); }
    void OnAudioCDArrived(DriveInfo d) override { Add("arrived", d.kind, d.root); }
    void OnDataCDArrived(DriveInfo d) override { Add("arrived", d.kind, d.root); }
    void OnOtherArrived(DriveInfo d) override { Add("arrived", d.kind, d.root); }
    void OnRemovableRemoved(int, DeviceKind k, std::string r, std::string) override { Add("removed", k, r); }
    void OnAudioCDRemoved(int, DeviceKind k, std::string r, std::string) override { Add("removed", k, r); }
    void OnDataCDRemoved(int, DeviceKind k, std::string r, std::string) override { Add("removed", k, r); }
    void OnOtherRemoved(int, DeviceKind k, std::string r, std::string) override { Add("removed", k, r); }

    // Runs the loop until the awaited reports arrived; a generous guard keeps a broken monitor from hanging.
    void RunUntil(size_t count)
    {
        // The count is a total since the listener was made, not a number of further reports: the
        // second wait in a test passes 2 after one report has already come in.
        awaited = count;
        wxGUIEventLoop eventLoop;
        loop = &eventLoop;
        wxTimer guard;
        // When the guard fires, the loop ends just as it does on success. Nothing is returned, so
        // callers check the number of reports afterwards.
        guard.Bind(wxEVT_TIMER, [&eventLoop](wxTimerEvent&) { eventLoop.Exit(); });
        guard.StartOnce(15000);
        // Reports that came in before this call no longer trigger an exit. Running the loop for
        // them would sit until the guard fires.
        if (reports.size() < awaited)
            eventLoop.Run();
        loop = nullptr;
    }

private:
    void Add(const char* what, DeviceKind kind, const std::string& root)
    {
        reports.push_back({what, kind, root});
        // Without a running loop the report is only stored. That is how a call made outside
        // RunUntil is recorded.
        if (loop && reports.size() >= awaited)
            loop->Exit();
    }
};

std::string MakeFolder(const std::string& name)
{
    // The process id keeps test programs running at the same time out of each other's folders.
    // Within one process the name alone must differ.
    const wxString path = wxFileName::GetTempDir() + "/vyn_devmon_" + name + std::to_string(getpid());
    wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return path.ToStdString();
}

struct KindCase {
    ::DriveKind shellKind;
    const char* label;
    DeviceKind expected;
};

class DeviceChangeMonitorTest : public ::testing::TestWithParam<KindCase>
{
protected:
    // The test drives are not held by the fixture, so they are cleared here even when a failed
    // ASSERT leaves the test early. Otherwise the next case would start with a leftover drive.
    void TearDown() override { ClearTestDrives(); }
};

TEST_P(DeviceChangeMonitorTest, RescanReportsArrivalThenRemovalWithKind)
{
    const KindCase c = GetParam();
    const std::string root = MakeFolder(std::to_string(static_cast<int>(c.expected)));
    RecordingListener listener;
    DeviceChangeMonitor monitor(&listener);
    // The monitor starts before the drive is added, so that the drive counts as a change and not
    // as part of the starting state.
    ASSERT_EQ(0, monitor.Start());

    AddTestDrive(root, c.shellKind, c.label);
    monitor.OnDeviceChange();
    monitor.OnDeviceChange();  // a burst yields one rescan
    // No event loop has run since the two calls, so a report here would have been made directly
    // inside OnDeviceChange.
    EXPECT_TRUE(listener.reports.empty()) << "reported before the rescan ran";
    listener.RunUntil(1);
    // An ASSERT, because the lines below index the first report.
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_EQ("arrived", listener.reports[0].what);
    EXPECT_EQ(c.expected, listener.reports[0].kind);
    EXPECT_EQ(root, listener.reports[0].root);
    // The monitor's own list has to agree with what it told the listener.
    ASSERT_EQ(1u, monitor.Drives().size());
    EXPECT_EQ(root, monitor.Drives()[0].root);
    EXPECT_GT(monitor.Drives()[0].totalBytes, 0u);

    RemoveTestDrive(root);
    monitor.OnDeviceChange();
    listener.RunUntil(2);
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_EQ("removed", listener.reports[1].what);
    EXPECT_EQ(c.expected, listener.reports[1].kind);
    EXPECT_EQ(root, listener.reports[1].root);
    EXPECT_TRUE(monitor.Drives().empty());
    monitor.Stop();
    wxFileName::Rmdir(root);
}

// The two optical cases differ only in their label: "Audio CD" must give AudioCD, "Holiday" must
// give DataCD.
INSTANTIATE_TEST_SUITE_P(Kinds, DeviceChangeMonitorTest,
                         ::testing::Values(KindCase{::DriveKind::Removable, "STICK", DeviceKind::Removable},
                                           KindCase{::DriveKind::Optical, "Audio CD", DeviceKind::AudioCD},
                                           KindCase{::DriveKind::Optical, "Holiday", DeviceKind::DataCD}));

TEST(DeviceChangeMonitorImmediate, MountSignalsReportAtOnceAndRescanDoesNotRepeat)
{
    const std::string root = MakeFolder("immediate");
    RecordingListener listener;
    DeviceChangeMonitor monitor(&listener);
    ASSERT_EQ(0, monitor.Start());
    AddTestDrive(root, ::DriveKind::Removable, "CARD");
    monitor.OnMountAdded(root);
    // No loop has run yet, so the report must have been made within OnMountAdded itself, unlike
    // the delayed path through OnDeviceChange.
    ASSERT_EQ(1u, listener.reports.size());
    RemoveTestDrive(root);
    monitor.OnMountRemoved(root);
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_EQ("removed", listener.reports[1].what);
    // Let the pending rescan run: it must find nothing new to report.
    bool rescanned = false;
    wxGUIEventLoop eventLoop;
    wxTimer after;
    after.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { rescanned = true; eventLoop.Exit(); });
    // The time has to be longer than the rescan delay, or the loop would end before the rescan and
    // the last count would prove nothing.
    after.StartOnce(1500);
    eventLoop.Run();
    EXPECT_TRUE(rescanned);
    EXPECT_EQ(2u, listener.reports.size());
    monitor.Stop();
    ClearTestDrives();
    wxFileName::Rmdir(root);
}

}  // namespace
