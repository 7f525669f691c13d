/*
 * Drives whole Movie Maker windows on a real database and real media files: building a project,
 * moving frames, previewing, trimming, rendering, and reopening. Input is made up as key, button
 * and selection events sent straight to a window's handler, after which the pending GUI events are
 * drained so that their effects can be checked. In these projects a transition follows each photo,
 * clip or slide, so the items sit at the even indexes of the frame list. MessageBoxRecorder
 * answers the message boxes and keeps their texts, and the tests that expect none report each
 * recorded box as a failure.
 */
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/utils.h>
#include <wx/wxsqlite3.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/DBVideoTable.h"
#include "library/MediaDatabase.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/MMProjectRenderer.h"
#include "movie/MMVideoPlayer.h"
#include "movie/MovieMaker.h"
#include "movie/MovieMakerThumbnailStrip.h"
#include "tests/movie/MovieTestEnvironment.h"
#include "tests/movie/MovieTestMedia.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/SoundSinkTap.h"
#include "ui/wxTimeSpanCtrl.h"

namespace {

// GoogleTest makes a new fixture object for each test, so the windows and the database are never
// shared between tests; only the media folder is static and shared.
class MovieMakerTest : public ::testing::Test
{
protected:
    // Runs once for the suite. The clip's 6 seconds are what the tests' 6000 ms and the length of
    // the rendered movie rest on.
    static void SetUpTestSuite()
    {
        folder = MovieMediaFolder();
        WriteFlatPhoto(folder + wxT("/one.jpg"), 320, 240, wxColour(200, 40, 40));
        WriteFlatPhoto(folder + wxT("/two.jpg"), 320, 240, wxColour(40, 200, 40));
        ASSERT_TRUE(WriteSecondsClip(folder + wxT("/clip.avi"), 160, 120, 6, 10, true));
    }
    // The probe serves only to learn the path of the user's database. The file has to go before
    // Open, or the projects of an earlier test would turn up in the windows of this one.
    void SetUp() override
    {
        database.reset();
        MediaDatabase probe;
        probe.Prepare();
        if (wxFileName::FileExists(probe.GetUserPath()))
            wxRemoveFile(probe.GetUserPath());
        database = std::make_unique<MediaDatabase>();
        ASSERT_TRUE(database->Open());
        // Drops the messages gathered up to here, so that a later check for none sees only what
        // the test itself caused.
        TakeMovieDatabaseMessages();
    }
    void TearDown() override
    {
        // The windows go first, while the database behind their projects is still open.
        windows.reset();
        database.reset();
    }

