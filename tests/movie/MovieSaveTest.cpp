// "Save Movie to PC" and what the movie maker keeps of a project: files dropped from outside the library
// come back after a reopen, the movie is written on a worker behind a progress window whose Cancel leaves
// no file, the project is saved before the render, the movie gets the extension of what it is and joins
// the library, and the panels show the values the project holds.
#include <gtest/gtest.h>
#include <memory>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/wxsqlite3.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBVideoTable.h"
#include "library/MediaDatabase.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/MovieMaker.h"
#include "movie/MovieMakerThumbnailStrip.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/movie/MovieTestMedia.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PumpUntil.h"
#include "ui/ProgressDialog.h"
#include "ui/wxTrnspStaticText.h"

namespace {

// Each test runs on a database of its own, while the photo and clip in folder are made once and
// shared by the whole suite. The usual course is StoreProject to put rows in, Open to have a
// window load them, and then checks on the window, the rows and the files on disk.
class MovieSaveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Assigned here and not at its definition, because the path is built from the test root,
        // which is asked for at run time.
        folder = MovieMediaFolder() + wxT("/save");
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        WriteFlatPhoto(folder + wxT("/red.jpg"), 320, 240, wxColour(200, 40, 40));
        // Four seconds at 10 pictures per second, which is the length the clip panel test gives as
        // Out="4".
        ASSERT_TRUE(WriteSecondsClip(folder + wxT("/clip.avi"), 160, 120, 4, 10, true));
    }
    void SetUp() override
    {
        // The probe serves only to learn where the user's database lies. The file has to go before
        // NodeDB is made, or rows of the previous test would still be there, and StoreProject
        // counts on project ID 1 being free.
        MediaDatabase probe;
        probe.Prepare();
        if (wxFileName::FileExists(probe.GetUserPath()))
            wxRemoveFile(probe.GetUserPath());
        library = new NodeDB();
        registry.AddNode(library);
        // The result is dropped on purpose: this empties the list, so that messages from before
        // the test are not taken for its own.
        TakeMovieDatabaseMessages();
    }
    void TearDown() override
    {
        // The windows go first, while the library and the registry are still alive.
        windows.reset();
    }

    MovieMaker* Open() { return windows->Open(); }
    void Close(MovieMaker* window) { windows->Close(window); }
    // The library's own connection, so the tests read and write the very database that the library
    // works on.
    wxSQLite3Database* Sql() { return library->GetMediaDatabase()->GetConnection(); }
    // A project of the given size whose frames are the rows given, as the window stores them.
    void StoreProject(int width, int height, const wxString& frames = wxString())
    {
        // The project's ID is fixed at 1, so the rows passed in frames must carry ProjectID 1 as
        // well. They are value tuples separated by commas, in the column order of the second
        // statement. In the tests' rows Type 1 goes with a photo, 2 with a video, 3 with a text
        // and 4 with a transition. With no frames given the project is stored empty.
        Sql()->ExecuteUpdate(wxString::Format(
            wxT("INSERT INTO MMProjects (ID, Name, DimensionX, DimensionY, BGColor) VALUES (1, 'Trip', %d, %d, ")
            wxT("'rgb(250, 200, 0)')"),
            width, height));
        if (!frames.empty())
            Sql()->ExecuteUpdate(wxT("INSERT INTO MMFrames (ProjectID, Position, Type, Properties, UniqueItemID) ")
                                 wxT("VALUES ") + frames);
    }
    int FrameRows()
    {
        // Transitions are rows too: two photos with a transition after each count as 4.
        return Sql()->ExecuteScalar(wxT("SELECT COUNT(*) FROM MMFrames WHERE ProjectID = 1"));
    }
    // Files dragged from the file manager or a card: items of no library row.
    static void DropFiles(MovieMaker* window, std::initializer_list<wxString> paths)
    {
        // The kind of item follows from the ending alone: ".avi" in lower case makes a video,
        // anything else a photo.
        ContentItemList list;
        for (const wxString& path : paths) {
            ContentItem* item = path.EndsWith(wxT(".avi")) ? static_cast<ContentItem*>(new CIVideo(path))
                                                            : static_cast<ContentItem*>(new CIPhoto(path));
            list.AddUnique(item, false);
        }
        // The drop point lies 20 pixels to the right of the last slot, or at x = 20 when the strip
        // is empty, so the files land behind the frames already there. SlotRect counts from the
        // start of the strip's content, so the point is converted to where it shows at the present
        // scroll position.
        MovieMakerThumbnailStrip* strip = window->GetStrip();
        const int count = strip->GetItems() ? strip->GetItems()->GetCount() : 0;
        const int right = count > 0 ? strip->SlotRect(count - 1).GetRight() : 0;
        EXPECT_TRUE(strip->DropMedia(&list, strip->CalcScrolledPosition(wxPoint(right + 20, 40))));
        DrainGuiEvents();
    }
    static wxString FrameFiles(MovieMaker* window)
    {
        // Transitions are left out and each name is closed by a semicolon, as in
        // "outside.jpg;outside.avi;". A frame with an empty path would add a bare semicolon, so it
        // still shows in the comparison.
        wxString text;
        MMFrameList* frames = window->GetProject()->frames;
        for (int i = 0; i < frames->GetCount(); ++i)
            if (frames->Item(i)->type != MM_TRANSITION)
                text += wxFileName(frames->Item(i)->GetFilePath()).GetFullName() + wxT(";");
        return text;
    }
    static bool WaitForRender(MovieMaker* window)
    {
        // True means only that no render is running any more, whether it finished, failed or was
        // cancelled. What became of the movie has to be checked separately.
        return PumpUntil([&] { return !window->IsRenderingMovie(); }, "the movie render to end", testwait::kLongWorkLimit);
    }

    NodeRegistry registry;
    NodeDB* library = nullptr;
    // Declared after the registry, so it would also be destroyed before it if TearDown had not
    // emptied it already.
    std::unique_ptr<MovieMakerWindows> windows = std::make_unique<MovieMakerWindows>();
    static wxString folder;
};

