// The transfer status window of a Flickr source under a real display, sending to the Flickr peer: the
// grid's rows and status cells, start, a failed item, stop during an upload without a frozen window,
// the locked first row, close and reopen during a run, the drop check, and the last row deleted.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/radiobut.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "app/common/NetworkUtils.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/DlgUploadMedia.h"
#include "sharing/NodeTransferStatusDlg.h"
#include "sharing/TransferDlgDropTarget.h"
#include "sharing/WebSession.h"
#include "sharing/XferGrid.h"
#include "sharing/flickr/NodeFlickr.h"
#include "tests/peers/FlickrPeer.h"
#include "tests/sharing/FlickrSettings.h"
#include "tests/sharing/WizardDriving.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PumpUntil.h"

namespace {

// Initialised before main() runs, so the environment is registered before the tests start; the
// value itself is not read.
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup = StrictToolkitSetup("transfer_window_tests");
    setup.privateFolders = {{"HOME", ""}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}};
    setup.graphicsFolder = [] { return wxString(wxT("../bin")); };
    setup.threadRegistry = true;
    setup.eventLoop = true;
    setup.afterInit = [] {
        NetworkSettings settings;
        // The peers serve HTTPS on the loopback address with their own certificate authority,
        // which the client has to be told about or the connections would be refused.
        settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
        settings.connectTimeoutSeconds = 5;
        settings.stallTimeoutSeconds = 5;
        SetNetworkSettings(settings);
        // ShowTransferStatus() gets its window from this maker, which is why Window() below can
        // cast the result to NodeTransferStatusDlg.
        TransferStatusWindow::SetMaker([](VynNode* node) { return new NodeTransferStatusDlg(node); });
        return true;
    };
    return setup;
}());

const char kKey[] = "feedfacefeedface";
const char kSecret[] = "0011223344";

class TransferWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The set must exist before LoadPhotoAlbums() below, which signs in and reads the sets; a
        // set added later is not known to this source.
        peer.AddSet({"77", "Trip", "1", {}});
        // Fetches the sign-in address directly, in place of a user opening the page in a browser.
        NodeInternet::SetLoginPageShower(
            [](NodeInternet*, const wxString& address) { FetchUrl(address.utf8_string(), 1 << 20); });
        NodeInternet::SetMessageShower([](const wxString&, const wxString&) {});
        flickr.SetName(wxT("Flickr"));
        // A fatal failure here makes GoogleTest skip the test body, but TearDown() still runs.
        ASSERT_TRUE(flickr.LoadPhotoAlbums());
    }
    void TearDown() override
    {
        // The order matters: the held upload is released first so the worker can finish, then the
        // transfer is stopped, then the events it left are handled while the source and the two
        // hooks are still in place.
        peer.HoldUploads(false);
        flickr.StopTransfer();
        Pump();
        NodeInternet::SetLoginPageShower(nullptr);
        NodeInternet::SetMessageShower(nullptr);
    }

    // Writes send1.jpg, send2.jpg and so on, with widths 41, 42 and up so that the pictures
    // differ. The caller owns the list and keeps it while it is in use.
    std::unique_ptr<ContentItemList> Photos(int count)
    {
        auto items = std::make_unique<ContentItemList>(&disk);
        for (int i = 1; i <= count; ++i) {
            const std::string path = std::string(GuiTestRoot().utf8_str()) + "/send" + std::to_string(i) + ".jpg";
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before a photo refers to it.
            std::ofstream(path, std::ios::binary) << MakeJpeg(40 + i, 30);
            auto* photo = new CIPhoto(wxString::FromUTF8(path));
            photo->targetAlbum = wxT("Trip");
            items->AddUnique(photo, true);
        }
        return items;
    }

    // Three photos queued and started in the window, the first one's upload held at the peer.
    void StartHeldRun(NodeTransferStatusDlg*& window, std::unique_ptr<ContentItemList>& items)
    {
        // Holding begins before anything is queued, or the first upload could be over before the
        // hold took effect. The results go out through parameters because ASSERT macros need a
        // function returning void; callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop when
        // it fails.
        peer.HoldUploads(true);
        window = Window();
        ASSERT_NE(window, nullptr);
        items = Photos(3);
        ASSERT_TRUE(flickr.QueueTransfer(items.get(), true));
        // Once this returns the worker is inside the upload of row 0, and stays there until
        // HoldUploads(false). The source signed in during SetUp(), so the worker does not need
        // this thread for that.
        ASSERT_TRUE(peer.WaitForHeldUpload());
        Pump();
    }

    // Asks the source to show its window first, so after a close this opens a new one. The result
    // is null if there is no window or it is of another type.
    NodeTransferStatusDlg* Window()
    {
        flickr.ShowTransferStatus();
        return dynamic_cast<NodeTransferStatusDlg*>(CurrentWindow());
    }
    TransferStatusWindow* CurrentWindow() { return windowOf(flickr); }
    static TransferStatusWindow* windowOf(NodeFlickr& node);

    // Column 3 is the status cell, read as text here and as the animation flag below. Column 1,
    // which the tests read directly, is the name without its extension, such as send1.
    static wxString Status(XferGrid* grid, int row) { return grid->GetTable()->GetValue(row, 3); }
    static bool Animated(XferGrid* grid, int row) { return grid->GetTable()->GetValueAsBool(row, 3); }

    // Members are initialised in the order declared: the peer, the settings that need its address,
    // then the source that reads them. Destruction runs backwards, so the source goes before the
    // disk and the peer.
    FlickrPeer peer {kKey, kSecret};
    // The source reads its settings when it is made.
    const bool configured = (ConfigureFlickr(peer, kKey, kSecret), true);
    NodeDisk disk;
    NodeFlickr flickr;
};

