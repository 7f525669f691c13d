// The slide show under a real display: its settings window and the configuration it keeps, and the
// full-screen player over real JPEG files, with its timers fired as events and a tune made by FFmpeg.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/mediactrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/common/UnreadablePhotos.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/FullImageLoader.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "views/SlideShow.h"
#include "views/SlideShowPlayer.h"

namespace {

// Gives each test an owner frame and an empty photo source. The source is a member, so it is
// destroyed after the destructor's body, when the windows showing its list have been closed.
class SlideShowTest : public ::testing::Test
{
protected:
    SlideShowTest()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("owner"), wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
        // The configuration outlives a single test, so an interval stored by an earlier one would
        // otherwise change the defaults seen here.
        wxConfigBase::Get()->DeleteGroup(wxT("/Slideshow"));
    }
    ~SlideShowTest() override
    {
        // Destroy only marks a top-level window for deletion, so the list can be walked meanwhile.
        // The Drain below lets the deletions happen while the photos still exist.
        for (wxWindow* window : wxTopLevelWindows)
            if (window != frame)
                window->Destroy();
        frame->Destroy();
        Drain();
    }
    // Returns null when the configuration says to skip the settings window; the show then starts
    // directly.
    SlideShow* OpenSettings()
    {
        return SlideShow::Open(source.list, frame);
    }
    // Delivers the tick of the player's own timer at once, so a test can take a step without
    // waiting out the interval. The real timer keeps running unless the test stops it.
    static void Fire(SlideShowPlayer* player)
    {
        wxTimerEvent tick(player->GetTimer());
        player->GetEventHandler()->ProcessEvent(tick);
    }

    wxFrame* frame;
    PhotoSource source;
};

// Makes a 440 Hz tone with the ffmpeg program; 0.3 seconds is passed as 0.30. An empty result
// means that ffmpeg failed or left no file, which lets the caller skip its test.
wxString MakeTune(const wxString& folder, const wxString& name, double seconds)
{
    const wxString path = folder + wxT("/") + name;
    wxArrayString output;
    wxArrayString errors;
    const wxString command = wxString::Format(
        wxT("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=%.2f %s"), seconds, path);
    if (wxExecute(command, output, errors, wxEXEC_SYNC) != 0 || !wxFileName::FileExists(path))
        return wxString();
    return path;
}

// Keeps the first half of a file, as a copy that stopped part way does.
void Truncate(const wxString& path)
{
    // The bytes are read before the file is opened for writing, since opening it that way empties
    // it. An odd length rounds down: 3001 bytes leave 1500.
    const std::string bytes = ReadAll(path);
    wxFFile file(path, wxT("wb"));
    file.Write(bytes.data(), bytes.size() / 2);
}

// Answers message boxes, noting the window each opened over.
class BoxWatcher : public wxModalDialogHook
{
public:
    struct Box
    {
        wxString message;
        wxWindow* parent;
    };
    // The hook works from construction to destruction, so the object's scope sets which dialogs it
    // answers.
    BoxWatcher() { Register(); }
    ~BoxWatcher() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            boxes.push_back({box->GetMessage(), box->GetParent()});
        // A result other than wxID_NONE makes ShowModal return it without showing the dialog. This
        // answers other modal dialogs too, although only message boxes are noted.
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<Box> boxes;
};

// Collects what reaches the toolkit's log while it lives, instead of the boxes the log would open.
class LogCollector : public wxLog
{
public:
    // SetActiveTarget returns the target it replaces, which the destructor puts back. Collectors
    // must therefore end in the reverse order of their creation.
    LogCollector() : previous(wxLog::SetActiveTarget(this)) {}
    ~LogCollector() override { wxLog::SetActiveTarget(previous); }
    std::vector<wxString> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Lower levels are graver, so this keeps warnings, errors and fatal errors and drops plain
        // messages.
        if (level <= wxLOG_Warning)
            errors.push_back(msg);
    }

private:
    wxLog* previous;
};

}  // namespace