wxString MovieSaveTest::folder;

}  // namespace

TEST_F(MovieSaveTest, FilesDroppedFromOutsideTheLibraryComeBackAfterAReopen)
{
    const wxString photo = folder + wxT("/outside.jpg");
    const wxString clip = folder + wxT("/outside.avi");
    WriteFlatPhoto(photo, 320, 240, wxColour(40, 40, 200));
    ASSERT_TRUE(WriteSecondsClip(clip, 160, 120, 3, 10, true));
    StoreProject(640, 480);
    MessageBoxRecorder boxes(wxID_OK);
    MovieMaker* window = Open();
    ASSERT_TRUE(window->GetProject());
    DropFiles(window, {photo, clip});
    ASSERT_EQ(FrameFiles(window), wxT("outside.jpg;outside.avi;"));
    Close(window);

    window = Open();
    ASSERT_TRUE(window->GetProject());
    // This is a new window, so the names can only come from what was stored. The test makes no
    // explicit save between the drop and the close.
    EXPECT_EQ(FrameFiles(window), wxT("outside.jpg;outside.avi;")) << "the dropped files were lost on reopening";
    const wxString movie = folder + wxT("/outside-movie.avi");
    ASSERT_TRUE(window->SaveMovieTo(movie));
    ASSERT_TRUE(WaitForRender(window));
    // 5 s photo, 3 s clip.
    EXPECT_EQ(ProbePictureCount(movie), 8 * 25);
    // Second 2 falls within the photo's 5 s, so its blue is expected. The tolerance of 16 leaves
    // room for the losses of JPEG and video encoding.
    EXPECT_TRUE(Near(MiddleColour(MovieFrameAt(movie, 2)), wxColour(40, 40, 200), 16));
    Close(window);
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << box.title.utf8_string() << ": " << box.message.utf8_string();
    // Emptied because the next part expects a message box, and only boxes up to here count as
    // failures.
    boxes.boxes.clear();

    // A frame whose file has gone is named in the message, and no movie is begun.
    ASSERT_TRUE(wxRenameFile(photo, photo + wxT(".away")));
    window = Open();
    // Whatever the opening itself reported is dropped, so the last box below comes from
    // SaveMovieTo.
    boxes.boxes.clear();
    const wxString second = folder + wxT("/outside-second.avi");
    EXPECT_FALSE(window->SaveMovieTo(second));
    EXPECT_FALSE(window->IsRenderingMovie());
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().message, wxT("Could not get information about a media file\n") + photo);
    EXPECT_FALSE(wxFileName::FileExists(second));
    // The folder is shared by the suite, so the photo gets its name back.
    wxRenameFile(photo + wxT(".away"), photo);
}

