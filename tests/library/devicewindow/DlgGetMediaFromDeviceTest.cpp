/*
 * Drives the device import window by hand-made control events and checks its controls, its message
 * boxes, the job it fills and the events it reports. The fixture registers a media database with
 * one photo and one video album, then a disk and a CD; Open() writes a one-camera table before
 * building the window, so the device list reads 0 = disk, 1 = disc, 2 = camera. Tests change
 * controls with Select, Choose and Check, trigger a button with Press, then compare GetJob() and
 * TakeEvents(). A started import reports 1 and then 0, a cancelled or closed window 0 alone, and a
 * refused press nothing.
 */
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "../LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "app/common/CameraModels.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/DlgGetMediaFromDevice.h"
#include "library/NodeDB.h"
#include "library/NodeDisk.h"
#include "library/NodeRegistry.h"
#include "tests/ui/dialogs/DialogsTestSupport.h"

namespace {

// The window needs a GUI application object; the shared environment makes one when asked.
[[maybe_unused]] const int guiApp = setenv("VYN_TEST_GUI_APP", "1", 0);

using Dlg = DlgGetMediaFromDevice;

// Records the integers of the EVT_GET_MEDIA events it receives.
class GetMediaRecorder : public wxEvtHandler
{
public:
    // The handler is bound on the recorder itself, so it must stay alive for as long as events
    // addressed to it can be pending. Values are kept in order of arrival.
    GetMediaRecorder() { Bind(EVT_GET_MEDIA, [this](wxCommandEvent& event) { values.push_back(event.GetInt()); }); }
    std::vector<int> values;
};

// Deletes at once, whereas Destroy() on a top-level window puts the deletion off until pending
// events are handled. The window is therefore gone when its scope ends, before TearDown runs.
struct WindowDeleter {
    void operator()(Dlg* window) const { delete window; }
};
using Window = std::unique_ptr<Dlg, WindowDeleter>;

// The cast gives null both for an unknown id and for a control of another type, so a failure here
// can mean either. EXPECT is used because a gtest ASSERT cannot stand in a function that returns a
// value.
template <typename Control>
Control* Find(Dlg& window, int id)
{
    Control* control = dynamic_cast<Control*>(window.FindWindow(id));
    EXPECT_NE(nullptr, control) << "no control " << id;
    return control;
}

// Mode "wb" truncates, so each call replaces the whole table. A failed ASSERT leaves only this
// function, and the calling test goes on.
void WriteCameraTable(const char* text)
{
    wxFFile file(GetCameraModelTablePath(), wxT("wb"));
    ASSERT_TRUE(file.IsOpened());
    ASSERT_TRUE(file.Write(text, strlen(text)));
}

class DlgGetMediaFromDeviceTest : public ::testing::Test {
protected:
    // Registration order matters: the tests count on the disk being entry 0 and the disc entry 1.
    // The album names return as the preselected "Holiday" and "Clips".
    void SetUp() override
    {
        RemoveUserDatabase();
        RemoveCameraTable();
        database = new NodeDB();
        registry.AddNode(database);
        ASSERT_TRUE(database->CreatePhotoAlbum(wxT("Holiday")));
        ASSERT_TRUE(database->CreateVideoAlbum(wxT("Clips")));
        drive = AddDrive(new NodeDisk(), wxT("USB Disk"));
        disc = AddDrive(new NodeDataCD(), wxT("Photo CD"));
    }
    // The test's own windows are already destroyed here, while the fixture members still exist, so
    // events still queued for the recorder find it alive when they are drained.
    void TearDown() override
    {
        RemoveCameraTable();
        DrainEvents();
        TakeDatabaseMessages();
    }

    static void RemoveCameraTable()
    {
        if (wxFileName::FileExists(GetCameraModelTablePath()))
            wxRemoveFile(GetCameraModelTablePath());
    }

    // The name and root folder are set before the node is registered. The pointer is returned as
    // the base type, which is what the tests compare with the job's sourceNode.
    VynNode* AddDrive(NodeDisk* node, const wxString& name)
    {
        node->SetName(name);
        node->SetRootFolder(MakeTempFolder(wxT("drive")));
        registry.AddNode(node);
        return node;
    }