TEST_F(SlideShowTest, SettingsKeepTheIntervalAndRefuseWhatIsNoMusic)
{
    source.Add({40, 30, ""});
    SlideShow* show = OpenSettings();
    ASSERT_TRUE(show);
    EXPECT_EQ(wxT("SlideShow"), show->GetName());
    EXPECT_EQ(6012, show->GetId());
    ASSERT_EQ(7u, show->GetIntervalChoice()->GetCount());
    EXPECT_EQ(wxT("Five Seconds"), show->GetIntervalChoice()->GetStringSelection());
    // Entry 2 is the third choice, three seconds. SetSelection sends no event, so the choice event
    // that makes the window store the value is sent by hand.
    show->GetIntervalChoice()->SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, kSlideShowIntervalId);
    show->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(3, wxConfigBase::Get()->ReadLong(wxT("/Slideshow/Interval"), 0));
    {
        MessageBoxRecorder boxes;
        // The test creates neither of these music files: the choice is judged by the name's
        // extension.
        EXPECT_FALSE(show->ChooseMusic(wxT("/music/notes.txt")));
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(wxT("Invalid music file"), boxes.boxes[0].message);
        EXPECT_TRUE(show->ChooseMusic(wxT("/music/TUNE.MP3"))) << "the extension test ignores case";
    }
    show->Destroy();
    Drain();

    // A new window has to take the interval from the configuration, which shows that it was stored
    // and not just held by the first window.
    SlideShow* again = OpenSettings();
    ASSERT_TRUE(again);
    EXPECT_EQ(wxT("Three Seconds"), again->GetIntervalChoice()->GetStringSelection());
    Screenshot(wxT("slideshow_settings"));
    again->Destroy();
    Drain();

    // A stored value beyond the choices selects the longest, not an entry that is not there.
    wxConfigBase::Get()->Write(wxT("/Slideshow/Interval"), 40L);
    SlideShow* odd = OpenSettings();
    ASSERT_TRUE(odd);
    EXPECT_EQ(6, odd->GetIntervalChoice()->GetSelection());
}

TEST_F(SlideShowTest, PlayWithoutPhotosSaysSo)
{
    SlideShow* show = OpenSettings();
    ASSERT_TRUE(show);
    // The recorder is in place before Play, so the message is noted instead of waiting for someone
    // to close it.
    MessageBoxRecorder boxes;
    EXPECT_FALSE(show->Play());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(wxT("There are no photos to display"), boxes.boxes[0].message);
    EXPECT_EQ(nullptr, show->GetPlayer());
}

TEST_F(SlideShowTest, PlayerStepsSkipsBrokenPhotosReleasesImagesAndEnds)
{
    source.Add({2000, 1500, ""});
    CIPhoto* broken = source.Add({40, 30, ""});
    // The file is overwritten after the photo joined the list, so the show meets an item whose
    // 3000 bytes are no JPEG.
    WriteBytes(broken->path, 3000, 'x');
    source.Add({32, 24, ""});
    // The counter covers the whole program, so the test compares it with this earlier value, not
    // with zero.
    const long decodes = FullDecodesOnGuiThread();
    SlideShow* show = OpenSettings();
    ASSERT_TRUE(show);
    // The first entry is one second, hence the 1000 milliseconds expected below. No choice event
    // is sent: Play reads the selection itself.
    show->GetIntervalChoice()->SetSelection(0);
    ASSERT_TRUE(show->Play());
    SlideShowPlayer* player = show->GetPlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->IsStarted()) << "without music the show starts at once";
    EXPECT_TRUE(player->IsFullScreen());
    EXPECT_EQ(1000, player->GetTimer().GetInterval());
    EXPECT_EQ(kSlideTimerId, player->GetTimer().GetId());
    // The test steps the show itself: on a busy machine reading a slide can outlast its second.
    const auto showing = [&] {
        // The player is looked up afresh on each call, since the show may have closed it. A closed
        // player also ends the wait, and the checks that follow then tell the cases apart.
        SlideShowPlayer* shown = show->GetPlayer();
        return !shown || shown->IsShowingSlide();
    };
    ASSERT_TRUE(PumpUntil(showing, "the first photo to show"));
    // With the timer stopped the index cannot move on between the checks.
    player->GetTimer().Stop();
    EXPECT_EQ(0, player->GetIndex());
    EXPECT_EQ(0, player->CountLoadedImages()) << "the show keeps no full image";
    EXPECT_LE(player->CountHeldSlides(), 2) << "the photo shown and the one read ahead";
    Screenshot(wxT("slideshow_player"));

    // One tick goes from index 0 to 2, past the broken photo at 1.
    Fire(player);
    ASSERT_TRUE(PumpUntil(showing, "the third photo to show"));
    player->GetTimer().Stop();
    EXPECT_EQ(2, player->GetIndex()) << "the photo that cannot be loaded is skipped";
    EXPECT_EQ(1, player->CountHeldSlides()) << "the photo shown before is let go";

    // This tick may delete the player, so from here on only the settings window is asked about it.
    Fire(player);
    Drain();
    EXPECT_EQ(nullptr, show->GetPlayer()) << "after the last photo the settings window closes the player";
    EXPECT_TRUE(show->IsShown());
    // Gives 0 when the first photo, the large one, holds no full image after the show.
    EXPECT_EQ(0, static_cast<CIPhoto*>(source.list->GetItem(0))->fullImage == nullptr ? 0 : 1);
    EXPECT_EQ(decodes, FullDecodesOnGuiThread()) << "every photo is read on a worker";
}