// The number in the message counts from 1 and skips transitions. The text at position 0 is frame
// 1, the transition at position 1 is not counted, and the photo at position 2 is frame 2. That
// photo has neither a Path nor a library row, as ID 4711 does not exist in the fresh database.
TEST_F(MovieSaveTest, AFrameWithoutAFileIsNamedByItsNumber)
{
    // The photo row behind the second frame is gone from the library.
    StoreProject(640, 480,
                 wxString::Format(wxT("(1, 0, 3, '<text Duration=\"2\">A</text>', 0), (1, 1, 4, '<transition/>', 0), ")
                                  wxT("(1, 2, 1, '<photo Duration=\"2\"/>', 4711), (1, 3, 4, '<transition/>', 0)")));
    MessageBoxRecorder boxes(wxID_OK);
    MovieMaker* window = Open();
    ASSERT_TRUE(window->GetProject());
    boxes.boxes.clear();
    EXPECT_FALSE(window->SaveMovieTo(folder + wxT("/numbered.avi")));
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().message,
              wxT("Could not get information about a media file\n")
              wxT("Frame 2 has no file: its photo or video is no longer in the library."));
}

TEST_F(MovieSaveTest, TheMovieIsWrittenBehindAProgressWindowWhoseCancelLeavesNoFile)
{
    // Long enough at full HD that the render is still running when the test presses Cancel.
    StoreProject(1920, 1080,
                 wxT("(1, 0, 1, '<photo Duration=\"20\"/>', 0), (1, 1, 4, '<transition/>', 0), ")
                 wxT("(1, 2, 1, '<photo Duration=\"20\"/>', 0), (1, 3, 4, '<transition/>', 0)"));
    // The frames' photos, by path (from outside the library).
    for (int position : {0, 2})
        Sql()->ExecuteUpdate(wxString::Format(
            wxT("UPDATE MMFrames SET Properties = '<photo Duration=\"20\" Path=\"%s\"/>' WHERE Position = %d"),
            folder + wxT("/red.jpg"), position));
    MessageBoxRecorder boxes(wxID_OK);
    MovieMaker* window = Open();
    ASSERT_TRUE(window->GetProject());
    ASSERT_EQ(window->GetProject()->frames->GetCount(), 4);
    // An edit not yet saved: a text slide.
    wxCommandEvent add(wxEVT_BUTTON, MM_ADD_TEXT_ID);
    // The button's event is handed straight to the window. The slide then exists only in memory:
    // the window counts as modified while the table still holds 4 rows.
    window->GetEventHandler()->ProcessEvent(add);
    DrainGuiEvents();
    ASSERT_TRUE(window->IsModified());
    ASSERT_EQ(FrameRows(), 4);

    // The window goes on living: a timer keeps firing while the movie is written.
    int ticks = 0;
    // Timer events arrive through the event loop, so ticks grows only while the main thread is
    // free to handle them. The timer is declared after ticks, which its handler holds by
    // reference, and is therefore destroyed first.
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);
    // Given without an extension, so that ".avi" has to be added. For that reason both names are
    // checked after the cancel.
    const wxString movie = folder + wxT("/cancelled");
    // The call returns once the render has begun. The checks that follow look at the state during
    // the render and must come before the wait for its end.
    ASSERT_TRUE(window->SaveMovieTo(movie));
    EXPECT_EQ(window->GetMoviePath(), movie + wxT(".avi"));
    // Saved before the render begins.
    EXPECT_EQ(FrameRows(), 6);
    EXPECT_FALSE(window->IsModified());
    ProgressDialog* progress = window->GetRenderProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsShown());
    EXPECT_FALSE(window->IsEnabled()) << "the project may not change under the render";
    // Read before the test pumps events again, so the first text still stands. The wait below then
    // takes any other text as progress.
    EXPECT_EQ(progress->GetMessageText()->GetLabel(), wxT("Writing the movie... 0 %"));
    ASSERT_TRUE(PumpUntil([&] { return progress->GetMessageText()->GetLabel() != wxT("Writing the movie... 0 %"); },
                          "the render to pass 1 %"));
    EXPECT_TRUE(window->IsRenderingMovie());
    EXPECT_TRUE(wxFileName::FileExists(movie + wxT(".avi"))) << "the movie is being written";
    // Counted from here, so ticks from before the render got going do not help. At least 4 more
    // are needed, about 80 ms at one every 20 ms.
    const int ticksBefore = ticks;
    EXPECT_TRUE(PumpUntil([&] { return ticks > ticksBefore + 3; }, "the timer to fire during the render"));
    // The Cancel goes to the progress window as its button would send it. The progress pointer is
    // good only up to here: once the render has ended, GetRenderProgress gives null.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(progress);
    progress->GetEventHandler()->ProcessEvent(cancel);
    ASSERT_TRUE(WaitForRender(window));
    timer.Stop();
    EXPECT_EQ(window->GetRenderProgress(), nullptr);
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_FALSE(wxFileName::FileExists(movie + wxT(".avi"))) << "a cancelled render left its file";
    EXPECT_FALSE(wxFileName::FileExists(movie));
    EXPECT_FALSE(library->HasVideoFile(movie + wxT(".avi")));
    // The cancel takes back the movie but not the save made before it.
    EXPECT_EQ(FrameRows(), 6);
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << box.title.utf8_string() << ": " << box.message.utf8_string();
}