    // A window reporting to the recorder, with a camera that has an acquisition program.
    Window Open(VynNode* source = nullptr)
    {
        // No formatting is applied to this text, so the file really holds doubled percent signs.
        // In the job the marked part has become the program files folder, giving that folder plus
        // "/Orvelle/acquire".
        WriteCameraTable("[Model1]\nCameraDisplayName=Orvelle DC310\nCameraDriver=%%ProgramFiles%%/Orvelle/acquire\n");
        Window window(new Dlg(nullptr, source));
        // The window has no parent here, so the recorder is named as the receiver of its events.
        window->SetEventTarget(&events);
        return window;
    }

    // SetSelection() changes the list without sending an event, so the event a click would cause
    // is built and processed here. As a command event it climbs from the list to the window if the
    // list does not handle it.
    static void Select(Dlg& window, int index)
    {
        wxListBox* list = Find<wxListBox>(window, Dlg::kDeviceListId);
        list->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, Dlg::kDeviceListId);
        event.SetEventObject(list);
        event.SetInt(index);
        list->ProcessWindowEvent(event);
    }

    // SetValue(true) releases the other buttons of the group but sends no event; without the
    // hand-made one the window would not learn of the choice and its fields would stay as they
    // were.
    static void Choose(Dlg& window, int radioId)
    {
        wxRadioButton* radio = Find<wxRadioButton>(window, radioId);
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radioId);
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->ProcessWindowEvent(event);
    }

    // Sets the box silently, with no event for the window. The tests see the effect of a tick when
    // a button is pressed and the job is filled.
    static void Check(Dlg& window, int id, bool value) { Find<wxCheckBox>(window, id)->SetValue(value); }
    static bool IsChecked(Dlg& window, int id) { return Find<wxCheckBox>(window, id)->GetValue(); }
    // wxWidgets counts a window as enabled only if its parents are too, so this is the state the
    // user meets.
    static bool IsEnabled(Dlg& window, int id) { return window.FindWindow(id)->IsEnabled(); }

    // The click is sent to the window, not to the button, so it arrives whatever state the button
    // is in. The handler has finished when this returns, but events it posted wait until they are
    // drained.
    static void Press(Dlg& window, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(&window);
        window.ProcessWindowEvent(click);
    }

    // Draining first delivers what was posted; the swap then empties the recorder, so a second
    // call returns only what came later.
    std::vector<int> TakeEvents()
    {
        DrainEvents();
        std::vector<int> taken;
        taken.swap(events.values);
        return taken;
    }

    NodeRegistry registry;
    NodeDB* database = nullptr;
    VynNode* drive = nullptr;
    VynNode* disc = nullptr;
    GetMediaRecorder events;
};

}  // namespace

TEST_F(DlgGetMediaFromDeviceTest, ListsDrivesThenCameraModelsWithAProgram)
{
    // Model 1 has no program and is skipped; model 3 has no name, so model 4 is never read.
    WriteCameraTable("[Model1]\nCameraDisplayName=Orvelle DC310\nCameraDriver=\n"
                     "[Model2]\nCameraDisplayName=Orvelle DC520\nCameraDriver=/opt/orvelle/acquire $HOME\n"
                     "[Model3]\nCameraDriver=/opt/orvelle/other\n"
                     "[Model4]\nCameraDisplayName=Orvelle VX100\nCameraDriver=/opt/orvelle/vx\n");
    // Built directly and not through Open(), which would overwrite the table written above.
    Dlg window(nullptr, nullptr);
    EXPECT_EQ(wxT("Get Images from device"), window.GetTitle());
    EXPECT_EQ(wxT("DlgGetMediaFromDevice"), window.GetName());
    EXPECT_EQ(Dlg::kWindowId, window.GetId());
    EXPECT_EQ(wxSize(640, 570), window.GetMinSize());
    EXPECT_TRUE(window.HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_TRUE(window.HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_TRUE(window.HasDevices());

    wxListBox* list = Find<wxListBox>(window, Dlg::kDeviceListId);
    ASSERT_EQ(3u, list->GetCount());
    // Expected order: both drives, then the one usable camera. Four table sections thus add a
    // single entry, for a total of 3.
    const struct {
        wxString name;
        int32_t kind;
        VynNode* source;
        wxString program;
    } expected[] = {
        {wxT("USB Disk"), DeviceItemData::KIND_DRIVE, drive, wxT("")},
        {wxT("Photo CD"), DeviceItemData::KIND_DRIVE, disc, wxT("")},
        {wxT("Orvelle DC520"), DeviceItemData::KIND_CAMERA, nullptr, wxT("/opt/orvelle/acquire $HOME")},
    };
    for (unsigned int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].name, list->GetString(i));
        // The cast is unchecked and relies on the list holding only DeviceItemData objects; the
        // assertion after it catches just an entry without data.
        auto* data = static_cast<DeviceItemData*>(list->GetClientObject(i));
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(expected[i].kind, data->kind);
        EXPECT_EQ(expected[i].source, data->sourceNode);
        EXPECT_EQ(expected[i].program, data->GetDriverProgram());
    }
    // With no source node given, the first entry is chosen.
    EXPECT_EQ(0, list->GetSelection());
}