// The source keeps its window in a protected field; a derived view reads it.
struct WindowReader : NodeFlickr {
    static TransferStatusWindow* Of(NodeFlickr& node) { return static_cast<WindowReader&>(node).transferStatusWindow; }
};
// Defined outside the class because WindowReader has to be complete before its member can be
// called.
TransferStatusWindow* TransferWindowTest::windowOf(NodeFlickr& node) { return WindowReader::Of(node); }

}  // namespace

TEST_F(TransferWindowTest, IdleQueueWaitsForStartAndAFailedItemStaysMarked)
{
    peer.FailUpload(2);
    NodeTransferStatusDlg* window = Window();
    ASSERT_NE(window, nullptr);
    XferGrid* grid = window->GetGrid();
    EXPECT_FALSE(grid->IsShown());
    EXPECT_EQ(window->GetFrame()->GetTitle(), wxT("Flickr"));

    auto items = Photos(3);
    // The false queues the items without starting a run; true, as in StartHeldRun(), starts one at
    // once.
    ASSERT_TRUE(flickr.QueueTransfer(items.get(), false));
    Pump();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    EXPECT_TRUE(grid->IsShown());
    EXPECT_EQ(grid->GetTable()->GetValue(0, 1), wxT("send1"));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Status(grid, row), wxT("Waiting"));
        EXPECT_FALSE(Animated(grid, row));
    }
    EXPECT_EQ(window->GetButtonText(), wxT("Start Transfer"));
    // A worker the queueing wrongly started runs from this window's first look, and its first upload
    // reaches the loopback peer well within the rest of it. Ended early by either.
    constexpr std::chrono::milliseconds kUnaskedStartWindow {300};
    // The result is ignored since running out of time is the expected outcome; the two checks that
    // follow decide.
    testwait::PollUntil([&] { return flickr.IsTransferThreadRunning() || !peer.Uploads().empty(); }, PumpAndRest,
        kUnaskedStartWindow);
    EXPECT_FALSE(flickr.IsTransferThreadRunning());
    EXPECT_TRUE(peer.Uploads().empty());

    ClickButton(window->GetFrame(), NodeTransferStatusDlg::kStartStopId);
    EXPECT_EQ(window->GetButtonText(), wxT("Stop Transfer"));
    ASSERT_TRUE(PumpUntil([&] { return !flickr.IsTransferThreadRunning(); }, "the Flickr transfer to end"));
    // The worker may have posted its last status events just before it ended, so they are handled
    // before the grid is read.
    Pump();

    const auto uploads = peer.Uploads();
    // The refused second upload is not counted: send1 and send3 make 2, and send2 is the single
    // row left.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].title, "send3.jpg");
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(grid->GetTable()->GetValue(0, 1), wxT("send2"));
    EXPECT_EQ(Status(grid, 0), wxT("Failed"));
    EXPECT_FALSE(Animated(grid, 0));
}