TEST_F(MovieSaveTest, TheFinishedMovieHasTheExtensionOfWhatItIsAndJoinsTheLibrary)
{
    StoreProject(480, 320,
                 wxString::Format(wxT("(1, 0, 1, '<photo Duration=\"1\" Path=\"%s\"/>', 0), ")
                                  wxT("(1, 1, 4, '<transition/>', 0)"),
                                  folder + wxT("/red.jpg")));
    MessageBoxRecorder boxes(wxID_OK);
    MovieMaker* window = Open();
    ASSERT_TRUE(window->GetProject());
    struct Case {
        const wxChar* typed;
        const wxChar* written;
    };
    // A different movie extension is replaced, so "holiday.mp4" becomes "holiday.avi". An ".AVI"
    // in capitals is already right and keeps its spelling. The "v2" in "trip.v2" is part of the
    // name, so ".avi" is added behind it.
    const Case cases[] = {
        {wxT("plain"), wxT("plain.avi")},
        {wxT("holiday.mp4"), wxT("holiday.avi")},
        {wxT("Trip.AVI"), wxT("Trip.AVI")},
        {wxT("trip.v2"), wxT("trip.v2.avi")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.typed).utf8_string());
        const wxString typed = folder + wxT("/") + c.typed;
        const wxString written = folder + wxT("/") + c.written;
        // The naming rule is checked by itself first, so a wrong name shows apart from a failed
        // render.
        EXPECT_EQ(MovieMaker::MovieFilePath(typed), written);
        ASSERT_TRUE(window->SaveMovieTo(typed));
        // The same window renders all the cases, so each render must have ended before the next
        // begins.
        ASSERT_TRUE(WaitForRender(window));
        ASSERT_TRUE(wxFileName::FileExists(written));
        const std::string probe = ProbeMovie(written);
        EXPECT_NE(probe.find("format_name=avi"), std::string::npos) << probe;
        // For "Trip.AVI" both names are the same, and this check would contradict the one above
        // that the file exists.
        if (typed != written) {
            EXPECT_FALSE(wxFileName::FileExists(typed));
        }
        EXPECT_TRUE(library->HasVideoFile(written)) << "the movie is not in the library";
    }
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << box.title.utf8_string() << ": " << box.message.utf8_string();
}

