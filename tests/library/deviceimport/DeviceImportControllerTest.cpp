#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <wx/filename.h>

#include "app/common/ProgramEvents.h"

#include "DeviceImportFixture.h"
#include "app/AppController.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DeviceImportJob.h"
#include "library/FileTimes.h"
#include "library/GetMediaFromDeviceThread.h"
#include "library/LibraryEvents.h"
#include "library/NodeDB.h"
#include "library/NodeDisk.h"
#include "tests/library/LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

namespace {

// One message box the controller wanted to show, kept in the order the boxes came.
struct Box {
    wxString text;
    wxString title;
};

class DeviceImportControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both calls come before the NodeDB is created, so that a test does not begin with entries
        // or messages from the one before it.
        RemoveUserDatabase();
        TakeDatabaseMessages();
        root = MakeTempFolder(wxT("controller"));
        camera = root + wxT("/camera");
        // The spaces and double quotes are deliberate: this path is passed to the program as an
        // argument, and the tests check that it arrives as one unbroken string.
        target = root + wxT("/My \"Camera\" Pictures");
        wxFileName::Mkdir(camera, 0700);
        wxFileName::Mkdir(target, 0700);
        SetUserMediaFolders(root + wxT("/Pictures"), root + wxT("/Videos"));
        controller = std::make_unique<AppController>();
        // The tests do not delete this node; the raw pointer is kept to ask it what the import
        // entered.
        database = new NodeDB();
        controller->GetSources().AddNode(database);
        // The hook captures this fixture, so it has to be taken out again before the fixture goes.
        SetDeviceImportBoxHook([this](const wxString& text, const wxString& title) { boxes.push_back({text, title}); });
        // The main frame's part: the end of a device import goes back to the controller.
        frame.Bind(EVT_IMPORT_FINISHED, [this](wxCommandEvent& event) {
            // Only a finish event carrying 2, the value a device import posts, reaches the
            // controller; other values are ignored here.
            if (event.GetInt() == 2)
                controller->OnGetMediaFinished();
        });
        SetTopWindowOverride(&frame);
    }

    void TearDown() override
    {
        // The override and the hook refer to members of this fixture, so both are cleared first,
        // before the controller and those members are destroyed.
        SetTopWindowOverride(nullptr);
        SetDeviceImportBoxHook(nullptr);
        controller.reset();
    }

    // Builds a job that has a driver program and no sourceNode, which makes the controller run the
    // program instead of reading a drive.
    DeviceImportJob CameraJob(const wxString& program, bool remove)
    {
        DeviceImportJob job;
        // Kind 1 is photos and kind 2 is videos, so 3 asks for both.
        job.mediaKinds = 3;
        job.folderMode = DeviceImportJob::FOLDER_OTHER;
        job.otherFolder = target;
        job.removeFromDevice = remove;
        job.SetDriverProgram(program);
        return job;
    }

    // The condition itself drains the events: the finish event sits in this thread's queue, and
    // without draining it the controller would not learn that the worker has ended and the wait
    // would run out.
    void WaitUntilFinished()
    {
        WaitUntil(
            [&] {
                DrainEvents();
                return controller->GetDeviceThread() == nullptr;
            },
            "the device import to finish");
    }

    wxString root, camera, target;
    std::unique_ptr<AppController> controller;
    NodeDB* database = nullptr;
    wxEvtHandler frame;
    std::vector<Box> boxes;
};