// The Delete key goes the way of the Delete button, whatever the grid last heard of the run (a sign-in
// starts a new run without telling it): the row being sent is not taken away under the worker; the
// transfer stops after it, and no other item is dropped for it.
TEST_F(TransferWindowTest, DeleteKeyOnTheRowBeingSentStopsLikeTheButton)
{
    NodeTransferStatusDlg* window = nullptr;
    std::unique_ptr<ContentItemList> items;
    ASSERT_NO_FATAL_FAILURE(StartHeldRun(window, items));
    XferGrid* grid = window->GetGrid();
    // Gives the grid the outdated state on purpose: it believes nothing is running while the
    // worker is inside an upload.
    grid->SetRunning(false);
    grid->ClearSelection();
    grid->SelectRow(0);
    // The event is built by hand and processed directly, so the test needs no keyboard focus and
    // the effect is there when ProcessEvent() returns. wxKeyEvent takes no key code in this
    // constructor, so the field is set afterwards.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    key.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(key);
    EXPECT_TRUE(window->IsStopping());
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 3u) << "nothing is taken from under the worker";

    peer.HoldUploads(false);
    ASSERT_TRUE(PumpUntil([&] { return !window->IsStopping(); }, "the window to stop its transfer"));
    // Of the three queued items only the one in progress is sent. The assertion is fatal because
    // the next line reads element 0.
    ASSERT_EQ(peer.Uploads().size(), 1u);
    EXPECT_EQ(peer.Uploads()[0].title, "send1.jpg");
    ContentItemList* queue = flickr.GetTransferQueue();
    for (size_t i = 0; i < queue->GetCount(); ++i)
        EXPECT_NE(queue->GetItem(static_cast<long>(i))->path.AfterLast('/'), wxT("send1.jpg"));
    EXPECT_GE(queue->GetCount(), 1u);
}

TEST_F(TransferWindowTest, StopDuringAnUploadKeepsTheWindowAnsweringAndTheRestQueued)
{
    NodeTransferStatusDlg* window = nullptr;
    std::unique_ptr<ContentItemList> items;
    ASSERT_NO_FATAL_FAILURE(StartHeldRun(window, items));
    XferGrid* grid = window->GetGrid();
    grid->StartAnimation();

    // Only the row being sent animates; it cannot be deleted while it is sent, the others can.
    EXPECT_TRUE(Animated(grid, 0));
    EXPECT_EQ(Status(grid, 1), wxT("Waiting"));
    EXPECT_FALSE(Animated(grid, 1));
    grid->SelectRow(0);
    // Row 0 is the item being sent, so the whole call is refused and the row count stays at 3.
    EXPECT_FALSE(grid->DeleteSelectedItems());
    EXPECT_EQ(grid->GetNumberRows(), 3);

    const auto before = std::chrono::steady_clock::now();
    ClickButton(window->GetFrame(), NodeTransferStatusDlg::kStartStopId);
    // The upload is still held at this point, so a click that waited for the worker on the GUI
    // thread would not return in time. Stopping is only requested here and completes later through
    // events.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_TRUE(window->IsStopping());
    {
        // Records message boxes within this block, so the notice does not wait for a user.
        MessageBoxRecorder boxes;
        window->GetFrame()->Close();
        Pump();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].message, wxT("Please wait while stopping transfer"));
    }
    // The close was refused: the source still has the same window while the stop is under way.
    EXPECT_EQ(CurrentWindow(), window);

    peer.HoldUploads(false);
    ASSERT_TRUE(PumpUntil([&] { return !window->IsStopping(); }, "the window to stop its transfer"));
    EXPECT_EQ(peer.Uploads().size(), 1u);
    // The upload in progress was allowed to finish and left the queue, so 2 of the 3 items remain
    // for a later run.
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 2u);
    EXPECT_EQ(window->GetButtonText(), wxT("Start Transfer"));
    Pump();
    EXPECT_EQ(grid->GetNumberRows(), 2);
    // Stopped, the first row may go.
    grid->ClearSelection();
    grid->SelectRow(0);
    EXPECT_TRUE(grid->DeleteSelectedItems());
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 1u);
}