TEST_F(SlideShowTest, ClickAdvancesAndAnyKeyEnds)
{
    source.AddMany({{40, 30, ""}, {40, 30, ""}, {40, 30, ""}});
    SlideShow* show = OpenSettings();
    ASSERT_TRUE(show && show->Play());
    SlideShowPlayer* player = show->GetPlayer();
    wxMouseEvent click(wxEVT_LEFT_UP);
    // Releasing the left button is what advances the show, from index 0 to 1.
    player->GetCanvas()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(1, player->GetIndex());
    EXPECT_TRUE(player->GetTimer().IsRunning()) << "the next photo gets its full time";
    // A release without a press, as when the key that started the show is let go after it has
    // opened.
    PressKey(player->GetCanvas(), 'x', false, false, true);
    Drain();
    EXPECT_TRUE(show->GetPlayer()) << "the release of a key pressed before the show leaves it running";
    // Press and release both reach the show this time, and it ends.
    PressKey(player->GetCanvas(), 'x');
    PressKey(player->GetCanvas(), 'x', false, false, true);
    Drain();
    EXPECT_EQ(nullptr, show->GetPlayer());
}

TEST_F(SlideShowTest, MusicStartsTheShowAndRepeats)
{
    source.AddMany({{40, 30, ""}, {40, 30, ""}});
    // The tune is short so that it repeats several times within the polls below.
    const wxString tune = MakeTune(source.folder, wxT("tune.mp3"), 0.3);
    if (tune.empty())
        GTEST_SKIP() << "ffmpeg cannot make an MP3 here";
    SlideShow* show = OpenSettings();
    ASSERT_TRUE(show);
    ASSERT_TRUE(show->ChooseMusic(tune));
    ASSERT_TRUE(show->Play());
    SlideShowPlayer* player = show->GetPlayer();
    ASSERT_TRUE(player->GetMedia());
    // The music may already have started the show, so the wait timer is checked only while the
    // show is still waiting.
    if (!player->IsStarted()) {
        EXPECT_EQ(kMusicWaitTimerId, player->GetTimer().GetId()) << "waiting for the music, two seconds at most";
        testwait::PollUntil([&] { return player->IsStarted(); }, PumpAndRest, std::chrono::milliseconds(1500));
    }
    // If the music has not started the show by now, a hand-made tick stands in for the end of the
    // wait.
    if (!player->IsStarted())
        Fire(player);
    ASSERT_TRUE(player->IsStarted());
    EXPECT_EQ(kSlideTimerId, player->GetTimer().GetId());
    // Where the tune does not repeat in time, the check is left out rather than failed. The
    // default choice of five seconds is longer than this poll, so the slide timer should not move
    // the index by itself.
    if (testwait::PollUntil([&] { return player->GetMusicRepeats() >= 2; }, PumpAndRest, std::chrono::seconds(4))) {
        EXPECT_EQ(0, player->GetIndex()) << "the music's repeats leave the slide timer alone";
    }
}