// Exit codes that end the import before any worker: the box each one shows (none for other negatives).
TEST_F(DeviceImportControllerTest, ProgramEndingWithoutFilesStartsNoWorker)
{
    // An exit status keeps only the low eight bits, so 255 stands for -1 and 254 for -2. A null
    // title means that no box is expected.
    struct Case {
        int exitStatus;
        const char* title;
    } cases[] = {{0, "No Photos"}, {255, "No Camera Found"}, {254, nullptr}};
    for (const Case& c : cases) {
        boxes.clear();
        // The camera folder is empty here, so the script copies nothing and the exit status alone
        // decides the result. Script and argument file are rewritten for each case.
        const wxString program = WriteAcquisitionScript(root, root + wxT("/args"), camera, c.exitStatus);
        // No wait follows: the checks rely on the program having run to its end when this call
        // returns.
        controller->StartDeviceImport(CameraJob(program, false));
        EXPECT_EQ(nullptr, controller->GetDeviceThread()) << c.exitStatus;
        if (c.title) {
            // Ends the test here when no box came, because boxes[0] is read next.
            ASSERT_EQ(1u, boxes.size()) << c.exitStatus;
            EXPECT_EQ(wxString(c.title), boxes[0].title);
            if (c.exitStatus == 255) {
                EXPECT_EQ(wxT("No Camera found plugged into the USB drive of your Computer.\n\n"
                              "Please plug in Camera and try again."),
                          boxes[0].text);
            }
        } else {
            EXPECT_TRUE(boxes.empty()) << c.exitStatus;
        }
        // A single line equal to the target shows two things: the quotes and spaces did not split
        // the path, and no -d was passed.
        EXPECT_EQ(std::vector<std::string>{target.ToStdString()}, ReadLines(root + wxT("/args")));
    }
}

// A program that cannot be started must not be mistaken for one that ran and reported no camera,
// so it has its own title and text.
TEST_F(DeviceImportControllerTest, MissingProgramSaysSoInsteadOfNoCamera)
{
    controller->StartDeviceImport(CameraJob(root + wxT("/no-such-program"), false));
    EXPECT_EQ(nullptr, controller->GetDeviceThread());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(wxT("Get Images Failed"), boxes[0].title);
    EXPECT_NE(wxNOT_FOUND, boxes[0].text.Find(wxT("could not be started")));
}

TEST_F(DeviceImportControllerTest, SavedFilesAreEnteredWhereTheProgramLeftThem)
{
    WriteJpeg(camera + wxT("/IMG_0001.JPG"), 160, 120, 5);
    WriteJpeg(camera + wxT("/IMG_0002.JPG"), 40, 30, 6);  // small, but the program's files are not size-checked
    // Confirms that the picture really is under 10240 bytes; otherwise its entry in the database
    // would not show that the size check was left out.
    ASSERT_LT(GetFileLength(camera + wxT("/IMG_0002.JPG")), 10240);
    ASSERT_TRUE(WriteVideoClip(camera + wxT("/MOV_0001.avi"), 160, 120, 10, 10));
    WriteBytes(camera + wxT("/readme.txt"), 100);
    // The run that keeps the files comes first, because the run with -d empties the camera folder
    // and would leave nothing to copy.
    for (bool remove : {false, true}) {
        boxes.clear();
        // Unlike 0, 254 and 255 above, an exit status of 3 leads to a worker that enters the
        // files.
        const wxString program = WriteAcquisitionScript(root, root + wxT("/args"), camera, 3);
        DeviceImportJob job = CameraJob(program, remove);
        job.SetAlbum(DeviceImportJob::ALBUM_NEW, wxT("Camera"), wxT("Camera"));
        controller->StartDeviceImport(job);
        // This test drains no events between the start and this check, so even a very quick worker
        // still has its finish event waiting.
        ASSERT_NE(nullptr, controller->GetDeviceThread());
        WaitUntilFinished();

        // The order matters to the script: it takes its first argument as the target and looks for
        // -d in the second.
        std::vector<std::string> expectedArgs{target.ToStdString()};
        if (remove)
            expectedArgs.push_back("-d");
        EXPECT_EQ(expectedArgs, ReadLines(root + wxT("/args")));
        EXPECT_TRUE(database->HasPhotoFile(target + wxT("/IMG_0001.JPG")));
        EXPECT_TRUE(database->HasPhotoFile(target + wxT("/IMG_0002.JPG")));
        EXPECT_TRUE(database->HasVideoFile(target + wxT("/MOV_0001.avi")));
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(wxT("Get Images Complete"), boxes[0].title);
        EXPECT_EQ(wxT("Getting images from device has completed."), boxes[0].text);
    }
    // Removal on the camera is the program's business: it got -d and did it.
    EXPECT_TRUE(VisibleFiles(camera).empty());
}