TEST_F(TransferWindowTest, ClosedDuringARunTheTransferGoesOnAndReopensWithTheQueue)
{
    peer.HoldUploads(true);
    ASSERT_NE(Window(), nullptr);
    auto items = Photos(3);
    ASSERT_TRUE(flickr.QueueTransfer(items.get(), true));
    ASSERT_TRUE(peer.WaitForHeldUpload());
    Window()->GetFrame()->Close();
    // The close takes effect as events are handled, so the test pumps until the source has dropped
    // its window.
    ASSERT_TRUE(PumpUntil([&] { return CurrentWindow() == nullptr; }, "the transfer window to close"));
    EXPECT_TRUE(flickr.HasPendingTransfers());

    NodeTransferStatusDlg* reopened = Window();
    ASSERT_NE(reopened, nullptr);
    // The new window takes its state from the source: a run is under way, and all 3 items are
    // listed because the held one leaves the queue only after its upload.
    EXPECT_EQ(reopened->GetButtonText(), wxT("Stop Transfer"));
    EXPECT_EQ(reopened->GetGrid()->GetNumberRows(), 3);
    EXPECT_TRUE(reopened->GetGrid()->IsShown());

    peer.HoldUploads(false);
    ASSERT_TRUE(PumpUntil([&] { return !flickr.IsTransferThreadRunning(); }, "the Flickr transfer to end"));
    Pump();
    EXPECT_EQ(peer.Uploads().size(), 3u);
    EXPECT_EQ(reopened->GetGrid()->GetNumberRows(), 0);
    EXPECT_FALSE(reopened->GetGrid()->IsShown());
    EXPECT_EQ(reopened->GetButtonText(), wxT("Start Transfer"));
}

// A source removed while its window shows: the frame lives on until idle time and still paints, but
// reaches neither the source nor the window object any more. The source's memory is scribbled over as
// a reuse would, so painting under its old lock or reading its queue fails here at once.
TEST_F(TransferWindowTest, SourceRemovedWhileItsWindowShowsLeavesTheFrameNothingOfIt)
{
    // Raw storage lets the test end the source's life and still own the bytes it lay in. An
    // unsigned char array has no alignment of its own to suit the object, hence the alignas.
    alignas(NodeFlickr) unsigned char storage[sizeof(NodeFlickr)];
    auto* source = new (storage) NodeFlickr;
    source->SetName(wxT("Gone"));
    source->ShowTransferStatus();
    auto* window = dynamic_cast<NodeTransferStatusDlg*>(windowOf(*source));
    ASSERT_NE(window, nullptr);
    wxFrame* frame = window->GetFrame();
    XferGrid* grid = window->GetGrid();
    auto items = Photos(2);
    // Queued without a start, so no worker is running when the source is destroyed below.
    ASSERT_TRUE(source->QueueTransfer(items.get(), false));
    frame->Raise();
    Pump();
    ASSERT_EQ(grid->GetNumberRows(), 2);

    // Called explicitly because the object was made by placement new in local storage; delete must
    // not be used on it.
    source->~NodeFlickr();
    std::memset(storage, 0xa5, sizeof storage);
    // Destroying a wxFrame is put off until idle time, and until then it is in this list. The
    // check is fatal because the lines below use the frame, which would be gone otherwise.
    ASSERT_TRUE(wxPendingDelete.Member(frame));
    EXPECT_EQ(grid->GetNumberRows(), 0);
    // A window with no pushed handler is its own event handler, so equality shows that the handler
    // put on the grid's window has been taken off.
    EXPECT_EQ(grid->GetGridWindow()->GetEventHandler(), grid->GetGridWindow());
    EXPECT_EQ(frame->GetDropTarget(), nullptr);
    wxSizeEvent resized(wxSize(300, 200), frame->GetId());
    resized.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(resized);
    // The resize above was handled on the spot, whereas this event waits in the queue until
    // Pump(), covering a status notice that arrives after the source has gone.
    wxQueueEvent(frame, new wxCommandEvent(EVT_TRANSFER_STATUS, NodeTransferStatusDlg::kFrameId));
    frame->Refresh();
    // Refresh() only marks the frame for painting; Update() has it painted now, before Pump() lets
    // the frame be deleted.
    frame->Update();
    Pump();
    // The pointer is only compared with the list entries here, as the frame itself has been
    // deleted by now.
    EXPECT_FALSE(wxPendingDelete.Member(frame));
}