    MovieMaker* Open() { return windows->Open(); }
    void Close(MovieMaker* window) { windows->Close(window); }
    // The event goes directly to the control's handler, so the control needs no keyboard focus.
    // The key code is set by hand because the constructor used takes only the event type.
    static void Key(wxWindow* target, int key)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
        DrainGuiEvents();
    }
    // The target is the window that handles the command, and the id says which button it came
    // from. The button itself is bypassed, so a disabled one would not stop the event; tests check
    // IsEnabled separately.
    static void Click(wxWindow* target, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
        DrainGuiEvents();
    }
    // Library items as a drag from the page would carry them.
    static void Drop(MovieMaker* window, std::initializer_list<ContentItem*> items, const wxPoint& at = wxPoint(-1, -1))
    {
        // The list lasts only for this call. Afterwards the items live on through the frames that
        // the drop made for them.
        ContentItemList list;
        for (ContentItem* item : items)
            list.AddUnique(item, false);
        // A negative x stands for no position given and means behind the last frame.
        const wxPoint point = at.x < 0 ? PastTheEnd(window->GetStrip()) : at;
        EXPECT_TRUE(window->GetStrip()->DropMedia(&list, point));
        DrainGuiEvents();
    }
    // SlotRect counts from the start of the whole strip, while a drop position counts from its
    // visible edge, hence the conversion. With no frames or no project, right is 0 and the point
    // starts from 20.
    static wxPoint PastTheEnd(MovieMakerThumbnailStrip* strip)
    {
        const int count = strip->GetItems() ? strip->GetItems()->GetCount() : 0;
        const int right = count > 0 ? strip->SlotRect(count - 1).GetRight() : 0;
        return strip->CalcScrolledPosition(wxPoint(right + 20, 40));
    }
    // Spells the frames in order: T for a transition, S for a text slide, otherwise the file's
    // name without folder and extension. A photo one.jpg and a clip clip.avi with their
    // transitions read "one T clip T".
    static wxString Kinds(MovieMaker* window)
    {
        wxString text;
        MMFrameList* frames = window->GetProject()->frames;
        for (int i = 0; i < frames->GetCount(); ++i) {
            MMContentItemBase* item = frames->Item(i);
            const wxString name = wxFileName(item->GetFilePath()).GetName();
            text += item->type == MM_TRANSITION ? wxString(wxT("T")) : item->type == MM_TEXT ? wxString(wxT("S")) : name;
            text += wxT(" ");
        }
        return text.Trim();
    }
    // Items of the library, with their rows.
    CIPhoto* Photo(const wxString& name)
    {
        // The photo gets a real row in the library and carries its id, so a project read back from
        // the database can find it again. The caller passes the new item on to a holder.
        DBPictureTable pictures(database.get());
        pictures.checkSize = false;
        PictureRecord record;
        EXPECT_TRUE(pictures.AddFile(folder + wxT("/") + name, record));
        auto* photo = new CIPhoto(record.path);
        photo->databaseId = record.id;
        return photo;
    }
    CIVideo* Clip(const wxString& name)
    {
        DBVideoTable videos(database.get());
        auto* clip = new CIVideo();
        // Unlike the picture table, which fills a record, this one fills the clip itself.
        EXPECT_TRUE(videos.AddFile(folder + wxT("/") + name, clip));
        return clip;
    }
    static void Drain()
    {
        // Handling one round of events can queue further ones, such as layout and painting after a
        // resize, so a single round may not be enough.
        for (int i = 0; i < 3; ++i) {
            DrainGuiEvents();
            wxYield();
        }
    }
    // Does nothing unless VYN_SCREENSHOT_DIR is set. It then captures the whole screen with
    // ImageMagick's import and ignores the outcome, so a failed picture fails no test.
    static void Screenshot(const wxString& name)
    {
        // Hides the fixture's folder on purpose of scope: the picture goes to the directory from
        // the environment, not among the test media.
        wxString folder;
        if (!wxGetEnv(wxT("VYN_SCREENSHOT_DIR"), &folder) || folder.empty())
            return;
        Drain();
        wxMilliSleep(300);
        Drain();
        wxArrayString output;
        wxExecute(wxT("import -window root ") + folder + wxT("/") + name, output, wxEXEC_SYNC);
    }

    std::unique_ptr<MediaDatabase> database;
    std::unique_ptr<MovieMakerWindows> windows = std::make_unique<MovieMakerWindows>();
    static wxString folder;
};

wxString MovieMakerTest::folder;

}  // namespace

TEST_F(MovieMakerTest, WithoutProjectsEverythingWaitsForANewOne)
{
    MovieMaker* window = Open();
    // A window without a project is a valid state, so code working on the window has to expect
    // null here.
    EXPECT_EQ(window->GetProject(), nullptr);
    EXPECT_EQ(window->GetProjectList()->GetCount(), 0u);
    EXPECT_FALSE(window->FindWindow(MM_SAVE_MOVIE_ID)->IsEnabled());
    EXPECT_FALSE(window->FindWindow(MM_ADD_TEXT_ID)->IsEnabled());
    EXPECT_FALSE(window->GetStrip()->IsEnabled());
    EXPECT_FALSE(window->GetPlayer()->HasItem());
}