TEST_F(MovieSaveTest, TheClipPanelShowsWhatTheProjectHolds)
{
    // Both frames use the same clip and differ only in effect and volume, so a panel that kept the
    // values of the first would fail on the second.
    StoreProject(640, 480,
                 wxString::Format(wxT("(1, 0, 2, '<video In=\"0\" Out=\"4\" Effect=\"0\" MVolume=\"100\" Path=\"%s\"/>', 0), ")
                                  wxT("(1, 1, 4, '<transition/>', 0), ")
                                  wxT("(1, 2, 2, '<video In=\"0\" Out=\"4\" Effect=\"1\" MVolume=\"70\" Path=\"%s\"/>', 0), ")
                                  wxT("(1, 3, 4, '<transition/>', 0)"),
                                  folder + wxT("/clip.avi"), folder + wxT("/clip.avi")));
    MessageBoxRecorder boxes(wxID_OK);
    MovieMaker* window = Open();
    ASSERT_TRUE(window->GetProject());
    wxCommandEvent footage(wxEVT_BUTTON, MM_TAB_FOOTAGE_ID);
    window->GetEventHandler()->ProcessEvent(footage);
    DrainGuiEvents();
    struct Case {
        int frame;
        const wxChar* effect;
        const wxChar* volume;
        int stored;
    };
    const Case cases[] = {{0, wxT("None"), wxT("100 %"), 100}, {2, wxT("Color & Sound"), wxT("70 %"), 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Frames 0 and 2 are the clips, 1 and 3 the transitions. The current frame is set before
        // the event is sent, so that the panel is filled from the frame under test.
        window->GetProject()->frames->current = c.frame;
        wxCommandEvent selected(EVT_MOVIESTRIP_SELECTED, 0);
        window->GetEventHandler()->ProcessEvent(selected);
        DrainGuiEvents();
        auto* effect = static_cast<wxChoice*>(window->FindWindow(MM_VIDEO_EFFECT_ID));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetStringSelection(), c.effect);
        EXPECT_EQ(static_cast<wxStaticText*>(window->FindWindow(MM_VIDEO_VOLUME_LABEL_ID))->GetLabel(), c.volume);
        // Filling the controls must not write back into the frame: its volume is still the one
        // stored.
        EXPECT_EQ(static_cast<MMCIVideo*>(window->GetProject()->frames->Item(c.frame))->MVolume, c.stored);
    }
    // Black and white is a choice of its own, stored apart from "no effect".
    auto* effect = static_cast<wxChoice*>(window->FindWindow(MM_VIDEO_EFFECT_ID));
    // Setting the selection from code sends no event in wxWidgets, so the choice event is sent by
    // hand below. Frame 2 is still the current one from the last case.
    effect->SetStringSelection(wxT("Black & White"));
    wxCommandEvent chosen(wxEVT_CHOICE, MM_VIDEO_EFFECT_ID);
    chosen.SetEventObject(effect);
    window->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_NE(static_cast<MMCIVideo*>(window->GetProject()->frames->Item(2))->Effect, 0);
    EXPECT_FALSE(window->GetProject()->frames->Item(0) == nullptr);
    // Frame 0 is not selected, so the choice must leave its effect alone.
    EXPECT_EQ(static_cast<MMCIVideo*>(window->GetProject()->frames->Item(0))->Effect, 0);
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << box.title.utf8_string() << ": " << box.message.utf8_string();
}

TEST_F(MovieSaveTest, ClosingTheWindowDuringARenderStopsItAndLeavesNoFile)
{
    StoreProject(1920, 1080,
                 wxString::Format(wxT("(1, 0, 1, '<photo Duration=\"20\" Path=\"%s\"/>', 0), ")
                                  wxT("(1, 1, 4, '<transition/>', 0)"),
                                  folder + wxT("/red.jpg")));
    MessageBoxRecorder boxes(wxID_OK);
    MovieMaker* window = Open();
    ASSERT_TRUE(window->GetProject());
    const wxString movie = folder + wxT("/closed.avi");
    ASSERT_TRUE(window->SaveMovieTo(movie));
    // Closing only once the file exists makes sure there is something to remove. The 20 s at full
    // HD keep the render busy long enough for that.
    ASSERT_TRUE(PumpUntil([&] { return wxFileName::FileExists(movie); }, "the movie file to be begun"));
    // The window pointer must not be used after this, so the end of the render cannot be waited
    // for through it. The file has to be gone by the time Close returns.
    Close(window);
    EXPECT_FALSE(wxFileName::FileExists(movie)) << "the closed window's render left its file";
    EXPECT_FALSE(library->HasVideoFile(movie));
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << box.title.utf8_string() << ": " << box.message.utf8_string();
}