// With sourceNode set no program is involved; the worker copies from the card folder itself and
// reports with the same box as a program import.
TEST_F(DeviceImportControllerTest, DriveImportEndsWithTheCompletionBox)
{
    const wxString card = root + wxT("/card");
    wxFileName::Mkdir(card, 0700);
    WriteJpeg(card + wxT("/IMG_0001.JPG"), 160, 120, 8);
    auto* drive = new NodeDisk();
    drive->SetRootFolder(card);
    controller->GetSources().AddNode(drive);
    DeviceImportJob job;
    job.mediaKinds = 3;
    job.folderMode = DeviceImportJob::FOLDER_OTHER;
    job.otherFolder = target;
    job.sourceNode = drive;
    controller->StartDeviceImport(job);
    ASSERT_NE(nullptr, controller->GetDeviceThread());
    // A second request while the first runs is ignored.
    GetMediaFromDeviceThread* running = controller->GetDeviceThread();
    controller->StartDeviceImport(job);
    EXPECT_EQ(running, controller->GetDeviceThread());
    WaitUntilFinished();
    EXPECT_TRUE(database->HasPhotoFile(target + wxT("/IMG_0001.JPG")));
    // IMG_00011.JPG is IMG_0001 with a 1 appended, the name a second copy of the photo would get.
    // Its absence shows that the second request copied nothing.
    EXPECT_FALSE(database->HasPhotoFile(target + wxT("/IMG_00011.JPG")));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(wxT("Get Images Complete"), boxes[0].title);
}

// The drive's own list, already shown once, loses exactly the files the import took off the drive.
TEST_F(DeviceImportControllerTest, DriveListLosesTheFilesRemovedFromTheDrive)
{
    for (bool remove : {false, true}) {
        // Each pass has its own card folder and drive node, so the second pass does not inherit
        // files or lists from the first.
        const wxString card = root + (remove ? wxT("/card-remove") : wxT("/card-keep"));
        wxFileName::Mkdir(card, 0700);
        for (int i = 1; i <= 3; ++i)
            WriteJpeg(card + wxString::Format(wxT("/IMG_%04d.JPG"), i), 160, 120, 20 + i);
        auto* drive = new NodeDisk();
        drive->SetRootFolder(card);
        controller->GetSources().AddNode(drive);
        ContentItemList* photos = drive->LoadItems(MEDIA_PHOTO, nullptr, true);
        ASSERT_NE(nullptr, photos);
        // The list is filled while the scan runs, so the import may start only after the scan has
        // ended; otherwise the counts below would mix scanning with removal.
        ASSERT_TRUE(WaitUntil([&] { return !drive->IsScanning(); }, "the card's scan to end"));
        ASSERT_EQ(3u, photos->GetCount());

        DeviceImportJob job;
        job.mediaKinds = 3;
        job.folderMode = DeviceImportJob::FOLDER_OTHER;
        // Separate target folders keep the equal file names of the two passes from clashing, so
        // IMG_0002.JPG keeps its name in both.
        job.otherFolder = target + (remove ? wxT("/removed") : wxT("/kept"));
        wxFileName::Mkdir(job.otherFolder, 0700);
        job.sourceNode = drive;
        job.removeFromDevice = remove;
        controller->StartDeviceImport(job);
        WaitUntilFinished();

        EXPECT_EQ(remove ? 0u : 3u, VisibleFiles(card).size()) << remove;
        EXPECT_EQ(remove ? 0u : 3u, photos->GetCount()) << remove;
        // The same list object has to be still in place: entries are taken out of it, and it is
        // not replaced by a newly loaded list.
        EXPECT_EQ(photos, drive->GetItemList(MEDIA_PHOTO));
        EXPECT_TRUE(database->HasPhotoFile(job.otherFolder + wxT("/IMG_0002.JPG"))) << remove;
    }
}

}  // namespace