TEST_F(MovieMakerTest, ANewProjectCollectsFramesAndComesBackAsLeft)
{
    // The name dialog is answered with OK and its proposed name.
    MessageBoxRecorder boxes(wxID_OK);
    SoundSinkTap sound;
    MovieMaker* window = Open();
    ASSERT_TRUE(window->NewProject());
    ASSERT_TRUE(window->GetProject());
    EXPECT_EQ(window->GetProject()->Name, wxT("New Movie Maker Project"));
    EXPECT_EQ(window->GetProjectList()->GetCount(), 1u);
    EXPECT_TRUE(window->FindWindow(MM_SAVE_MOVIE_ID)->IsEnabled());

    Drop(window, {Photo(wxT("one.jpg")), Clip(wxT("clip.avi"))});
    EXPECT_EQ(Kinds(window), wxT("one T clip T"));
    // After a drop of several items the first of them is selected, not the last.
    EXPECT_EQ(window->GetProject()->frames->current, 0);
    // Dropped on the clip: in front of it.
    Drop(window, {Photo(wxT("two.jpg"))}, window->GetStrip()->SlotRect(2).GetPosition() + wxPoint(10, 30));
    EXPECT_EQ(Kinds(window), wxT("one T two T clip T"));
    // The photo takes index 2 and pushes the clip to 4; the selection follows the new item.
    EXPECT_EQ(window->GetProject()->frames->current, 2);
    Click(window, MM_ADD_TEXT_ID);
    EXPECT_EQ(Kinds(window), wxT("one T two T clip T S T"));
    // Six frames were there, so the slide lands at index 6 and its transition at 7.
    EXPECT_EQ(window->GetProject()->frames->current, 6);
    EXPECT_TRUE(window->IsModified());
    // The footage tab shows the slide's panel.
    EXPECT_TRUE(window->FindWindow(MM_TEXT_PANEL_ID)->IsShown());
    EXPECT_FALSE(window->FindWindow(MM_PROJECT_PANEL_ID)->IsShown());
    // The strip, narrower beside the slide's panel, still shows the new slide whole.
    Drain();
    // The slot's position is turned from strip to window coordinates, so a left edge of at least 0
    // and a right edge within the client width mean that the whole slot is visible.
    const wxRect shown(window->GetStrip()->CalcScrolledPosition(window->GetStrip()->SlotRect(6).GetPosition()),
                       window->GetStrip()->SlotRect(6).GetSize());
    EXPECT_GE(shown.x, 0);
    EXPECT_LE(shown.GetRight(), window->GetStrip()->GetClientSize().x);

    // Moving the first photo with its transition past the end.
    MovieMakerThumbnailStrip* strip = window->GetStrip();
    window->GetProject()->frames->current = 0;
    // The drag hands out a token that the drop has to bring back. A wrong one is refused without
    // ending the drag, since the right one still works in the next step.
    uint64_t token = 0;
    ASSERT_TRUE(strip->BeginInternalDrag(token));
    EXPECT_FALSE(strip->DropInternal(token + 1, PastTheEnd(strip)));
    ASSERT_TRUE(strip->DropInternal(token, PastTheEnd(strip)));
    DrainGuiEvents();
    // Taking "one T" out leaves six frames, so the photo comes back in at index 6 and stays
    // selected.
    EXPECT_EQ(Kinds(window), wxT("two T clip T S T one T"));
    EXPECT_EQ(window->GetProject()->frames->current, 6);
    // A token from before is no longer good.
    EXPECT_FALSE(strip->DropInternal(token, wxPoint(5, 40)));

    // Preview of the clip: it plays and reaches its end.
    window->GetProject()->frames->current = 2;
    // Setting current only changes the number. The selection event is what makes the window load
    // the item into its panel and player.
    wxCommandEvent selected(EVT_MOVIESTRIP_SELECTED, 0);
    window->GetEventHandler()->ProcessEvent(selected);
    DrainGuiEvents();
    MMVideoPlayer* player = window->GetPlayer();
    EXPECT_TRUE(player->HasItem());
    EXPECT_EQ(player->GetLength(), 6);
    EXPECT_EQ(player->GetFileNameText(), wxT("clip.avi"));
    EXPECT_EQ(player->GetTimeText(), wxT("00:00:00 / 00:00:06"));
    Click(player, MM_PLAY_ID);
    EXPECT_FALSE(player->IsPlayShown());
    // Positions are milliseconds. The events have to be pumped while waiting, since playback goes
    // on through them.
    PumpUntil([&] { return player->GetRenderer()->GetPosition() >= 1000; }, "the preview to play past one second");
    // The clip's sound plays with it, never ahead of the picture.
    const double heard = static_cast<double>(sound.FramesPlayed()) / 44100;
    // 44100 sound frames make one second. At least a quarter of a second must have been heard, and
    // at most 0.05 s more than the picture has reached.
    EXPECT_GT(heard, 0.25);
    EXPECT_LE(heard, player->GetRenderer()->GetPosition() / 1000.0 + 0.05);
    Screenshot(wxT("movie-maker.png"));
    // Near the end the preview finishes by itself and rewinds.
    player->GetRenderer()->SetPosition(5600);
    EXPECT_TRUE(PumpUntil([&] { return player->IsPlayShown(); }, "the preview to finish and rewind"));
    EXPECT_EQ(player->GetRenderer()->GetPosition(), 0);

    // The movie is 5 + 6 + 5 + 5 = 21 seconds long at 25 pictures a second, which makes 525
    // pictures; the transitions add no time of their own.
    const wxString movie = folder + wxT("/made.avi");
    ASSERT_TRUE(window->SaveMovieTo(movie));
    ASSERT_TRUE(PumpUntil([&] { return !window->IsRenderingMovie(); }, "the movie render to end", testwait::kLongWorkLimit));
    const std::string probe = ProbeMovie(movie);
    EXPECT_NE(probe.find("codec_name=msvideo1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_name=wmav2"), std::string::npos) << probe;
    // 5 s photo, 6 s clip, 5 s slide, 5 s photo.
    EXPECT_EQ(ProbePictureCount(movie), 21 * 25);

    // The first window has to close before the next one opens, because a project open in one
    // window is refused in another. The test never saves the project by itself, so the frames must
    // have reached the database by now, and without a question.
    Close(window);
    MovieMaker* again = Open();
    ASSERT_TRUE(again->GetProject());
    EXPECT_FALSE(again->IsModified());
    EXPECT_EQ(Kinds(again), wxT("two T clip T S T one T"));
    EXPECT_TRUE(TakeMovieDatabaseMessages().empty());
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << box.title.utf8_string() << ": " << box.message.utf8_string();
}