TEST_F(DlgGetMediaFromDeviceTest, SelectsTheShownDriveAndFindsNoDeviceWithoutDrivesOrPrograms)
{
    {
        // The disc was registered second, hence index 1. The inner scope destroys this window
        // before the nodes it lists are removed.
        Window window = Open(disc);
        EXPECT_EQ(1, Find<wxListBox>(*window, Dlg::kDeviceListId)->GetSelection());
        // The read-only disc keeps its files.
        EXPECT_FALSE(window->FindWindow(Dlg::kRemoveFromDeviceId)->IsShown());
    }
    {
        // The database itself is no device; a camera.txt without programs adds none.
        registry.RemoveNode(drive);
        registry.RemoveNode(disc);
        WriteCameraTable("[Model1]\nCameraDisplayName=Orvelle DC310\nCameraDriver=\n");
        // Must exist before the window is built, as it is to show that an empty device list raises
        // no message during construction.
        MessageBoxRecorder boxes;
        Dlg window(nullptr, database);
        EXPECT_FALSE(window.HasDevices());
        EXPECT_EQ(0u, Find<wxListBox>(window, Dlg::kDeviceListId)->GetCount());
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

TEST_F(DlgGetMediaFromDeviceTest, DeviceKindDecidesKindsDateFolderAndRemoval)
{
    Window window = Open();
    // Both settings differ from what a camera allows, so selecting the camera below has something
    // to override.
    Check(*window, Dlg::kGetVideosId, false);
    Choose(*window, Dlg::kDateFolderId);

    Select(*window, 2);  // the camera
    EXPECT_TRUE(IsChecked(*window, Dlg::kGetPhotosId));
    EXPECT_TRUE(IsChecked(*window, Dlg::kGetVideosId));
    // A camera takes both kinds into the standard folder: the boxes are forced on and locked, and
    // the date folder choice falls back.
    for (int id : {Dlg::kGetPhotosId, Dlg::kGetVideosId, Dlg::kDateFolderId})
        EXPECT_FALSE(IsEnabled(*window, id)) << id;
    EXPECT_TRUE(Find<wxRadioButton>(*window, Dlg::kStandardFolderId)->GetValue());
    EXPECT_TRUE(window->FindWindow(Dlg::kRemoveFromDeviceId)->IsShown());

    Check(*window, Dlg::kGetPhotosId, true);
    Select(*window, 1);  // the disc
    for (int id : {Dlg::kGetPhotosId, Dlg::kGetVideosId, Dlg::kDateFolderId})
        EXPECT_TRUE(IsEnabled(*window, id)) << id;
    EXPECT_TRUE(IsChecked(*window, Dlg::kGetPhotosId));
    EXPECT_TRUE(IsChecked(*window, Dlg::kGetVideosId));
    EXPECT_FALSE(window->FindWindow(Dlg::kRemoveFromDeviceId)->IsShown());

    Select(*window, 0);  // the writable drive
    EXPECT_TRUE(window->FindWindow(Dlg::kRemoveFromDeviceId)->IsShown());

    // A removal ticked for the drive is not asked of the disc.
    Check(*window, Dlg::kRemoveFromDeviceId, true);
    // The tick made for the drive is still set when the disc is selected, so the job must come out
    // without removal because of the device, not because the box is empty.
    Select(*window, 1);
    Press(*window, Dlg::kGetImagesId);
    EXPECT_EQ((std::vector<int>{1, 0}), TakeEvents());
    EXPECT_EQ(disc, window->GetJob().sourceNode);
    EXPECT_FALSE(window->GetJob().removeFromDevice);
}

TEST_F(DlgGetMediaFromDeviceTest, RadioButtonsEnableTheirFields)
{
    Window window = Open();
    const int folderField = Dlg::kOtherFolderFieldId;
    const int albumName = Dlg::kNewAlbumNameId;
    const int photoChoice = Dlg::kPhotoAlbumChoiceId;
    const int videoChoice = Dlg::kVideoAlbumChoiceId;
    // Initially the standard folder and no album: every field is off.
    for (int id : {folderField, albumName, photoChoice, videoChoice})
        EXPECT_FALSE(IsEnabled(*window, id)) << id;

    // The rows run in order on one window, each starting from the state the last one left. That is
    // why the other-folder row appears twice: it enables the folder field again, so that the
    // standard-folder row has something to switch off. A row names only the fields of its own
    // radio group.
    const struct {
        int radio;
        std::vector<int> enabled;
        std::vector<int> disabled;
    } cases[] = {
        {Dlg::kOtherFolderId, {folderField}, {}},
        {Dlg::kDateFolderId, {}, {folderField}},
        {Dlg::kOtherFolderId, {folderField}, {}},
        {Dlg::kStandardFolderId, {}, {folderField}},
        {Dlg::kNewAlbumId, {albumName}, {photoChoice, videoChoice}},
        {Dlg::kExistingAlbumId, {photoChoice, videoChoice}, {albumName}},
        {Dlg::kNoAlbumId, {}, {albumName, photoChoice, videoChoice}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        Choose(*window, c.radio);
        for (int id : c.enabled)
            EXPECT_TRUE(IsEnabled(*window, id)) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(IsEnabled(*window, id)) << id;
    }
    // The existing albums of the media database are offered, the first one chosen.
    EXPECT_EQ(wxT("Holiday"), Find<wxChoice>(*window, photoChoice)->GetStringSelection());
    EXPECT_EQ(wxT("Clips"), Find<wxChoice>(*window, videoChoice)->GetStringSelection());
}

TEST_F(DlgGetMediaFromDeviceTest, RefusedChoicesShowTheirMessageAndStartNothing)
{
    const wxString folder = MakeTempFolder(wxT("target"));
    const wxString file = folder + wxT("/photo.jpg");
    WriteBytes(file, 16);
    // Each row makes one bad choice. An existing file and a missing path get the same message,
    // since neither is a folder. The lambdas hold folder and file by reference, which works
    // because both outlive the table.
    const struct {
        std::function<void(Dlg&)> set;
        wxString message;
    } cases[] = {
        {[](Dlg& w) { Choose(w, Dlg::kOtherFolderId); }, wxT("Missing folder name")},
        {[&](Dlg& w) {
             Choose(w, Dlg::kOtherFolderId);
             Find<wxTextCtrl>(w, Dlg::kOtherFolderFieldId)->ChangeValue(file);
         },
         wxT("Folder does not exist")},
        {[&](Dlg& w) {
             Choose(w, Dlg::kOtherFolderId);
             Find<wxTextCtrl>(w, Dlg::kOtherFolderFieldId)->ChangeValue(folder + wxT("/missing"));
         },
         wxT("Folder does not exist")},
        {[](Dlg& w) { Choose(w, Dlg::kNewAlbumId); }, wxT("Missing album name")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new window for each row keeps one bad choice from affecting the next.
        Window window = Open();
        c.set(*window);
        MessageBoxRecorder boxes;
        Press(*window, Dlg::kGetImagesId);
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(c.message, boxes.boxes[0].message);
        EXPECT_EQ(wxT("Message"), boxes.boxes[0].title);
        // Not even the closing 0 is reported, so the receiver does not take a refusal for the end
        // of the window.
        EXPECT_TRUE(TakeEvents().empty());
    }
}

TEST_F(DlgGetMediaFromDeviceTest, ARefusedPressCanBeCorrectedAndPressedAgain)
{
    Window window = Open();
    // Shown as modal so that the refused press can be seen to leave the window open and blocking,
    // and the accepted one to lift the block.
    window->ShowAsModal();
    Choose(*window, Dlg::kNewAlbumId);
    MessageBoxRecorder boxes;
    Press(*window, Dlg::kGetImagesId);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(window->IsMadeModal());

    Find<wxTextCtrl>(*window, Dlg::kNewAlbumNameId)->ChangeValue(wxT("Trip"));
    Check(*window, Dlg::kGetVideosId, false);
    Press(*window, Dlg::kGetImagesId);
    // Still 1, the message of the first press: the second press added none.
    EXPECT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ((std::vector<int>{1, 0}), TakeEvents());
    const DeviceImportJob& job = window->GetJob();
    EXPECT_EQ(DeviceImportJob::KIND_PHOTOS, job.mediaKinds);
    EXPECT_EQ(DeviceImportJob::ALBUM_NEW, job.albumMode);
    // The one typed name serves both album kinds, even though only photos are asked for.
    EXPECT_EQ(wxT("Trip"), job.photoAlbumName);
    EXPECT_EQ(wxT("Trip"), job.videoAlbumName);
    EXPECT_FALSE(window->IsMadeModal());
}

TEST_F(DlgGetMediaFromDeviceTest, GetImagesFillsTheJobFromTheControls)
{
    const wxString folder = MakeTempFolder(wxT("target"));
    // With drive set, the job must name the fixture's disk and no program; otherwise it must have
    // no node and carry the camera's program. The kinds add up as bits: 1 photos, 2 videos, 3
    // both, 0 neither.
    struct Expected {
        int32_t mediaKinds;
        int32_t folderMode;
        wxString otherFolder;
        int32_t albumMode;
        wxString photoAlbum;
        wxString videoAlbum;
        bool drive;
        bool remove;
    };
    const int32_t standard = DeviceImportJob::FOLDER_STANDARD;
    const int32_t noAlbum = DeviceImportJob::ALBUM_NONE;
    const struct {
        const char* name;
        std::function<void(Dlg&)> set;
        Expected expected;
    } cases[] = {
        {"defaults", [](Dlg&) {}, {3, standard, wxT(""), noAlbum, wxT(""), wxT(""), true, false}},
        {"photos into another folder",
         [&](Dlg& w) {
             Check(w, Dlg::kGetVideosId, false);
             Choose(w, Dlg::kOtherFolderId);
             Find<wxTextCtrl>(w, Dlg::kOtherFolderFieldId)->ChangeValue(folder);
         },
         {1, DeviceImportJob::FOLDER_OTHER, folder, noAlbum, wxT(""), wxT(""), true, false}},
        {"videos per date, removed",
         [](Dlg& w) {
             Check(w, Dlg::kGetPhotosId, false);
             Choose(w, Dlg::kDateFolderId);
             Check(w, Dlg::kRemoveFromDeviceId, true);
         },
         {2, DeviceImportJob::FOLDER_PER_DATE, wxT(""), noAlbum, wxT(""), wxT(""), true, true}},
        {"no kind at all",
         [](Dlg& w) {
             // Unticking both kinds is not refused: the job carries 0 and the events are still 1
             // and 0.
             Check(w, Dlg::kGetPhotosId, false);
             Check(w, Dlg::kGetVideosId, false);
         },
         {0, standard, wxT(""), noAlbum, wxT(""), wxT(""), true, false}},
        {"existing albums",
         [](Dlg& w) { Choose(w, Dlg::kExistingAlbumId); },
         {3, standard, wxT(""), DeviceImportJob::ALBUM_EXISTING, wxT("Holiday"), wxT("Clips"), true, false}},
        {"a new album typed, then no album chosen",
         [](Dlg& w) {
             // The name stays in its field but must not reach the job, since the album mode
             // decides whether it is used.
             Choose(w, Dlg::kNewAlbumId);
             Find<wxTextCtrl>(w, Dlg::kNewAlbumNameId)->ChangeValue(wxT("Trip"));
             Choose(w, Dlg::kNoAlbumId);
         },
         {3, standard, wxT(""), noAlbum, wxT(""), wxT(""), true, false}},
        {"camera after a drive's options",
         [&](Dlg& w) {
             // These two settings are made for the drive and must not survive the change to the
             // camera: kinds return to 3 and the folder to standard. Removal is ticked after the
             // change and does count.
             Choose(w, Dlg::kDateFolderId);
             Check(w, Dlg::kGetVideosId, false);
             Select(w, 2);
             Check(w, Dlg::kRemoveFromDeviceId, true);
         },
         {3, standard, wxT(""), noAlbum, wxT(""), wxT(""), false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window = Open();
        c.set(*window);
        // Created after the row's settings, so only messages caused by the press are counted.
        MessageBoxRecorder boxes;
        Press(*window, Dlg::kGetImagesId);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ((std::vector<int>{1, 0}), TakeEvents());
        const DeviceImportJob& job = window->GetJob();
        const Expected& e = c.expected;
        EXPECT_EQ(e.mediaKinds, job.mediaKinds);
        EXPECT_EQ(e.folderMode, job.folderMode);
        EXPECT_EQ(e.otherFolder, job.otherFolder);
        EXPECT_EQ(e.albumMode, job.albumMode);
        EXPECT_EQ(e.photoAlbum, job.photoAlbumName);
        EXPECT_EQ(e.videoAlbum, job.videoAlbumName);
        EXPECT_EQ(e.remove, job.removeFromDevice);
        EXPECT_EQ(0, job.photosImported);
        EXPECT_EQ(0, job.videosImported);
        if (e.drive) {
            EXPECT_EQ(drive, job.sourceNode);
            EXPECT_TRUE(job.GetDriverProgram().empty());
        } else {
            EXPECT_EQ(nullptr, job.sourceNode);
            EXPECT_EQ(GetProgramFilesFolder() + wxT("/Orvelle/acquire"), job.GetDriverProgram());
        }
    }
}

TEST_F(DlgGetMediaFromDeviceTest, ARemovedDriveIsReportedAndStartsNothing)
{
    Window window = Open();
    // Selected while the disc is still registered; the recorder below starts later and counts only
    // what follows the removal.
    Select(*window, 1);
    registry.RemoveNode(disc);
    MessageBoxRecorder boxes;
    // Selecting the entry again gives the first message and the press the second, hence two boxes
    // in all.
    Select(*window, 1);
    Press(*window, Dlg::kGetImagesId);
    ASSERT_EQ(2u, boxes.boxes.size());
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(wxT("Device has been removed"), box.message);
        EXPECT_EQ(wxT("Message"), box.title);
    }
    EXPECT_TRUE(TakeEvents().empty());
    // The entry stays; another device still works.
    EXPECT_EQ(3u, Find<wxListBox>(*window, Dlg::kDeviceListId)->GetCount());
    // Entry 0 is still the disk because the list was not shortened.
    Select(*window, 0);
    Press(*window, Dlg::kGetImagesId);
    EXPECT_EQ((std::vector<int>{1, 0}), TakeEvents());
    EXPECT_EQ(drive, window->GetJob().sourceNode);
}

TEST_F(DlgGetMediaFromDeviceTest, ClosingPostsZeroOnceToTheParentAndEnablesTheOtherWindows)
{
    for (const bool useCancel : {true, false}) {
        SCOPED_TRACE(useCancel ? "Cancel" : "close box");
        wxFrame parent(nullptr, wxID_ANY, wxT("main"));
        parent.Show();
        std::vector<int> received;
        // No event target is set in this test, so the events go to the parent frame.
        parent.Bind(EVT_GET_MEDIA, [&](wxCommandEvent& event) { received.push_back(event.GetInt()); });
        Window window(new Dlg(&parent, nullptr));
        ASSERT_TRUE(window->HasDevices());
        window->ShowAsModal();
        // Modal here means that the other windows are disabled while this one stays usable.
        EXPECT_FALSE(parent.IsEnabled());
        EXPECT_TRUE(window->IsEnabled());
        if (useCancel)
            Press(*window, Dlg::kCancelId);
        else
            window->Close();
        window->Close();  // a second request before the main frame answered
        // Pressing after the close request must start nothing: three requests in a row give a
        // single 0 and no 1.
        Press(*window, Dlg::kGetImagesId);
        DrainEvents();
        EXPECT_EQ(std::vector<int>{0}, received);
        EXPECT_TRUE(parent.IsEnabled());
        EXPECT_FALSE(window->IsMadeModal());
        // The window has to go before its parent, because a wxWindow destroys the children it
        // still has and this pointer would be left dangling.
        window.reset();
    }
}

namespace {

// Answers the folder chooser with Cancel and remembers how it was made.
class DirDialogRecorder : public wxModalDialogHook
{
public:
    DirDialogRecorder() { Register(); }
    ~DirDialogRecorder() override { Unregister(); }
    wxString title;

protected:
    // In wxWidgets, a value other than wxID_NONE keeps the dialog from being shown and becomes the
    // result of ShowModal(), so the test cannot block. This holds for every modal dialog while the
    // hook is registered; only a folder chooser updates the title.
    int Enter(wxDialog* dialog) override
    {
        if (auto* chooser = dynamic_cast<wxDirDialogBase*>(dialog))
            title = chooser->GetMessage();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

TEST_F(DlgGetMediaFromDeviceTest, BrowseCancelledKeepsTheTypedFolder)
{
    Window window = Open();
    Choose(*window, Dlg::kOtherFolderId);
    wxTextCtrl* field = Find<wxTextCtrl>(*window, Dlg::kOtherFolderFieldId);
    // ChangeValue() sets the text without a text event, unlike SetValue().
    field->ChangeValue(wxT("/typed"));
    DirDialogRecorder chooser;
    Press(*window, Dlg::kBrowseId);
    EXPECT_EQ(wxT("Choose Folder"), chooser.title);
    EXPECT_EQ(wxT("/typed"), field->GetValue());
}