TEST_F(TransferWindowTest, DropCheckRefusesVideosOfWebSourcesAndMediaTheTargetDoesNotTake)
{
    ContentItemList fromDisk(&disk);
    ContentItemList fromWeb(&flickr);
    // Returns the list's address so that a list can be filled inside the table of cases.
    auto add = [](ContentItemList& list, ContentItem* item) {
        list.AddUnique(item, true);
        return &list;
    };
    struct Case {
        const char* what;
        ContentItemList* items;
        VynNode* target;
        bool passes;
    };
    ContentItemList empty(&disk);
    const Case cases[] = {
        {"empty", &empty, &flickr, true},
        {"disk photo", add(fromDisk, new CIPhoto(wxT("/tmp/a.jpg"))), &flickr, true},
        {"web video", add(fromWeb, new CIVideo(wxT("https://example.org/v"))), &disk, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferDlgDropTarget::CanTransfer(c.items, c.target), c.passes) << c.what;

    ContentItemList diskVideo(&disk);
    add(diskVideo, new CIVideo(wxT("/tmp/b.avi")));
    // A video from disk passes, so the refusal above depends on where the video comes from and not
    // on its being a video.
    EXPECT_TRUE(TransferDlgDropTarget::CanTransfer(&diskVideo, &flickr));
    ContentItemList other(&disk);
    CIPhoto* odd = new CIPhoto(wxT("/tmp/c.doc"));
    // The object is still a CIPhoto, so the refusal below shows that the check goes by mediaType
    // and not by class.
    odd->mediaType = MEDIA_OTHER;
    add(other, odd);
    EXPECT_FALSE(TransferDlgDropTarget::CanTransfer(&other, &flickr));

    // A refused drop tells the user and queues nothing; an accepted one made while idle waits.
    MessageBoxRecorder boxes;
    EXPECT_FALSE(TransferDlgDropTarget::TakeItems(&fromWeb, &disk));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message, wxT("Cannot transfer the selected files to target"));
    EXPECT_EQ(boxes.boxes[0].title, wxT("Message"));
    // Null rather than empty: the refused drop did not even make a queue for the target.
    EXPECT_EQ(disk.GetTransferQueue(), nullptr);
    EXPECT_TRUE(TransferDlgDropTarget::TakeItems(&fromDisk, &flickr));
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 1u);
    EXPECT_FALSE(flickr.IsTransferThreadRunning());
}

TEST_F(TransferWindowTest, LastRowDeletedHidesTheGridAndTitlesDoNotSort)
{
    NodeTransferStatusDlg* window = Window();
    ASSERT_NE(window, nullptr);
    XferGrid* grid = window->GetGrid();
    auto items = Photos(2);
    ASSERT_TRUE(flickr.QueueTransfer(items.get(), false));
    Pump();
    ASSERT_EQ(grid->GetNumberRows(), 2);

    const wxString first = grid->GetTable()->GetValue(0, 1);
    for (int col = 0; col < 4; ++col) {
        EXPECT_FALSE(grid->GetContentTable()->IsSortable(col));
        // Sorting is also asked for directly, which must leave the rows as they are even though no
        // title click is involved.
        grid->SortByColumn(col, true);
    }
    EXPECT_EQ(grid->GetTable()->GetValue(0, 1), first);

    int notices = 0;
    // A handler bound later is tried first, so this one sees the event before the window's own.
    // Without Skip() the event would end here and the window would not learn that its rows are
    // gone.
    window->GetFrame()->Bind(EVT_TRANSFER_STATUS, [&](wxCommandEvent& event) {
        ++notices;
        event.Skip();
    });
    grid->SelectAll();
    EXPECT_TRUE(grid->DeleteSelectedItems());
    Pump();
    // Two rows deleted together give one notice, not one for each row.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 0u);
    EXPECT_FALSE(grid->IsShown());
}