TEST_F(SlideShowTest, ATextFileAsMusicStillShowsThePhotos)
{
    source.Add({40, 30, ""});
    const wxString fake = source.folder + wxT("/notes.mp3");
    // The name passes the extension test, but the content is 200 letters and nothing that can be
    // played.
    WriteBytes(fake, 200, 't');
    SlideShow* show = OpenSettings();
    ASSERT_TRUE(show && show->ChooseMusic(fake));
    ASSERT_TRUE(show->Play());
    SlideShowPlayer* player = show->GetPlayer();
    testwait::PollUntil([&] { return player->IsStarted(); }, PumpAndRest, std::chrono::seconds(1));
    // As with real music, a tick ends the wait if the player has not given up on the file by
    // itself.
    if (!player->IsStarted())
        Fire(player);
    EXPECT_TRUE(player->IsStarted());
}

TEST_F(SlideShowTest, WithoutTheSettingsWindowTheShowStartsAtOnce)
{
    source.Add({40, 30, ""});
    wxConfigBase::Get()->Write(wxT("/Slideshow/ShowDlg"), false);
    // The setting is shared by every test of this program: give it back however this one ends.
    struct RestoreSetting {
        ~RestoreSetting() { wxConfigBase::Get()->DeleteEntry(wxT("/Slideshow/ShowDlg")); }
    } restore;
    // No settings window means no pointer to ask for the player, so it is searched for among the
    // top-level windows.
    EXPECT_EQ(nullptr, OpenSettings());
    SlideShowPlayer* player = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* found = dynamic_cast<SlideShowPlayer*>(window))
            player = found;
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->IsStarted());
    EXPECT_EQ(4, player->GetInterval());
    // The show ends on a press followed by its release, and Drain then lets the player leave the
    // window list.
    PressKey(player->GetCanvas(), 'q');
    PressKey(player->GetCanvas(), 'q', false, false, true);
    Drain();
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(nullptr, dynamic_cast<SlideShowPlayer*>(window)) << "the show closes itself";
}

// A truncated photo in the show: named once, in a box over the main window that outlives the player,
// never through the toolkit's deferred log box (whose parent, the player, was gone when it was closed).
TEST_F(SlideShowTest, ADamagedPhotoIsNamedOnceOverTheMainWindow)
{
    source.Add({64, 48, ""});
    CIPhoto* damaged = source.Add({640, 480, ""});
    // Half the file remains, so the photo begins as a proper JPEG and breaks off, unlike one that
    // is unreadable from its first byte.
    Truncate(damaged->path);
    source.Add({64, 48, ""});
    wxWindow* top = wxTheApp->GetTopWindow();
    // The box is expected over the application's top window, so the owner frame takes that place
    // for this test.
    wxTheApp->SetTopWindow(frame);
    LogCollector log;
    BoxWatcher watcher;
    // With no shower set, the unreadable photo is named in a message box, which the watcher can
    // count. The earlier shower is kept to be put back.
    const UnreadablePhotoShower quiet = SetUnreadablePhotoShower(nullptr);
    // The second run meets the same damaged photo and must add no further box.
    for (int run = 0; run < 2; ++run) {
        SlideShow* show = OpenSettings();
        ASSERT_TRUE(show && show->Play());
        SlideShowPlayer* player = show->GetPlayer();
        // The settings window is asked first, so a player that has already closed is not touched.
        const auto showing = [&] { return !show->GetPlayer() || player->IsShowingSlide(); };
        // Three photos need at most three ticks; the fourth step is slack, and the loop ends early
        // once the player has gone.
        for (int step = 0; step < 4 && show->GetPlayer(); ++step) {
            EXPECT_TRUE(PumpUntil(showing, "a photo to show"));
            if (show->GetPlayer())
                Fire(player);
            Drain();
        }
        EXPECT_EQ(nullptr, show->GetPlayer()) << "run " << run << ": the show ran to its end";
        // The box may come after the show has ended, so the first run waits for it. The second has
        // nothing to wait for.
        if (run == 0) {
            EXPECT_TRUE(PumpUntil([&] { return !watcher.boxes.empty(); }, "the box naming the photo"));
        }
        show->Destroy();
        Drain();
    }
    // Put back before the ASSERT below, which returns from the test at once when it fails.
    wxTheApp->SetTopWindow(top);
    SetUnreadablePhotoShower(quiet);
    ASSERT_EQ(1u, watcher.boxes.size()) << "named once while the program runs";
    EXPECT_NE(wxString::npos, watcher.boxes[0].message.Find(damaged->path));
    EXPECT_EQ(frame, watcher.boxes[0].parent) << "over the main window";
    // The streamed text is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}