TEST_F(MovieMakerTest, EditsOfPanelsReachTheFrameOnlyWhenTheUserMakesThem)
{
    // The rows are written before the window opens, because it picks up the project while opening.
    // 1024 x 768 is not a size it knows.
    database->GetConnection()->ExecuteUpdate(
        wxT("INSERT INTO MMProjects (ID, Name, DimensionX, DimensionY) VALUES (1, 'Big', 1024, 768)"));
    // The photo's item id of 0 belongs to no row in the library, which brings up the second
    // message below.
    database->GetConnection()->ExecuteUpdate(
        wxT("INSERT INTO MMFrames (ProjectID, Position, Type, Properties, UniqueItemID) VALUES ")
        wxT("(1, 0, 1, '<photo Duration=\"25\"/>', 0), (1, 1, 4, '<transition/>', 0)"));
    MessageBoxRecorder boxes(wxID_NONE, wxID_YES);
    MovieMaker* window = Open();
    ASSERT_TRUE(window->GetProject());
    // An unknown size becomes 640 x 480 after a message, and the project counts as changed.
    ASSERT_GE(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].message.Find(wxT("640 x 480")), wxNOT_FOUND);
    // Its photo's row is gone: the preview says so instead of failing.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].message, wxT("Could not get information about a media file\n")
                                      wxT("A frame has no file: its photo or video is no longer in the library."));
    EXPECT_EQ(window->GetProject()->DimensionX, 640);
    // The corrected size alone marks the project as changed; the user has not edited anything yet.
    EXPECT_TRUE(window->IsModified());
    // Showing the photo in its panel clamps the slider, not the photo.
    auto* photo = static_cast<MMCIPhoto*>(window->GetProject()->frames->Item(0));
    EXPECT_EQ(photo->Duration, 25);

    // The only project in a second window is refused.
    MovieMaker* second = Open();
    // The window still opens, only without a project, as if there were none.
    EXPECT_EQ(second->GetProject(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].message, wxT("This project is open in another Movie Maker window."));

    // An empty project's movie: a message, no file chooser.
    Click(window, MM_REMOVE_FRAME_ID);
    // One click empties the list of two: the transition goes with its photo.
    EXPECT_EQ(window->GetProject()->frames->GetCount(), 0);
    Click(window, MM_SAVE_MOVIE_ID);
    EXPECT_EQ(boxes.boxes.back().message, wxT("The current project is empty"));
}