TEST_F(TransferWindowTest, UploadWizardSendsThePhotosIntoTheChosenSet)
{
    peer.AddSet({"78", "b", "1", {}});
    peer.AddSet({"79", "A", "1", {}});
    peer.AddSet({"80", "a", "1", {}});
    NodeFlickr fresh;  // lists the sets added above
    fresh.SetName(wxT("Flickr"));
    auto* parent = new NoticeFrame();
    auto items = Photos(3);
    auto* wizard = new DlgUploadMedia(parent, items.get(), &fresh, wxT("wiz_logo_flickr.png"), wxT("Upload to Flickr"),
        wxString(), wxT("Terms of the service."));
    ASSERT_TRUE(wizard->IsReady());
    wizard->Show();
    EXPECT_EQ(wizard->GetTitle(), wxT("Upload to Flickr (3 photos)"));
    wxChoice* albums = wizard->GetAlbumChoice();
    // Trip from SetUp() and the three sets added here. The order goes by character value with
    // capitals before small letters, which gives A, Trip, a, b.
    ASSERT_EQ(albums->GetCount(), 4u);
    EXPECT_EQ(albums->GetString(0), wxT("A"));
    EXPECT_EQ(albums->GetString(1), wxT("Trip"));
    EXPECT_EQ(albums->GetString(2), wxT("a"));
    EXPECT_EQ(albums->GetString(3), wxT("b"));
    EXPECT_FALSE(albums->IsEnabled());
    // Flickr makes sets only with a first photo: no new album here.
    EXPECT_FALSE(wizard->FindWindow(DlgUploadMedia::kNewAlbumId)->IsEnabled());

    // A second wizard while one is open is not made.
    {
        // Made on the stack, so it is gone at the end of the block while the first wizard stays
        // open and usable.
        DlgUploadMedia second(
            parent, items.get(), &fresh, wxT("wiz_logo_flickr.png"), wxT("Upload to Flickr"), wxString(), wxString());
        EXPECT_FALSE(second.IsReady());
    }

    Choose(wizard, DlgUploadMedia::kExistingAlbumId);
    EXPECT_TRUE(albums->IsEnabled());
    albums->SetStringSelection(wxT("Trip"));
    ClickButton(wizard, DlgUploadMedia::kUploadId);
    // The order of the two notices is part of the check: the first carries 1 and the source, the
    // second 0 and no source.
    ASSERT_TRUE(PumpUntil([&] { return parent->notices.size() == 2; }, "both of the wizard's closing notices"));
    EXPECT_EQ(parent->notices[0], std::make_pair(1, static_cast<void*>(&fresh)));
    EXPECT_EQ(parent->notices[1], std::make_pair(0, static_cast<void*>(nullptr)));
    ASSERT_TRUE(PumpUntil([&] { return peer.SetPhotos("77").size() == 3; }, "three photos in the new set"));
    // The source is local to this test, so its worker has to end before the test returns.
    ASSERT_TRUE(PumpUntil([&] { return !fresh.IsTransferThreadRunning(); }, "the new source's transfer to end"));
    EXPECT_NE(windowOf(fresh), nullptr);
    // Destroy() only schedules the deletion; the Pump() after it carries it out.
    parent->Destroy();
    Pump();
}

TEST_F(TransferWindowTest, UploadWizardWithNoAlbumKeepsTheItemsAlbum)
{
    auto* parent = new NoticeFrame();
    auto items = Photos(2);
    // Clears the album of the second photo, while the first keeps the Trip that Photos() gave it.
    items->GetItem(1)->targetAlbum = wxString();
    auto* wizard = new DlgUploadMedia(
        parent, items.get(), &flickr, wxT("wiz_logo_flickr.png"), wxT("Upload to Flickr"), wxString(), wxString());
    ASSERT_TRUE(wizard->IsReady());
    wizard->Show();
    // Selects Trip in the list without choosing the existing-album option, so the selection must
    // not count. If it did, both photos would land in set 77.
    wizard->GetAlbumChoice()->SetSelection(0);
    ClickButton(wizard, DlgUploadMedia::kUploadId);
    // The upload count can reach 2 while the worker is still busy with the sets, so the wait also
    // asks for its end before set 77 is read.
    ASSERT_TRUE(PumpUntil(
        [&] { return peer.Uploads().size() == 2 && !flickr.IsTransferThreadRunning(); }, "two uploads to Flickr"));
    // The first kept its set, the second went without one.
    EXPECT_EQ(peer.SetPhotos("77").size(), 1u);
    parent->Destroy();
    Pump();
}
