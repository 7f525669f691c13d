/*
 * Runs the device import worker against a temporary card folder and checks what it copies, enters
 * into the database, removes and reports. AddPhotos remembers the bytes of each photo it makes,
 * Run starts a worker and returns once it has ended and its events are drained, and
 * ExpectNothingLost then compares the card and the target folders with the remembered bytes. Disks
 * derived from NodeDisk stop the worker mid-file or misreport data, and FullDisk makes writes to
 * the target fail. The disks are used by the worker thread, so they have to outlive it.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <thread>
#include <wx/filename.h>

#include "app/common/ProgramEvents.h"

#include "DeviceImportFixture.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItemList.h"
#include "library/FileTimes.h"
#include "library/GetMediaFromDeviceThread.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "tests/library/LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

namespace {

// Events for the main window are recorded in frame and progress events in panel, so the tests can
// also check which of the two receives an event.
class DeviceWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveUserDatabase();
        TakeDatabaseMessages();
        root = MakeTempFolder(wxT("device"));
        card = root + wxT("/card");
        pictures = root + wxT("/Pictures");
        videos = root + wxT("/Videos");
        wxFileName::Mkdir(card, 0700);
        SetUserMediaFolders(pictures, videos);
        sources = std::make_unique<NodeRegistry>();
        database = new NodeDB();
        sources->AddNode(database);
        disk = std::make_unique<NodeDisk>();
        disk->SetRootFolder(card);
    }

    void TearDown() override
    {
        // The messages are checked last, so a database complaint raised while the nodes are being
        // destroyed also fails the test.
        disk.reset();
        sources.reset();
        EXPECT_TRUE(TakeDatabaseMessages().empty());
    }

    // Takes the job by value because it fills in sourceNode: the given device, or the fixture's
    // own disk when there is none.
    std::shared_ptr<DeviceImportOutcome> Run(DeviceImportJob job, NodeDisk* device = nullptr)
    {
        job.sourceNode = device ? device : disk.get();
        // The outcome is shared with the worker, so it can still be read after the thread object
        // is gone.
        auto outcome = std::make_shared<DeviceImportOutcome>();
        auto* thread = new GetMediaFromDeviceThread();
        thread->SetJob(job);
        thread->SetMainWindow(&frame);
        thread->SetProgressTarget(&panel);
        thread->SetOutcome(outcome);
        // Everything is set before the start, and the thread pointer is not used after it, since
        // the worker may already have ended.
        EXPECT_TRUE(thread->Start());
        // Waiting has to come before draining; events posted after an early drain would be missed.
        WaitForWorkers();
        frame.Drain();
        panel.Drain();
        EXPECT_TRUE(outcome->finished);
        return outcome;
    }

    // Photos of distinct content on the card, remembered by name.
    void AddPhotos(const wxString& folder, int count, int width = 160, int height = 120)
    {
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        for (int i = 0; i < count; ++i) {
            const wxString path = folder + wxString::Format(wxT("/IMG_%04d.JPG"), i + 1);
            // The last number varies the picture. It grows with the photos already remembered, so
            // the first three get 100, 101 and 102, also over several calls. ExpectNothingLost
            // needs this, because it recognises a copy by its content.
            WriteJpeg(path, width, height, 100 + static_cast<int>(originals.size()));
            originals[path] = ReadAll(path);
        }
    }

    // Every original's bytes are somewhere: still at its place on the card, or as a complete copy in one of
    // the folders - and nowhere both when the import removes.
    void ExpectNothingLost(const std::vector<wxString>& targetFolders, bool removing)
    {
        // Copies are looked up by content and not by name, because a name clash gives the copy
        // another name.
        std::multiset<std::string> copies;
        for (const wxString& folder : targetFolders) {
            // A copy in progress has a hidden name, so any hidden file still present is an
            // unfinished one.
            EXPECT_TRUE(HiddenFiles(folder).empty()) << "temporary file left in " << folder;
            for (const wxString& name : VisibleFiles(folder))
                copies.insert(ReadAll(folder + wxT("/") + name));
        }
        for (const auto& [path, bytes] : originals) {
            const bool onCard = wxFileName::FileExists(path);
            const bool copied = copies.count(bytes) > 0;
            EXPECT_TRUE(onCard || copied) << "lost " << path;
            // Whatever stays on the card has to be unchanged, too.
            if (onCard) {
                EXPECT_EQ(bytes, ReadAll(path)) << path;
            }
            // Only photos made by AddPhotos are held to this. A file such as TINY.JPG, which is
            // copied but not entered, rightly stays on the card and is not among the originals.
            if (removing && copied) {
                EXPECT_FALSE(onCard) << "entered but still on the card: " << path;
            }
        }
    }

    wxString root, card, pictures, videos;
    std::unique_ptr<NodeRegistry> sources;
    NodeDB* database = nullptr;
    std::unique_ptr<NodeDisk> disk;
    ImportEventLog frame, panel;
    std::map<wxString, std::string> originals;
};

TEST_F(DeviceWorkerTest, CopiesIntoDateFoldersWithOneAlbumPerKind)
{
    AddPhotos(card + wxT("/DCIM/100ORV"), 2);
    WriteJpeg(card + wxT("/DCIM/100ORV/TINY.JPG"), 40, 30, 6);
    ASSERT_LT(GetFileLength(card + wxT("/DCIM/100ORV/TINY.JPG")), 10240);
    // At 20000 bytes the text file is well above the size limit for photos, so only its type can
    // keep it out.
    WriteBytes(card + wxT("/DCIM/100ORV/notes.txt"), 20000);
    // A picture as large as the others, so only its leading dot can keep it from being copied.
    WriteJpeg(card + wxT("/DCIM/100ORV/.hidden.JPG"), 160, 120, 9);
    ASSERT_TRUE(WriteVideoClip(card + wxT("/DCIM/MOV_0001.avi"), 160, 120, 10, 10));
    const wxString day = GetFileCreationTime(card + wxT("/DCIM/100ORV/IMG_0001.JPG")).Format(wxT("%Y-%m-%d"));
    // The video gets its own day, because the two files could be written on either side of
    // midnight.
    const wxString videoDay = GetFileCreationTime(card + wxT("/DCIM/MOV_0001.avi")).Format(wxT("%Y-%m-%d"));

    DeviceImportJob job;
    job.mediaKinds = 3;
    job.folderMode = DeviceImportJob::FOLDER_PER_DATE;
    job.SetAlbum(DeviceImportJob::ALBUM_NEW, wxT("Holiday"), wxT("Holiday"));
    auto outcome = Run(job);

    const wxString photoFolder = pictures + wxT("/") + day;
    // TINY.JPG is expected among the copies but not in the database or the album: size decides
    // about entering, not about copying.
    EXPECT_EQ((std::vector<wxString>{wxT("IMG_0001.JPG"), wxT("IMG_0002.JPG"), wxT("TINY.JPG")}),
              VisibleFiles(photoFolder));
    EXPECT_EQ(std::vector<wxString>{wxT("MOV_0001.avi")}, VisibleFiles(videos + wxT("/") + videoDay));
    EXPECT_TRUE(database->HasPhotoFile(photoFolder + wxT("/IMG_0001.JPG")));
    EXPECT_TRUE(database->HasPhotoFile(photoFolder + wxT("/IMG_0002.JPG")));
    EXPECT_FALSE(database->HasPhotoFile(photoFolder + wxT("/TINY.JPG")));  // too small to enter
    EXPECT_TRUE(database->HasVideoFile(videos + wxT("/") + videoDay + wxT("/MOV_0001.avi")));
    ContentItemList* album = database->GetPhotoAlbumItems(wxT("Holiday"));
    ASSERT_NE(nullptr, album);
    EXPECT_EQ(2u, album->GetCount());
    ExpectNothingLost({photoFolder}, false);
    EXPECT_TRUE(wxFileName::FileExists(card + wxT("/DCIM/100ORV/TINY.JPG")));

    const auto added = frame.Of(EVT_ALBUM_ADDED);
    ASSERT_EQ(2u, added.size());
    // Photos and videos each have an album called Holiday, told apart by 1 and 2; the set makes
    // the order of the two events irrelevant.
    std::set<int> kinds{added[0].integer, added[1].integer};
    EXPECT_EQ((std::set<int>{1, 2}), kinds);
    for (const RecordedEvent& e : added) {
        EXPECT_EQ(wxT("Holiday"), e.text);
        // The event carries a plain void pointer, so the node has to be converted to the base
        // class first; the address of a base part can differ from that of the whole object.
        EXPECT_EQ(static_cast<VynNode*>(database), e.clientData);
    }
    const auto progress = panel.Of(EVT_IMPORT_PROGRESS);
    // One event for each file entered, with running totals: two photos and a video make three, and
    // TINY.JPG adds none.
    ASSERT_EQ(3u, progress.size());
    EXPECT_EQ(2, progress.back().photos);
    EXPECT_EQ(1, progress.back().videos);
    std::set<wxString> folders;
    for (const RecordedEvent& e : panel.Of(EVT_IMPORT_FOLDER))
        folders.insert(e.text);
    EXPECT_EQ((std::set<wxString>{card, card + wxT("/DCIM"), card + wxT("/DCIM/100ORV")}), folders);
    const auto finished = frame.Of(EVT_IMPORT_FINISHED);
    ASSERT_EQ(1u, finished.size());
    EXPECT_EQ(2, finished[0].integer);
    // The finish event has to be the last one the main window gets, since the controller ends the
    // import on it.
    EXPECT_EQ(finished[0].type, frame.events.back().type);

    EXPECT_FALSE(outcome->stopped);
    EXPECT_EQ(0, outcome->failedFiles);
    wxString title;
    EXPECT_EQ(wxT("Getting images from device has completed."), DeviceImportCompletionMessage(outcome.get(), title));
    EXPECT_EQ(wxT("Get Images Complete"), title);
}

TEST_F(DeviceWorkerTest, RemovesOnlyFilesCopiedAndEntered)
{
    AddPhotos(card, 3);
    WriteJpeg(card + wxT("/TINY.JPG"), 40, 30, 6);  // copied, too small to enter: stays on the card
    WriteBytes(card + wxT("/notes.txt"), 20000);
    DeviceImportJob job;
    job.mediaKinds = 1;
    job.folderMode = DeviceImportJob::FOLDER_OTHER;
    job.otherFolder = root + wxT("/import");
    job.removeFromDevice = true;
    wxFileName::Mkdir(job.otherFolder, 0700);
    auto outcome = Run(job);

    EXPECT_EQ((std::vector<wxString>{wxT("TINY.JPG"), wxT("notes.txt")}), VisibleFiles(card));
    EXPECT_EQ((std::vector<wxString>{wxT("IMG_0001.JPG"), wxT("IMG_0002.JPG"), wxT("IMG_0003.JPG"), wxT("TINY.JPG")}),
              VisibleFiles(job.otherFolder));
    ExpectNothingLost({job.otherFolder}, true);
    // TINY.JPG counts neither as a photo nor as a failure, so three photos and no failed file are
    // expected from four copies.
    EXPECT_EQ(3, outcome->photos);
    EXPECT_EQ(0, outcome->failedFiles);
}

TEST_F(DeviceWorkerTest, NameClashTakesTheNextFreeNameAndOverwritesNothing)
{
    AddPhotos(card, 1);
    const wxString target = root + wxT("/import");
    wxFileName::Mkdir(target, 0700);
    // The two files have different filler, so overwriting either one would show in the comparison
    // below.
    WriteBytes(target + wxT("/IMG_0001.JPG"), 12000, 'a');
    WriteBytes(target + wxT("/IMG_00011.JPG"), 12000, 'b');
    DeviceImportJob job;
    job.mediaKinds = 1;
    job.folderMode = DeviceImportJob::FOLDER_OTHER;
    job.otherFolder = target;
    job.removeFromDevice = true;
    Run(job);

    EXPECT_EQ(std::string(12000, 'a'), ReadAll(target + wxT("/IMG_0001.JPG")));
    EXPECT_EQ(std::string(12000, 'b'), ReadAll(target + wxT("/IMG_00011.JPG")));
    // A number is appended to the name until it is free: IMG_0001 and IMG_00011 are taken, so the
    // copy becomes IMG_00012.
    EXPECT_EQ(originals.begin()->second, ReadAll(target + wxT("/IMG_00012.JPG")));
    EXPECT_TRUE(database->HasPhotoFile(target + wxT("/IMG_00012.JPG")));
    // The database has to hold the name the copy really got, not the name it had on the card.
    EXPECT_FALSE(database->HasPhotoFile(target + wxT("/IMG_0001.JPG")));
    ExpectNothingLost({target}, true);
}

// Holds the worker inside its n-th copy until the test's stop request has been made, so the stop falls
// in the middle of a file.
class GatedDisk : public NodeDisk {
public:
    NodeFileHandle OpenFile(const wxString& path) override
    {
        // A path can be opened more than once, so only the first opening of each path counts. With
        // gateAt at 3 the worker stops at the third different file.
        if (opened.insert(path).second && static_cast<int>(opened.size()) == gateAt) {
            {
                // The flag is set under the lock that WaitForGate holds while testing it, so the
                // wake-up cannot be lost between its test and its wait.
                std::lock_guard<std::mutex> guard(lock);
                reached = true;
            }
            changed.notify_all();
            // This runs on the worker's own thread, where TestDestroy becomes true once a stop has
            // been requested. The file is then opened normally, so the copy goes on with the
            // request already pending.
            WaitUntil([] { return wxThread::This()->TestDestroy(); }, "the gated worker to be asked to stop");
        }
        return NodeDisk::OpenFile(path);
    }
    void WaitForGate()
    {
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before waiting, so it does not matter if the worker got to the
        // gate first.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [this] { return reached; }));
    }

    // Has to be set before the worker starts, as it is read on that thread without the lock.
    int gateAt = 3;
    std::set<wxString> opened;
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
};

TEST_F(DeviceWorkerTest, StopMidWayFinishesTheCurrentFileAndLeavesTheRest)
{
    AddPhotos(card, 6);
    GatedDisk gated;
    gated.SetRootFolder(card);
    const wxString target = root + wxT("/import");
    wxFileName::Mkdir(target, 0700);
    DeviceImportJob job;
    job.mediaKinds = 1;
    job.folderMode = DeviceImportJob::FOLDER_OTHER;
    job.otherFolder = target;
    job.removeFromDevice = true;
    job.sourceNode = &gated;

    // Run cannot be used here, because it returns only after the worker has ended and the stop has
    // to come in between. No progress target is set either, so the worker has to manage without
    // one.
    auto outcome = std::make_shared<DeviceImportOutcome>();
    auto* thread = new GetMediaFromDeviceThread();
    thread->SetJob(job);
    thread->SetMainWindow(&frame);
    thread->SetOutcome(outcome);
    ASSERT_TRUE(thread->Start());
    gated.WaitForGate();
    // The worker is held at the gate at this point, so the thread still exists and the request is
    // sure to arrive in the middle of a file.
    ThreadRegistry::Current()->DeleteThread(thread);
    WaitForWorkers();
    frame.Drain();

    EXPECT_TRUE(outcome->stopped);
    // Two files were done before the gate and the third is finished despite the stop, which leaves
    // three of the six on the card.
    EXPECT_EQ(3, outcome->photos);
    EXPECT_EQ(3u, VisibleFiles(target).size());
    EXPECT_EQ(3u, VisibleFiles(card).size());
    for (const wxString& name : VisibleFiles(target))
        EXPECT_TRUE(database->HasPhotoFile(target + wxT("/") + name)) << name;
    ExpectNothingLost({target}, true);
    // A stopped import posts its finish event too; without it the controller would go on waiting.
    EXPECT_EQ(1u, frame.Of(EVT_IMPORT_FINISHED).size());

    wxString title;
    const wxString text = DeviceImportCompletionMessage(outcome.get(), title);
    EXPECT_EQ(wxT("Get Images Stopped"), title);
    EXPECT_EQ(wxNOT_FOUND, text.Find(wxT("has completed")));
}

TEST_F(DeviceWorkerTest, ReloadsAfterEveryFifteenthFileAndAtFolderEnds)
{
    const wxString seed = root + wxT("/seed.jpg");
    WriteJpeg(seed, 160, 120, 3);
    // The forty files P00 to P39 have the same content, so each is imported for its name alone.
    // The seed lies outside the card and is not counted.
    for (int i = 0; i < 40; ++i)
        wxCopyFile(seed, card + wxString::Format(wxT("/P%02d.JPG"), i));
    DeviceImportJob job;
    job.mediaKinds = 1;
    job.folderMode = DeviceImportJob::FOLDER_OTHER;
    job.otherFolder = root + wxT("/import");
    wxFileName::Mkdir(job.otherFolder, 0700);
    Run(job);
    // After the 14th and 29th photo, at the end of the root folder, at the end of the import.
    EXPECT_EQ(4u, frame.Of(EVT_REFRESH_VIEW).size());
    EXPECT_EQ(40u, panel.Of(EVT_IMPORT_PROGRESS).size());
}

// Sources that misreport: a size other than what can be read, or data that differs when read again.
class MisreportingDisk : public NodeDisk {
public:
    int64_t FileSize(const wxString& path) override { return NodeDisk::FileSize(path) + sizeDelta; }
    // Only reads that return data are counted, and only when flipOnRead is set. From that read on,
    // the first byte of the buffer is changed; an exclusive or with a value other than zero cannot
    // leave it as it was.
    long ReadFile(NodeFileHandle file, void* buffer, long size) override
    {
        const long got = NodeDisk::ReadFile(file, buffer, size);
        if (got > 0 && flipOnRead > 0 && ++reads >= flipOnRead)
            static_cast<char*>(buffer)[0] ^= 0x55;
        return got;
    }
    // Added to the true size: 1 announces a byte more than can be read, and -1 a byte less.
    int64_t sizeDelta = 0;
    // Number of the first read to falsify, counted from 1; 0 leaves the data alone.
    int flipOnRead = 0;
    int reads = 0;
};

TEST_F(DeviceWorkerTest, CopyThatCannotBeVerifiedLeavesNoFile)
{
    AddPhotos(card, 1);
    const wxString source = originals.begin()->first;
    const wxString target = root + wxT("/import");
    wxFileName::Mkdir(target, 0700);
    struct Case {
        int64_t sizeDelta;
        int flipOnRead;
        bool verify;
        bool expected;
    } cases[] = {
        {0, 0, true, true},
        {1, 0, false, false},   // the source said more than it gave
        {-1, 0, false, false},
        {0, 2, true, false},    // the read-back differs from the copy
        {0, 2, false, true},    // without removal nothing reads it back
    };
    for (const Case& c : cases) {
        // A new device for each case, so that its read counter starts at 0 again.
        MisreportingDisk device;
        device.sizeDelta = c.sizeDelta;
        device.flipOnRead = c.flipOnRead;
        // Set anew for each case, and the copy is removed at the end of a pass, so that the folder
        // is empty when the next one starts.
        wxString destination = target + wxT("/copy.JPG");
        // The size passed is the one the device claims. With flipOnRead at 2 the copy itself gets
        // true data and only the read-back is falsified, so the result depends on whether
        // verification was asked for.
        const bool copied = GetMediaFromDeviceThread::CopyVerified(&device, source, device.FileSize(source),
                                                                   destination, c.verify);
        EXPECT_EQ(c.expected, copied) << c.sizeDelta << " " << c.flipOnRead;
        EXPECT_TRUE(HiddenFiles(target).empty());
        EXPECT_EQ(c.expected ? 1u : 0u, VisibleFiles(target).size());
        if (copied)
            wxRemoveFile(destination);
    }
    EXPECT_EQ(originals.begin()->second, ReadAll(source));
}

// A target disk that fills up during the import: a small tmpfs when this process may mount one, else a
// file-size limit on this process that makes large writes fail the same way.
class FullDisk {
public:
    // bytes: the room on the tmpfs; fileLimit: the largest file the size limit lets this process write.
    FullDisk(const wxString& folder, int64_t bytes, int64_t fileLimit) : folder(folder)
    {
        // The mount point has to exist before the mount.
        wxFileName::Mkdir(folder, 0700);
        const std::string options = "size=" + std::to_string(bytes);
        // Mounting needs privileges, so a failure here is an expected case that selects the size
        // limit instead.
        mounted = mount("tmpfs", folder.fn_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted) {
            getrlimit(RLIMIT_FSIZE, &saved);
            // By default SIGXFSZ ends the process; when it is ignored, a write beyond the limit
            // fails with an error the worker can handle.
            previous = signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = saved;
            // Only the soft limit is lowered, so an unprivileged process can raise it again.
            limit.rlim_cur = static_cast<rlim_t>(fileLimit);
            limited = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~FullDisk()
    {
        // The lazy unmount works even if something on the disk is still open.
        if (mounted)
            umount2(folder.fn_str(), MNT_DETACH);
        if (limited) {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, previous);
        }
    }
    // Lifts the size limit, which applies to the whole process and not just to the worker. A tmpfs
    // stays mounted, because the test still has to read the copies on it.
    void Release()
    {
        if (limited) {
            setrlimit(RLIMIT_FSIZE, &saved);
            limited = false;
        }
    }
    wxString folder;
    bool mounted = false;
    bool limited = false;
    struct rlimit saved {};
    void (*previous)(int) = SIG_DFL;
};

TEST_F(DeviceWorkerTest, FullTargetDiskFailsCleanly)
{
    AddPhotos(card, 4, 480, 360);
    // The photos differ in size, so the room is measured by the largest.
    int64_t largest = 0;
    for (const auto& entry : originals)
        largest = std::max<int64_t>(largest, static_cast<int64_t>(entry.second.size()));
    const wxString target = root + wxT("/small");
    // Room for two and a half photos, or (with a size limit) for none of them.
    FullDisk full(target, largest * 5 / 2, largest / 2);
    ASSERT_TRUE(full.mounted || full.limited) << "neither a tmpfs nor a file-size limit could be set";
    DeviceImportJob job;
    job.mediaKinds = 1;
    job.folderMode = DeviceImportJob::FOLDER_OTHER;
    job.otherFolder = target;
    job.removeFromDevice = true;
    auto outcome = Run(job);
    full.Release();

    EXPECT_GE(outcome->failedFiles, full.mounted ? 2 : 4);
    // Each photo ends either as entered or as failed, and the failed ones have to be still on the
    // card.
    EXPECT_EQ(4, outcome->photos + outcome->failedFiles);
    EXPECT_EQ(static_cast<size_t>(outcome->failedFiles), VisibleFiles(card).size());
    for (const wxString& name : VisibleFiles(target))
        EXPECT_TRUE(database->HasPhotoFile(target + wxT("/") + name)) << name;
    ExpectNothingLost({target}, true);
    wxString title;
    DeviceImportCompletionMessage(outcome.get(), title);
    EXPECT_EQ(wxT("Get Images Incomplete"), title);
}

TEST_F(DeviceWorkerTest, UnreadableDeviceIsNotReportedAsCompleted)
{
    // The folder does not exist, so there is nothing to scan. That must be told apart from a card
    // without pictures, and the finish event has to come all the same.
    disk->SetRootFolder(root + wxT("/not-there"));
    DeviceImportJob job;
    job.mediaKinds = 3;
    auto outcome = Run(job);
    EXPECT_TRUE(outcome->unreadable);
    EXPECT_EQ(1u, frame.Of(EVT_IMPORT_FINISHED).size());
    wxString title;
    DeviceImportCompletionMessage(outcome.get(), title);
    EXPECT_EQ(wxT("Get Images Failed"), title);
}

}  // namespace