TEST_F(MovieMakerTest, InAndOutControlsTrimTheClipAndBoundEachOther)
{
    MessageBoxRecorder boxes(wxID_OK);
    SoundSinkTap sound;
    MovieMaker* window = Open();
    ASSERT_TRUE(window->NewProject());
    // The clip gets index 0 and the photo index 2, with their transitions at 1 and 3.
    Drop(window, {Clip(wxT("clip.avi")), Photo(wxT("one.jpg"))});
    MMFrameList* frames = window->GetProject()->frames;
    auto* video = static_cast<MMCIVideo*>(frames->Item(0));
    // Selects as a click in the strip would: first the index, then the event that makes the window
    // show the item.
    auto select = [&](int index) {
        frames->current = index;
        wxCommandEvent selected(EVT_MOVIESTRIP_SELECTED, 0);
        window->GetEventHandler()->ProcessEvent(selected);
        DrainGuiEvents();
    };
    Click(window, MM_TAB_FOOTAGE_ID);
    select(0);
    auto* in = static_cast<wxTimeSpanCtrl*>(window->FindWindow(MM_VIDEO_IN_ID));
    auto* out = static_cast<wxTimeSpanCtrl*>(window->FindWindow(MM_VIDEO_OUT_ID));
    ASSERT_TRUE(in && out);
    EXPECT_TRUE(window->FindWindow(MM_VIDEO_PANEL_ID)->IsShown());
    EXPECT_EQ(video->In, 0);
    EXPECT_EQ(video->Out, 6000);
    // Both are edited in their seconds field.
    auto seconds = [](wxTimeSpanCtrl* span) {
        // The parts of the control hold separators as well as fields, so the last part that is a
        // field is looked up; in hours, minutes and seconds that is the seconds. Keys then act on
        // the selected part.
        int last = -1;
        for (size_t i = 0; i < span->GetParts().size(); ++i)
            if (span->GetParts()[i].IsField())
                last = static_cast<int>(i);
        span->SelectPart(last);
        return span;
    };

    struct Step {
        const char* what;
        wxTimeSpanCtrl* control;
        int key;
        int64_t in, out;  // the clip's In and Out afterwards, milliseconds
    };
    // Each step starts from where the one before left off, so the order of the rows matters. In
    // the third, 9 is beyond Out at 5 s and In is held at 5000, leaving a clip of length 0. In the
    // last, the lowest Out is 4, so 1 is taken as 10 and then held at the clip's 6 s.
    const Step steps[] = {
        {"2 typed into In", in, '2', 2000, 6000},
        {"Out one second down", out, WXK_DOWN, 2000, 5000},
        {"9 typed into In stops at Out", in, '9', 5000, 5000},
        {"Out one second up", out, WXK_UP, 5000, 6000},
        {"Out cannot pass the clip's end", out, WXK_UP, 5000, 6000},
        {"In one second down", in, WXK_DOWN, 4000, 6000},
        // A digit under the lowest Out is read as the first of a longer number.
        {"1 typed into Out is taken as 10 and held at the clip's end", out, '1', 4000, 6000},
    };
    for (const Step& step : steps) {
        Key(seconds(step.control), step.key);
        EXPECT_EQ(video->In, step.in) << step.what;
        EXPECT_EQ(video->Out, step.out) << step.what;
        // Each bounds the other, and the preview shows the trimmed clip.
        EXPECT_EQ(out->GetMin(), video->In / 1000) << step.what;
        // The controls count whole seconds and the clip milliseconds, hence the division.
        EXPECT_EQ(in->GetMax(), video->Out / 1000) << step.what;
        EXPECT_EQ(window->GetPlayer()->GetLength(), (video->Out - video->In) / 1000) << step.what;
    }
    EXPECT_TRUE(window->IsModified());

    // Showing another item and coming back fills the controls without writing to the clip.
    Click(window, MM_VIDEO_RESET_OUT_ID);
    EXPECT_EQ(video->Out, 6000);
    // Index 2 is the photo; index 1 would be the clip's transition.
    select(2);
    select(0);
    // If filling the controls counted as an edit, the limits left from the other item could change
    // In here.
    EXPECT_EQ(video->In, 4000);
    EXPECT_EQ(video->Out, 6000);
    EXPECT_EQ(in->GetValue(), 4);
    EXPECT_EQ(out->GetValue(), 6);
    Click(window, MM_VIDEO_RESET_IN_ID);
    EXPECT_EQ(video->In, 0);
    EXPECT_EQ(in->GetValue(), 0);
    // With both ends reset the preview runs over the full 6 seconds again.
    EXPECT_EQ(window->GetPlayer()->GetLength(), 6);
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << box.title.utf8_string() << ": " << box.message.utf8_string();
}
